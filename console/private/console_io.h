// How the console's parts reach each other: the output model (console.cpp), the keyboard
// (keyboard.cpp), the waits (waits.cpp) and the exit (exit.cpp).
#pragma once

namespace klarven {

// console.cpp
// Ends the output on a fresh line with the colours reset, and writes what is buffered.
void console_finish();
// keyboard.cpp
// Whether keys come from the window (the graphics screen is open and has a presenter).
bool keys_from_window();

}   // namespace klarven
