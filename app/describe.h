// What /json tells of a file: one JSON object on one line, gathered while the file is drawn
// without a window. The fields and their meaning are the README's ("JSON descriptions"); a
// field once there is never taken away, so scripts can rely on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/sauce.h"

namespace klarven {

// What is known of the file besides what its commands show.
struct DescribedFile {
    std::string name;                     // the argument it matched, as given
    std::string path;                     // where it was found ("-": standard input)
    bool opened = false;                  // it could be opened, and was drawn
    std::string error;                    // why it could not be read (to its end), or ""
    uint64_t size = 0;                    // its bytes
    const SauceRecord* sauce = nullptr;   // its SAUCE record, if it has one
    std::vector<std::string> written;     // the pictures written of it
    bool limited = false;                 // drawing stopped at /limit
};

// A file begins: nothing counted yet.
void describe_begin();
// A pass of the command loop is about to read from the input.
void describe_before();
// The pass read the command in `cmd`: counted, with the bytes it took. Called before the
// command is drawn, which may cut its text. The bytes of a pass that read no command (a NUL
// byte, an empty RIP command) count as other bytes.
void describe_command();
// The file as one JSON object and a line end: the counts since describe_begin(), the icons
// and the things only /x draws of the usage record (state/file_usage.h), and the palette the
// device holds now. For a file that could not be opened, its names and the error.
std::string describe_json(const DescribedFile& file);

}   // namespace klarven
