// The simulated serial line.
#include "stream/serial_line.h"

namespace klarven {

SerialLine serial_line;

void serial_begin(unsigned bps, SerialListener* listener)
{
    serial_line.reset();
    serial_line.bps = bps;
    serial_line.listener = bps != 0 ? listener : nullptr;
}

void serial_end()
{
    serial_line.reset();
}

void serial_received(uint64_t bytes)
{
    // The count only grows, and a repeated count does not call the listener again.
    if (serial_line.bps == 0 || bytes <= serial_line.received) {
        return;
    }
    serial_line.received = bytes;
    if (serial_line.listener != nullptr) {
        serial_line.listener->serial_time(serial_line.time_us());
    }
}

void serial_text_run(uint64_t from, uint64_t to)
{
    // Everything before the run arrives at once; serial_next_byte then moves the count on, one
    // byte at a time, up to run_end.
    serial_received(from);
    serial_line.run_end = to;
}

void serial_pause(unsigned ms)
{
    if (serial_line.bps == 0 || ms == 0) {
        return;
    }
    // Widened before multiplying, so a long pause does not wrap in 32 bits.
    serial_line.paused_us += uint64_t(ms) * 1000;
    if (serial_line.listener != nullptr) {
        serial_line.listener->serial_time(serial_line.time_us());
    }
}

}   // namespace klarven
