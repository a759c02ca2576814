// Waits and the way out. A wait keeps the window alive (its events are taken while waiting);
// the exit puts the console, the terminal and the window back first.
#include "device/waits.h"

#include "device/console.h"
#include "device/keyboard.h"
#include "device/messages.h"
#include "device/presenter.h"
#include "device/private/console_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <ctime>
#include <new>

namespace klarven {

namespace {

uint64_t now_ms()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Waits `ms` milliseconds; with `stop_on_key`, less when Esc or Space is pressed (or the
// window closed), leaving the key for the caller.
void wait_ms(uint64_t ms, bool stop_on_key)
{
    console_flush();
    uint64_t deadline = now_ms() + ms;
    for (;;) {
        uint64_t now = now_ms();
        if (now >= deadline) {
            return;
        }
        const auto left = static_cast<unsigned>(deadline - now);
        if (stop_on_key) {
            if (wait_for_keys(left)) {
                return;
            }
        } else if (keys_from_window()) {
            presenter()->wait_event(left);
        } else {
            struct timespec ts {};
            ts.tv_sec = static_cast<time_t>(left / 1000);
            ts.tv_nsec = static_cast<long>((left % 1000) * 1000000);
            nanosleep(&ts, nullptr);   // an interrupted sleep goes round again
        }
    }
}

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

} // namespace

void exit_on_out_of_memory()
{
    if (reserve == nullptr) {
        reserve = new char[kReserve];
    }
    std::set_new_handler(on_out_of_memory);
}

void delay(unsigned ms)
{
    wait_ms(ms, true);
}

void sleep_seconds(unsigned seconds)
{
    wait_ms(static_cast<uint64_t>(seconds) * 1000u, false);
}

void exit_program(int code)
{
    console_finish();
    // Output that could not be written is reported last, and a run that would have ended
    // well ends with 98 instead.
    std::fflush(stdout);
    const int stdout_error = console_write_error() != 0 ? console_write_error()
                             : std::ferror(stdout) ? EIO : 0;
    if (stdout_error != 0) {
        message(std::string("cannot write standard output: ") + std::strerror(stdout_error));
    }
    if (code == 0 && (stdout_error != 0 || message_failed())) {
        code = 98;
    }
    terminal_restore();
    if (presenter() != nullptr) {
        presenter()->shutdown();
    }
    std::fflush(nullptr);
    std::exit(code);
}

} // namespace klarven
