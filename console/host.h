// What the console, the keyboard, the waits and the exit need from the machine the program runs
// on. The native program's answers are in host/ (the terminal, the machine's clock, the
// process); a build for another machine links a file of its own that defines these functions
// instead, and none of the code above them changes.
#pragma once

#include <cstdint>

namespace klarven {

// What standard output is: a terminal or not, and whether that terminal needs a CR sent before
// each LF (its driver does not add one).
struct HostOutput {
    bool terminal = false;
    bool needs_cr = false;
};

// The start of the program (console_init): descriptors 0 to 2 that are closed are opened on
// /dev/null, and the handlers that put the terminal back on every way out are installed.
HostOutput host_start();

// Microseconds on a clock that only goes forward, and a sleep of up to `us` on it (a sleep cut
// short by a signal just ends early).
uint64_t host_now_us();
void host_sleep_us(uint64_t us);

// The keys typed while the window is not open: what comes in within `timeout_ms` (-1: until
// something does) is turned into keys with keyboard_push (console/keyboard.h).
void host_read_keys(int timeout_ms);
// Whether no more keys can come: the input they are read from has ended, or there is none.
bool host_keys_ended();

// The terminal put back as the program found it; safe inside a signal handler.
void host_restore();
// Ends the process with `code`, writing out what standard I/O still holds; the second ends it
// at once, writing nothing more (the reader of standard output has gone).
[[noreturn]] void host_exit(int code);
[[noreturn]] void host_exit_at_once(int code);

}   // namespace klarven
