// Waits and the pacing of the drawing. The way out of the program is in console/exit.h.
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

}   // namespace klarven
