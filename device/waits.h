// Waits and the way out of the program.
#pragma once

namespace klarven {

// Waits `ms` milliseconds, keeping the window alive; Esc or Space (or closing the window) ends
// the wait at once, and the key is then handled as it would have been after it.
void delay(unsigned ms);
void sleep_seconds(unsigned seconds);

// Ends the program with `code`: flushes the console, restores the terminal, closes the window.
// A failed write to standard output is reported then, and turns a code of 0 into 98.
[[noreturn]] void exit_program(int code);

// From now on an allocation that fails ends the program through exit_program with 97 and a
// message. The program calls it at start (console_init).
void exit_on_out_of_memory();

} // namespace klarven
