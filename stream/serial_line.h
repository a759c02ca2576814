// The screen file as it would arrive over a serial line: at `bps` bits per second and ten bits
// to the byte (start, eight data bits, stop), byte n is in at n * 10 / bps seconds, plus the
// pauses asked for between commands. The driver and the text renderer tell the line how far
// the input has come before they draw it; a listener makes that time real: the window's pacing
// waits for it, an animation takes its frames by it.
#pragma once

#include <cstdint>

namespace klarven {

constexpr unsigned kMinLineSpeed = 300;
constexpr unsigned kMaxLineSpeed = 115200;
constexpr unsigned kDefaultLineSpeed = 14400;   // the speed an animation plays at unless told

class SerialListener {
public:
    virtual ~SerialListener() = default;
    // The line's time has reached `time_us` microseconds since the file began.
    virtual void serial_time(uint64_t time_us) = 0;
};

struct SerialLine {
    unsigned bps = 0;         // 0: no line, nothing is paced
    uint64_t received = 0;    // bytes of the file in so far
    uint64_t run_end = 0;     // where the text run coming in ends
    uint64_t paused_us = 0;   // time spent in pauses
    SerialListener* listener = nullptr;
    // When the first `bytes` bytes of the file are in.
    uint64_t arrival_us(uint64_t bytes) const
    {
        return bps == 0 ? 0 : bytes * 10'000'000 / bps + paused_us;
    }
    uint64_t time_us() const { return arrival_us(received); }
    void reset() { *this = SerialLine{}; }
};
extern SerialLine serial_line;

// The line's time against the clock of whoever shows the drawing (the window waits for it,
// the browser's frames are timed by it): when each time of the line is due on that clock.
class LinePacing {
public:
    // Waits shorter than this are left to add up with the next ones: at high line speeds a
    // wait per command would cost more than the drawing.
    static constexpr uint64_t kStepUs = 10'000;
    // Further behind the line than this, the drawing does not try to catch up.
    static constexpr uint64_t kSlackUs = 250'000;
    // The line starts at clock time `origin_us`.
    void start(uint64_t origin_us) { origin_ = origin_us; }
    // The clock time at which line time `time_us` is due.
    uint64_t due_us(uint64_t time_us) const { return origin_ + time_us; }
    // Whether the drawing must wait at clock time `now_us` before what comes in at line time
    // `time_us` is drawn; far behind, the line is moved up to now instead.
    bool must_wait(uint64_t time_us, uint64_t now_us)
    {
        if (now_us > due_us(time_us) + kSlackUs) {
            origin_ = now_us - time_us;
            return false;
        }
        return due_us(time_us) >= now_us + kStepUs;
    }

private:
    uint64_t origin_ = 0;
};

// A new file starts arriving at `bps` (0: no line) and `listener` hears its time.
void serial_begin(unsigned bps, SerialListener* listener);
// The line ends: no more pacing until the next serial_begin.
void serial_end();
// The first `bytes` bytes of the file are in (a count below the one reached changes nothing).
void serial_received(uint64_t bytes);
// A text run of the bytes [from, to) is coming in: it is drawn character by character, each
// once it has arrived (serial_next_byte).
void serial_text_run(uint64_t from, uint64_t to);
// The next character of the text run is in; nothing outside a run.
inline void serial_next_byte()
{
    if (serial_line.bps != 0 && serial_line.received < serial_line.run_end) {
        serial_received(serial_line.received + 1);
    }
}
// Time passes with no byte: a pause of `ms` milliseconds between commands.
void serial_pause(unsigned ms);

}   // namespace klarven
