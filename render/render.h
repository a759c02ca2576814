// The RIP renderer: executes RIP commands from cmd.command on the graphics device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace klarven {

// Executes the RIP command in cmd.command; always 1. Unknown commands leave no trace.
int16_t process_rip_command();

// Handlers the dispatcher calls; each reads cmd.command.
void show_text_box();   // RIP_TEXT_WINDOW
void RIP_LINE_STYLE();
void RIP_BUTTON_STYLE();   // also called by the button-style listing
void RIP_BUTTON();
void RIP_GET_IMAGE();
void RIP_PUT_IMAGE();
void RIP_LOAD_ICON();
void RIP_BEZIER_CURVE();

// Notes in the file's usage record (state/file_usage.h) what the RIP command in cmd.command
// uses that only the extended profile draws, and the icon files it asks for. play/ calls it
// for every RIP command of the file, drawn or listed, before the command is carried out.
void note_rip_usage();

// The directory in which icon files are looked up (the directory of the screen file being
// shown); "" for the current directory. Set by the driver for every file: what was learnt of
// the directory (its names) is kept until the next call.
void set_icon_directory(const char* directory);
// Folders searched for icon files after the screen file's own, in order, by the same rules
// (names matched without regard to case, links followed only inside the folder); the run's
// /icons and KLARVEN_ICONS folders. Kept until the next call.
void set_further_icon_folders(const std::vector<std::string>& folders);

// Where icon files are looked for before the icon directory (the archive a screen file came
// from): given a file name, puts the start of the file, up to `most` bytes, into `bytes` and
// tells whether it has one of that name. An empty function: the icon directory alone.
using IconSource =
    std::function<bool(const std::string& file, size_t most, std::vector<uint8_t>& bytes)>;
void set_icon_source(IconSource source);

}   // namespace klarven
