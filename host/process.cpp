// The process the native program runs as: its start (the standard descriptors, the terminal's
// handlers, what standard output is), the machine's clock, and its end.
#include "console/host.h"
#include "host/private/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace klarven {

namespace {

// Descriptors 0 to 2 that were closed when the program started are opened on /dev/null, so
// that no file the program opens later takes their number: the echo file opened as descriptor
// 1 would receive the console's output.
void open_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null_fd = ::open("/dev/null", O_RDWR);
            if (null_fd >= 0 && null_fd != fd) {
                ::dup2(null_fd, fd);
                ::close(null_fd);
            }
        }
    }
}

}   // namespace

HostOutput host_start()
{
    open_standard_descriptors();
    terminal_start();
    HostOutput output;
    output.terminal = ::isatty(STDOUT_FILENO) != 0;
    if (output.terminal) {
        struct termios t {};
        output.needs_cr =
            tcgetattr(STDOUT_FILENO, &t) == 0 && !((t.c_oflag & OPOST) && (t.c_oflag & ONLCR));
    }
    return output;
}

uint64_t host_now_us()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void host_sleep_us(uint64_t us)
{
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(us / 1000000);
    ts.tv_nsec = static_cast<long>((us % 1000000) * 1000);
    nanosleep(&ts, nullptr);
}

void host_exit(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}

void host_exit_at_once(int code)
{
    _exit(code);
}

}   // namespace klarven
