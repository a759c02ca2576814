// The keys typed on the terminal, or the bytes of standard input when it is not one: read from
// their descriptor as they come and turned into keys of the keyboard's queue, terminal key
// sequences (arrows, function keys) included. A terminal is switched to raw mode when keys are
// first read from it (host/terminal.cpp).
#include "host/host.h"

#include "console/host.h"
#include "console/keyboard.h"
#include "host/private/terminal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace klarven {

namespace {

struct KeyInput {
    int fd = STDIN_FILENO;
    bool fd_is_tty = false;
    bool fd_checked = false;
    bool at_end = false;   // the input has ended: Esc from now on
    std::string bytes;     // read but not yet turned into keys
};

KeyInput in;

constexpr int kEscChar = 27;
constexpr int kEscScan = 1;

void push_byte_key(uint8_t byte)
{
    int ch = byte;
    if (byte == '\n') {
        ch = '\r';   // Enter gives CR, the PC key code the program's key checks expect
    } else if (byte == 127) {
        ch = '\b';   // the Backspace of most terminals
    }
    keyboard_push(ch, pc_scan_code(ch));
}

// The scan code of a terminal key sequence after ESC [ or ESC O, or 0 for one we ignore.
int sequence_scan(char intro, const std::string& params, char final)
{
    switch (final) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'P': return intro == 'O' || params == "1" ? 59 : 0;
    case 'Q': return intro == 'O' || params == "1" ? 60 : 0;
    case 'R': return intro == 'O' || params == "1" ? 61 : 0;
    case 'S': return intro == 'O' || params == "1" ? 62 : 0;
    case '~': break;
    default: return 0;
    }
    int n = std::atoi(params.c_str());
    switch (n) {
    case 1:
    case 7: return 71;
    case 2: return 82;
    case 3: return 83;
    case 4:
    case 8: return 79;
    case 5: return 73;
    case 6: return 81;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return 59 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return 64 + (n - 17);
    default: return 0;
    }
}

bool input_ready(int timeout_ms)
{
    pollfd p{in.fd, POLLIN, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        return r > 0;
    }
}

// Reads what the input has now (waiting up to timeout_ms, -1 for ever); false at its end.
bool read_bytes(int timeout_ms)
{
    if (in.at_end || !input_ready(timeout_ms)) {
        return false;
    }
    char data[256];
    for (;;) {
        ssize_t n = ::read(in.fd, data, sizeof data);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            in.at_end = true;
            return false;
        }
        in.bytes.append(data, static_cast<size_t>(n));
        return true;
    }
}

// Turns the bytes read into keys. On a terminal an ESC followed at once by '[' or 'O' starts
// a key sequence; an ESC with nothing after it within a moment is the Esc key.
void parse_bytes()
{
    size_t i = 0;
    while (i < in.bytes.size()) {
        auto byte = static_cast<uint8_t>(in.bytes[i]);
        if (byte != 27 || !in.fd_is_tty) {
            push_byte_key(byte);
            ++i;
            continue;
        }
        if (i + 1 >= in.bytes.size()) {
            in.bytes.erase(0, i);
            i = 0;
            if (read_bytes(30)) {
                continue;
            }
            keyboard_push(kEscChar, kEscScan);   // nothing followed: the Esc key itself
            i = 1;
            continue;
        }
        char intro = in.bytes[i + 1];
        if (intro != '[' && intro != 'O') {
            keyboard_push(kEscChar, kEscScan);
            ++i;
            continue;
        }
        // Parameters and intermediates, then the final byte; capped so that garbage cannot
        // make a sequence swallow the input.
        size_t j = i + 2;
        std::string params;
        bool complete = false;
        while (j < in.bytes.size() && j - i < 16) {
            char c = in.bytes[j++];
            if (c >= 0x40 && c <= 0x7E) {
                int scan = sequence_scan(intro, params, c);
                if (scan != 0) {
                    keyboard_push(0, scan);
                }
                complete = true;
                break;
            }
            params.push_back(c);
        }
        if (!complete && j - i < 16 && j >= in.bytes.size()) {
            in.bytes.erase(0, i);
            i = 0;
            if (read_bytes(30)) {
                continue;
            }
            j = in.bytes.size();   // cut off: drop the unfinished sequence
        }
        i = j;
    }
    if (i >= in.bytes.size()) {
        in.bytes.clear();
    } else {
        in.bytes.erase(0, i);
    }
    if (in.at_end && !in.bytes.empty()) {
        for (char c : in.bytes) {
            push_byte_key(static_cast<uint8_t>(c));
        }
        in.bytes.clear();
    }
}

void check_input_fd()
{
    if (!in.fd_checked) {
        in.fd_checked = true;
        in.fd_is_tty = ::isatty(in.fd) != 0;
        if (in.fd_is_tty) {
            terminal_keys_from(in.fd);
        }
    }
}

}   // namespace

void host_read_keys(int timeout_ms)
{
    check_input_fd();
    if (read_bytes(timeout_ms)) {
        parse_bytes();
    } else if (timeout_ms < 0 && !in.at_end) {
        // An input that cannot be polled (an error): treat it as ended.
        in.at_end = true;
    }
}

bool host_keys_ended()
{
    return in.at_end;
}

void keyboard_use_input(int fd)
{
    in.fd = fd;
    in.fd_checked = false;
    in.at_end = fd < 0;
    in.bytes.clear();
    keyboard_use_queue_only(false);
}

}   // namespace klarven
