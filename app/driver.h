// The program driver: command line, the loop over matches and the command loop.
#pragma once

#include <string>

#include "stream/sauce.h"

namespace klarven {

// The whole program; returns the exit code (some paths end the program from deeper down:
// Esc, graphics start-up failures). The console must have been chosen before (console_init).
int klarven_main(int argc, char** argv);

// ---- the steps klarven_main is made of ----

// Reads the options from the second argument on into `opt`, comparing without regard to case.
void read_options(int argc, char** argv);
// The name argument with ".rip" appended when its last path component holds no '.'.
std::string complete_name(const std::string& name);
// The last component of `name` cut at its first '.' after its leading dots, then `extension`
// appended when the cut component holds no '.' any more ("scr.rip" -> "scr.txt",
// "..\x.rip" -> "..\x", "D*" -> "D*.txt", "../art/city.rip" -> "../art/city.txt").
std::string cut_name(const std::string& name, const char* extension);
// The PNG written for a match: its path with the extension replaced by ".png".
std::string png_name(const std::string& dir, const std::string& name);

// The window title: "KLARVEN v3.01 - NAME", then the SAUCE title, author and group if given.
std::string window_title(const SauceRecord* sauce);

// The bottom line: "RipCommand: " and the current command on console row 23.
void show_bottom_line();
// The end-of-file status box: a button with the way out, the file's name and size below it,
// shown for 1.2 seconds, then the screen under the button put back; counts the showing.
void show_status_box();
// Its two halves: draws the box over a screen area saved into the clipboard (false, and
// nothing drawn, when no block could be had), and puts that area back.
bool draw_status_box();
void hide_status_box();

// One command as the command loop hands it on: listed with its type line (command-only mode),
// or drawn by the renderer of its kind.
void list_command();
void draw_command();

// Every state record of the program back to its start value (tests, fuzzers, benchmarks).
void reset_all_state();

// The usage screen; with_error_line false leaves out the error line (the help options).
void usage_screen(bool with_error_line);

} // namespace klarven
