// The way out of the program: every end, from the end of main() to Esc deep inside a listing,
// goes through exit_program, which ends the output, puts the terminal and the window back and
// ends the process through the host (console/host.h).
#pragma once

namespace klarven {

// Ends the program with `code`: ends the output (finish_output), restores the terminal, closes
// the window.
[[noreturn]] void exit_program(int code);
// Ends the output as the end of the program does: a file still being written is removed, the
// console ends on a fresh line and is written out, and a failed write to standard output is
// reported. Returns `code`, or 98 for a code of 0 when a write failed. A worker of a batch
// ends every file's output this way.
int finish_output(int code);

// From now on an allocation that fails ends the program through exit_program with 97 and a
// message; a reserve of memory is taken for that way out. The program calls it first in main.
void exit_on_out_of_memory();
// An allocation that fails writes the message and ends the process with 97 at once, as long as
// exit_on_out_of_memory has not been called. The program calls it before its static objects
// are made (some of them allocate), when nothing else is safe to use yet.
void arm_out_of_memory_exit();

}   // namespace klarven
