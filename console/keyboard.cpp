// The keyboard: a queue of keys (character code and PC scan code) filled from the window while
// the graphics screen is open, and otherwise from standard input, whose bytes and terminal key
// sequences are turned into keys here.
#include "console/keyboard.h"

#include "console/console.h"
#include "console/private/console_io.h"
#include "device/graphics.h"
#include "device/presenter.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace klarven {

namespace {

struct Key {
    int ch;
    int scan;
};

struct KeyboardState {
    std::deque<Key> queue;
    int pending_scan = -1;   // the second getch() byte of a key without a character
    bool queue_only = false;
    int fd = STDIN_FILENO;
    bool fd_is_tty = false;
    bool fd_checked = false;
    bool at_end = false;   // the input has ended: Esc from now on
    std::string bytes;     // read but not yet turned into keys
};

KeyboardState kb;

constexpr Key kEsc{27, 1};
constexpr int kScanSpace = 57;

void push_byte_key(uint8_t byte)
{
    int ch = byte;
    if (byte == '\n') {
        ch = '\r';   // Enter gives CR, the PC key code the program's key checks expect
    } else if (byte == 127) {
        ch = '\b';   // the Backspace of most terminals
    }
    kb.queue.push_back({ch, pc_scan_code(ch)});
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
    pollfd p{kb.fd, POLLIN, 0};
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
    if (kb.at_end || !input_ready(timeout_ms)) {
        return false;
    }
    char data[256];
    for (;;) {
        ssize_t n = ::read(kb.fd, data, sizeof data);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            kb.at_end = true;
            return false;
        }
        kb.bytes.append(data, static_cast<size_t>(n));
        return true;
    }
}

// Turns the bytes read into keys. On a terminal an ESC followed at once by '[' or 'O' starts
// a key sequence; an ESC with nothing after it within a moment is the Esc key.
void parse_bytes()
{
    size_t i = 0;
    while (i < kb.bytes.size()) {
        auto byte = static_cast<uint8_t>(kb.bytes[i]);
        if (byte != 27 || !kb.fd_is_tty) {
            push_byte_key(byte);
            ++i;
            continue;
        }
        if (i + 1 >= kb.bytes.size()) {
            kb.bytes.erase(0, i);
            i = 0;
            if (read_bytes(30)) {
                continue;
            }
            kb.queue.push_back(kEsc);   // nothing followed: the Esc key itself
            i = 1;
            continue;
        }
        char intro = kb.bytes[i + 1];
        if (intro != '[' && intro != 'O') {
            kb.queue.push_back(kEsc);
            ++i;
            continue;
        }
        // Parameters and intermediates, then the final byte; capped so that garbage cannot
        // make a sequence swallow the input.
        size_t j = i + 2;
        std::string params;
        bool complete = false;
        while (j < kb.bytes.size() && j - i < 16) {
            char c = kb.bytes[j++];
            if (c >= 0x40 && c <= 0x7E) {
                int scan = sequence_scan(intro, params, c);
                if (scan != 0) {
                    kb.queue.push_back({0, scan});
                }
                complete = true;
                break;
            }
            params.push_back(c);
        }
        if (!complete && j - i < 16 && j >= kb.bytes.size()) {
            kb.bytes.erase(0, i);
            i = 0;
            if (read_bytes(30)) {
                continue;
            }
            j = kb.bytes.size();   // cut off: drop the unfinished sequence
        }
        i = j;
    }
    if (i >= kb.bytes.size()) {
        kb.bytes.clear();
    } else {
        kb.bytes.erase(0, i);
    }
    if (kb.at_end && !kb.bytes.empty()) {
        for (char c : kb.bytes) {
            push_byte_key(static_cast<uint8_t>(c));
        }
        kb.bytes.clear();
    }
}

void check_input_fd()
{
    if (!kb.fd_checked) {
        kb.fd_checked = true;
        kb.fd_is_tty = ::isatty(kb.fd) != 0;
        if (kb.fd_is_tty) {
            terminal_keys_from(kb.fd);
        }
    }
}

// Keys that are there now, without waiting.
void poll_keys()
{
    if (keys_from_window()) {
        presenter()->pump(false);
        return;
    }
    if (kb.queue_only) {
        return;
    }
    check_input_fd();
    if (read_bytes(0)) {
        parse_bytes();
    }
}

// Whether a key that cuts a wait short is waiting: Esc (closing the window gives one) or Space.
bool stop_key_waiting()
{
    for (const Key& k : kb.queue) {
        if (k.scan == kEsc.scan || k.scan == kScanSpace) {
            return true;
        }
    }
    return false;
}

// Waits for the next key and takes it out of the queue. At the end of the input, and in
// queue-only mode when the queue is empty, the key is Esc, so nothing waits for ever.
Key take_key()
{
    console_flush();
    for (;;) {
        if (!kb.queue.empty()) {
            Key k = kb.queue.front();
            kb.queue.pop_front();
            return k;
        }
        if (keys_from_window()) {
            presenter()->pump(false);
            if (kb.queue.empty()) {
                presenter()->wait_event(250);
            }
            continue;
        }
        if (kb.queue_only || kb.at_end) {
            return kEsc;
        }
        check_input_fd();
        if (read_bytes(-1)) {
            parse_bytes();
        } else if (!kb.at_end) {
            // An input that cannot be polled (an error): treat it as ended.
            kb.at_end = true;
        }
    }
}

}   // namespace

bool wait_for_keys(unsigned ms)
{
    console_flush();
    poll_keys();
    if (stop_key_waiting()) {
        return true;
    }
    if (keys_from_window()) {
        presenter()->wait_event(ms);
        presenter()->pump(false);
    } else if (!kb.queue_only && !kb.at_end) {
        check_input_fd();
        if (read_bytes(static_cast<int>(ms))) {
            parse_bytes();
        }
    } else {
        struct timespec ts {};
        ts.tv_sec = static_cast<time_t>(ms / 1000);
        ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        nanosleep(&ts, nullptr);
    }
    return stop_key_waiting();
}

bool keys_from_window()
{
    return graphics_open() && presenter() != nullptr;
}

int pc_scan_code(int ch)
{
    // clang-format off
    static const char* const kRows[] = {
        // scan code of the first character, then the characters in key order
        "\x02" "1234567890-=",
        "\x10" "qwertyuiop[]",
        "\x1e" "asdfghjkl;'`",
        "\x2b" "\\zxcvbnm,./",
        "\x02" "!@#$%^&*()_+",
        "\x10" "QWERTYUIOP{}",
        "\x1e" "ASDFGHJKL:\"~",
        "\x2b" "|ZXCVBNM<>?",
    };
    // clang-format on
    switch (ch) {
    case 27: return 1;
    case '\b': return 14;
    case '\t': return 15;
    case '\r': return 28;
    case ' ': return 57;
    default: break;
    }
    if (ch >= 1 && ch <= 26) {
        return pc_scan_code('a' + ch - 1);   // Ctrl and a letter
    }
    for (const char* row : kRows) {
        for (int i = 1; row[i] != '\0'; ++i) {
            if (row[i] == ch) {
                return row[0] + i - 1;
            }
        }
    }
    return 0;
}

int kbhit()
{
    console_show_progress();
    if (kb.pending_scan >= 0 || !kb.queue.empty()) {
        return 1;
    }
    poll_keys();
    return kb.queue.empty() ? 0 : 1;
}

int getch()
{
    if (kb.pending_scan >= 0) {
        int scan = kb.pending_scan;
        kb.pending_scan = -1;
        return scan;
    }
    Key k = take_key();
    if (k.ch == 0) {
        kb.pending_scan = k.scan;
        return 0;
    }
    return k.ch;
}

int bioskey_read()
{
    return take_key().scan;
}

void keyboard_push(int character, int scancode)
{
    kb.queue.push_back({character, scancode});
}

void keyboard_clear()
{
    kb.queue.clear();
    kb.pending_scan = -1;
}

void keyboard_use_queue_only(bool on)
{
    kb.queue_only = on;
}

void keyboard_use_input(int fd)
{
    kb.fd = fd;
    kb.fd_checked = false;
    kb.at_end = fd < 0;
    kb.bytes.clear();
    kb.queue_only = false;
}

}   // namespace klarven
