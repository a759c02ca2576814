// What /update needs: the options every file written records (its mark), and whether a file
// already stands as this run would write it.
#pragma once

#include <cstdint>
#include <string>

#include "app/matches.h"

namespace klarven {

// The marks: "KLARVEN 3.01" and the options that shape the file, in a fixed order
// ("KLARVEN 3.01 /x /aspect"). A PNG picture records /x, /scale and /aspect; a GIF those and
// /b, /d and /loop; a thumbnail /x; a page /x, /scale, /aspect and the pictures beside it.
std::string picture_mark();
std::string animation_mark();
std::string thumbnail_mark();
std::string page_mark(bool png, bool gif);

// When the input of `match` last changed (for a member of an archive, the archive), in
// nanoseconds; -1 when it cannot be told (standard input), and nothing made from it is up to
// date then.
int64_t input_time(const Match& match);

// Whether `path` is a regular file changed no earlier than `since` whose mark, as `read_mark`
// reads it from the open file, is `mark`.
bool up_to_date(const std::string& path, int64_t since, const std::string& mark,
                std::string (*read_mark)(int fd));
// Whether `path` is a regular file changed no earlier than `since` that begins with `head`.
bool begins_with(const std::string& path, int64_t since, const std::string& head);
// Whether `path` is a regular file that holds `bytes` and nothing else.
bool file_holds(const std::string& path, const std::string& bytes);

}   // namespace klarven
