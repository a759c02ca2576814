// The way out of the program, and the exit on a failed allocation.
#include "console/exit.h"

#include "console/console.h"
#include "console/host.h"
#include "console/messages.h"
#include "console/private/console_io.h"
#include "device/presenter.h"
#include "files/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace klarven {

namespace {

// Memory kept aside from the start and given back when an allocation fails, so that the way
// out (the message, the console's last output) still has some.
char* reserve = nullptr;
constexpr size_t kReserve = 1 << 20;

void on_out_of_memory()
{
    std::set_new_handler(nullptr);
    if (reserve == nullptr) {
        // Before the reserve was taken the program is at its very start (its static objects
        // being made, or main just begun): nothing is shown or written yet, and the message is
        // written without allocating.
        static const char kText[] = "klarven: out of memory\n";
        const ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
        static_cast<void>(ignored);
        host_exit_at_once(97);
    }
    delete[] reserve;
    reserve = nullptr;
    message("out of memory");
    exit_program(97);
}

}   // namespace

void arm_out_of_memory_exit()
{
    std::set_new_handler(on_out_of_memory);
}

void exit_on_out_of_memory()
{
    // Armed before the reserve is taken: a reserve that cannot be had ends the program as any
    // failed allocation does, never with an exception nothing catches.
    arm_out_of_memory_exit();
    if (reserve == nullptr) {
        reserve = new char[kReserve];
    }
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
    host_restore();
    if (presenter() != nullptr) {
        presenter()->shutdown();
    }
    host_exit(code);
}

}   // namespace klarven
