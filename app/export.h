// What a file drawn headless leaves behind: its last picture as a PNG, its drawing as a GIF,
// written next to the input, into /out's folder or to standard output ("/out -").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/matches.h"
#include "device/picture.h"
#include "files/output_file.h"

namespace klarven {

// The picture shape the options ask for (/scale, /aspect).
PictureShape export_shape();
// The screen has just been opened for a file: with /gif the recording of its drawing starts,
// frames taken as the serial line brings the file in (at /b's speed, or the default one).
void begin_recording();
// The file has been drawn: the GIF of its drawing, and the recording ends. False, with
// `error` set, when the recording could not be made.
bool finish_recording(std::vector<uint8_t>& gif, std::string& error);

// The pictures the options ask for, of the file just drawn; the names written go into
// `written`. False when one could not be made or written (a message on standard error says
// why). Nothing is written of a file that could not be read whole (`whole` false).
bool export_pictures(const Match& match, bool whole, std::vector<std::string>& written);
// The kinds of picture the options ask for: how many pictures a file gives when all goes well.
size_t pictures_asked();
// The names export_pictures() writes for `match`.
std::vector<std::string> export_targets(const Match& match);
// `picture` was written for the input `input` in this run (by this process or a worker of the
// batch): another input's picture of the same name is refused, naming both. All of them
// forgotten (a new run).
void note_written_by(const std::string& picture, const std::string& input);
void forget_pictures_written();
// The rules of the kind of picture `name` is, by its extension.
const OutputKind& export_kind(const std::string& name);
// Why the run cannot write its picture to standard output ("/out -"), or "".
std::string stdout_picture_refusal(const std::vector<Match>& matches);

}   // namespace klarven
