// Waits and the way out. A wait keeps the window alive (its events are taken while waiting);
// the exit puts the console, the terminal and the window back first.
#include "console/waits.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "console/messages.h"
#include "console/private/console_io.h"
#include "device/presenter.h"
#include "files/output_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace klarven {

namespace {

class SteadyClock final : public WaitClock {
public:
    uint64_t now_us() override
    {
        struct timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000u +
               static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    }
    void sleep_us(uint64_t us, bool for_keys) override
    {
        const auto ms = static_cast<unsigned>((us + 999) / 1000);
        if (for_keys) {
            wait_for_keys(ms);
        } else if (keys_from_window()) {
            presenter()->wait_event(ms);
        } else {
            struct timespec ts {};
            ts.tv_sec = static_cast<time_t>(us / 1000000);
            ts.tv_nsec = static_cast<long>((us % 1000000) * 1000);
            nanosleep(&ts, nullptr);   // an interrupted sleep goes round again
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

// Waits shorter than this are left to add up with the next ones: at high line speeds a wait
// per command would cost more than the drawing.
constexpr uint64_t kPaceStepUs = 10'000;
// Further behind the line than this, the drawing does not try to catch up.
constexpr uint64_t kPaceSlackUs = 250'000;

class Pacer final : public SerialListener {
public:
    void start() { origin_ = wait_clock->now_us(); }
    void serial_time(uint64_t time_us) override
    {
        uint64_t now = wait_clock->now_us();
        const uint64_t target = origin_ + time_us;
        if (now > target + kPaceSlackUs) {
            origin_ = now - time_us;
            return;
        }
        if (target < now + kPaceStepUs) {
            return;
        }
        console_flush();
        while (now < target && kbhit() == 0) {
            wait_clock->sleep_us(target - now, true);
            now = wait_clock->now_us();
        }
    }

private:
    uint64_t origin_ = 0;
};

Pacer pacer;

// Memory kept aside from the start and given back when an allocation fails, so that the way
// out (the message, the console's last output) still has some.
char* reserve = nullptr;
constexpr size_t kReserve = 1 << 20;

void on_out_of_memory()
{
    std::set_new_handler(nullptr);
    delete[] reserve;
    reserve = nullptr;
    message("out of memory");
    exit_program(97);
}

}   // namespace

void exit_on_out_of_memory()
{
    if (reserve == nullptr) {
        reserve = new char[kReserve];
    }
    std::set_new_handler(on_out_of_memory);
}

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

int finish_output(int code)
{
    // A file still being written when the program ends from deep down is not complete.
    output_discard_pending();
    console_finish();
    // Output that could not be written is reported last, and a run that would have ended
    // well ends with 98 instead.
    std::fflush(stdout);
    const int stdout_error = console_write_error() != 0 ? console_write_error()
                             : std::ferror(stdout)      ? EIO
                                                        : 0;
    if (stdout_error != 0) {
        message(std::string("cannot write standard output: ") + std::strerror(stdout_error));
    }
    if (code == 0 && (stdout_error != 0 || message_failed())) {
        code = 98;
    }
    return code;
}

void exit_program(int code)
{
    code = finish_output(code);
    terminal_restore();
    if (presenter() != nullptr) {
        presenter()->shutdown();
    }
    std::fflush(nullptr);
    std::exit(code);
}

}   // namespace klarven
