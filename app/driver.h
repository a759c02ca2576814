// The program driver: command line, the loop over matches and the command loop.
#pragma once

#include <string>

#include "app/command_line.h"
#include "stream/sauce.h"

namespace klarven {

class Presenter;

// The whole program; returns the exit code (some paths end the program from deeper down:
// Esc, graphics start-up failures). The console must have been chosen before (console_init).
int klarven_main(int argc, char** argv);

// ---- the steps klarven_main is made of ----

// The window title: "KLARVEN v3.01 - NAME", then the SAUCE title, author and group if given
// (each byte outside printable ASCII as '?'), made printable.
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

// The window klarven_main shows pictures in: the SDL window, or with `window` a stand-in of
// the caller's (tests); nullptr for the SDL window again.
void set_window(Presenter* window);

// Every state record of the program back to its start value (tests, fuzzers, benchmarks).
void reset_all_state();

}   // namespace klarven
