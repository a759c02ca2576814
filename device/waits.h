// Waits and the way out of the program.
#pragma once

namespace klarven {

void delay(unsigned ms);            // keeps the window alive while waiting
void sleep_seconds(unsigned seconds);

// Ends the program with `code`: restores the terminal, closes the window, flushes streams.
[[noreturn]] void exit_program(int code);

} // namespace klarven
