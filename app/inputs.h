// What a match is read from: a file, standard input, or a member of an archive unpacked as it
// is read; and where the icons of its screen come from.
#pragma once

#include <string>

#include "app/matches.h"

namespace klarven {

// Opens `ripfile` on the match's bytes. False, with the reason in `why`, when they cannot be
// had.
bool open_match_input(const Match& match, std::string& why);

// The icon files the match's screen loads: for a member of an archive, the members of the same
// folder of the archive first; then the files of the folder the match was found in.
void set_match_icons(const Match& match);

}   // namespace klarven
