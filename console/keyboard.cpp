// The keyboard: a queue of keys (character code and PC scan code) filled from the window while
// the graphics screen is open, and otherwise by the host (console/host.h), which turns what is
// typed into keys.
#include "console/keyboard.h"

#include "console/console.h"
#include "console/host.h"
#include "console/private/console_io.h"
#include "device/graphics.h"
#include "device/presenter.h"

#include <deque>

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
};

KeyboardState kb;

constexpr Key kEsc{27, 1};
constexpr int kScanSpace = 57;

// Keys that are there now, without waiting.
void poll_keys()
{
    if (keys_from_window()) {
        presenter()->pump(false);
        return;
    }
    if (!kb.queue_only) {
        host_read_keys(0);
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
        if (kb.queue_only || host_keys_ended()) {
            return kEsc;
        }
        host_read_keys(-1);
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
    } else if (!kb.queue_only && !host_keys_ended()) {
        host_read_keys(static_cast<int>(ms));
    } else {
        host_sleep_us(uint64_t{ms} * 1000u);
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

}   // namespace klarven
