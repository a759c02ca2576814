// Waits and the way out of the program.
#pragma once

namespace klarven {

void delay(unsigned ms);            // keeps the window alive while waiting
void sleep_seconds(unsigned seconds);

// Ends the program with `code`: flushes the console, restores the terminal, closes the window.
// A failed write to standard output is reported then, and turns a code of 0 into 98.
[[noreturn]] void exit_program(int code);

} // namespace klarven
