// A screen file played command by command, whatever shows it: the program's window, a batch
// that writes pictures, the listing, or another build's page.
#pragma once

namespace klarven {

// The graphics screen opened for a file: the fonts registered (the extended profile's too),
// the device started, the text window at its start values. A failure is reported on the
// console and ends the program (1, or 97 when the device cannot start).
void GET_GRAPHIC();

// One command as the command loop hands it on: listed with its type line (command-only mode),
// or drawn by the renderer of its kind. Either way a RIP command is noted in the file's usage
// record (state/file_usage.h), which the caller resets when a file starts.
void list_command();
void draw_command();

// The records a file's drawing and listing change, back to their start values: the command,
// the input, the drawing state, the text window, the clipboard, the listing.
void reset_file_state();

}   // namespace klarven
