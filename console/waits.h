// Waits, the pacing of the drawing, and the way out of the program.
#pragma once

#include <cstdint>

#include "stream/serial_line.h"

namespace klarven {

// The time waits go by. The machine's steady clock sleeps in the window's event wait while the
// window is open, and, for a wait that keys may end, while watching for keys; a test puts in a
// clock of its own, whose time moves only when a wait sleeps on it.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual uint64_t now_us() = 0;
    // Sleeps up to `us` microseconds; with `for_keys`, it may wake early when a key comes.
    virtual void sleep_us(uint64_t us, bool for_keys) = 0;
};
void set_wait_clock(WaitClock* clock);   // nullptr: the machine's clock again

// Waits `ms` milliseconds, keeping the window alive; Esc or Space (or closing the window) ends
// the wait at once, and the key is then handled as it would have been after it.
void delay(unsigned ms);
void sleep_seconds(unsigned seconds);

// The window's pacing for a file coming in over the serial line (/b): its clock starts now,
// and every time the line reaches is waited for until it has come. Any key ends the wait at
// once, so it acts without waiting for the bytes; drawing that falls far behind the line (a
// pause, a step, a slow command) does not hurry to catch up, the line goes on from there.
SerialListener* start_pacing();

// Ends the program with `code`: ends the output (finish_output), restores the terminal, closes
// the window.
[[noreturn]] void exit_program(int code);
// Ends the output as the end of the program does: a file still being written is removed, the
// console ends on a fresh line and is written out, and a failed write to standard output is
// reported. Returns `code`, or 98 for a code of 0 when a write failed. A worker of a batch
// ends every file's output this way.
int finish_output(int code);

// From now on an allocation that fails ends the program through exit_program with 97 and a
// message. The program calls it at start (console_init).
void exit_on_out_of_memory();

}   // namespace klarven
