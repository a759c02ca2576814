/*
 * Sends one-line messages to standard error with direct write calls, after flushing the console's
 * output. A failed write sets a flag that is never cleared.
 */
#include "device/messages.h"

#include <unistd.h>

#include <cerrno>

#include "device/console.h"
#include "device/printable.h"

namespace klarven {

namespace {

bool failed = false;

} // namespace

void message(const std::string& text)
{
    console_flush();
    const std::string line = "klarven: " + text + "\n";
    const char* data = line.data();
    size_t left      = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // After a partial write the loop sends the rest; a zero return counts as failure, so it
        // cannot spin.
        if (n <= 0) {
            failed = true;
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

std::string quote_name(std::string_view name)
{
    return "'" + printable(name) + "'";
}

bool message_failed()
{
    return failed;
}

} // namespace klarven
