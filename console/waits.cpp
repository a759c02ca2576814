// Waits. A wait keeps the window alive (its events are taken while waiting); without a window
// it sleeps on the host's clock (console/host.h).
#include "console/waits.h"

#include "console/console.h"
#include "console/host.h"
#include "console/keyboard.h"
#include "console/private/console_io.h"
#include "device/presenter.h"

#include <cstdint>

namespace klarven {

namespace {

class SteadyClock final : public WaitClock {
public:
    uint64_t now_us() override { return host_now_us(); }
    void sleep_us(uint64_t us, bool for_keys) override
    {
        const auto ms = static_cast<unsigned>((us + 999) / 1000);
        if (for_keys) {
            wait_for_keys(ms);
        } else if (keys_from_window()) {
            presenter()->wait_event(ms);
        } else {
            host_sleep_us(us);   // an interrupted sleep goes round again
        }
    }
};

SteadyClock steady_clock;
WaitClock* wait_clock = &steady_clock;

// Waits `ms` milliseconds; with `stop_on_key`, less when Esc or Space is pressed (or the
// window closed), leaving the key for the caller.
void wait_ms(uint64_t ms, bool stop_on_key)
{
    console_flush();
    const uint64_t deadline = wait_clock->now_us() + ms * 1000u;
    for (uint64_t now = wait_clock->now_us(); now < deadline; now = wait_clock->now_us()) {
        if (stop_on_key && wait_for_keys(0)) {
            return;
        }
        wait_clock->sleep_us(deadline - now, stop_on_key);
    }
}

class Pacer final : public SerialListener {
public:
    void start() { pacing_.start(wait_clock->now_us()); }
    void serial_time(uint64_t time_us) override
    {
        uint64_t now = wait_clock->now_us();
        if (!pacing_.must_wait(time_us, now)) {
            return;
        }
        console_flush();
        const uint64_t target = pacing_.due_us(time_us);
        while (now < target && kbhit() == 0) {
            wait_clock->sleep_us(target - now, true);
            now = wait_clock->now_us();
        }
    }

private:
    LinePacing pacing_;
};

Pacer pacer;

}   // namespace

void set_wait_clock(WaitClock* clock)
{
    wait_clock = clock != nullptr ? clock : &steady_clock;
}

SerialListener* start_pacing()
{
    pacer.start();
    return &pacer;
}

void delay(unsigned ms)
{
    wait_ms(ms, true);
}

void sleep_seconds(unsigned seconds)
{
    wait_ms(static_cast<uint64_t>(seconds) * 1000u, false);
}

}   // namespace klarven
