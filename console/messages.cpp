/*
 * Sends messages and a rewritable status line to standard error through one write loop. Two flags
 * outlive the calls: one records a failed write, the other that a status line needs erasing.
 */
#include "console/messages.h"

#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/printable.h"

namespace klarven {

namespace {

bool failed = false;
bool status_shown = false;   // a status line stands on the terminal's last line

void write_stderr(const std::string& bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, since retrying could loop for ever; the unwritten rest is
        // dropped.
        if (n <= 0) {
            failed = true;
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

}   // namespace

void message(const std::string& text)
{
    // Erased before the flush, or console output on the same terminal would run into the status
    // line.
    status_clear();
    console_flush();
    write_stderr("klarven: " + text + "\n");
}

void message_pass_on(const std::string& lines)
{
    if (!lines.empty()) {
        status_clear();
    }
    console_flush();
    write_stderr(lines);
}

void status_show(const std::string& text)
{
    // The closing erase removes the tail of a longer earlier text.
    write_stderr("\rklarven: " + text + "\x1b[K");
    status_shown = true;
}

void status_clear()
{
    if (status_shown) {
        write_stderr("\r\x1b[K");
        status_shown = false;
    }
}

std::string quote_name(std::string_view name)
{
    return "'" + printable(name) + "'";
}

bool message_failed()
{
    // Stays true after the first failure, even if later writes succeed.
    return failed;
}

}   // namespace klarven
