// How the console's parts reach each other: the output model (console.cpp), the terminal
// (terminal.cpp), the keyboard (keyboard.cpp), and the waits and exit (waits.cpp).
#pragma once

namespace klarven {

// console.cpp
// Ends the output on a fresh line with the colours reset, and writes what is buffered.
void console_finish();
// The terminal's colours back to normal at once, if the console changed them; safe inside a
// signal handler (a single write).
void console_reset_colors_now();

// terminal.cpp
// Installs the signal handlers that restore the terminal.
void terminal_start();
// Keys are about to be read from `fd`: a terminal is switched to raw mode (the first time).
void terminal_keys_from(int fd);
// The terminal's settings and the console's colours as they were; safe inside a signal
// handler.
void terminal_restore();

// keyboard.cpp
// Whether keys come from the window (the graphics screen is open and has a presenter).
bool keys_from_window();

}   // namespace klarven
