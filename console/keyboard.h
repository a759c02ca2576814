// The keyboard: conio-style key reads, the key queue, and PC scan codes.
//
// In graphics mode keys come from the window; otherwise from the host (console/host.h): in the
// native program the terminal (non-echoing, not line by line, restored on every way out), or,
// when standard input is not a terminal, its bytes, and at its end getch() returns Esc (27)
// while kbhit() reports no key (keyboard_use_input, host/host.h, chooses the descriptor).
#pragma once

namespace klarven {

int kbhit();          // non-zero when a key is waiting; it stays waiting
int getch();          // waits for a key: its character code; 0 first for a key without one
int bioskey_read();   // waits for a key and removes it: its PC scan code

// Puts a key into the queue: character code and PC scan code (tests, the window).
void keyboard_push(int character, int scancode);
void keyboard_clear();
// Keys come only from the queue (tests): no terminal or standard input is read.
void keyboard_use_queue_only(bool on);

// Waits up to `ms` milliseconds for keys, and tells whether one that cuts a wait short is
// waiting: Esc (closing the window gives one) or Space. The key stays waiting for whoever
// reads keys next; other keys wait too. Returns at once when such a key already waits.
bool wait_for_keys(unsigned ms);

// The PC scan code of the key that types character `ch` on a US keyboard (letters alike with
// and without Shift, Ctrl and a letter as the letter), or 0 when no key types it.
int pc_scan_code(int ch);

}   // namespace klarven
