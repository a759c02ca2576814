// Key presses in the window as the PC keys the program reads: character code and scan code.
#include <gtest/gtest.h>

#include <SDL.h>

#include "window/private/sdl_keys.h"

namespace klarven::test {
namespace {

// Each row is one key press put through pc_key_from_window; a new case needs only a new row.
TEST(WindowKeys, PressesBecomePcCharactersAndScanCodes)
{
    const struct {
        const char* what;
        int32_t key;
        // Modifiers held during the press, or-ed together: Caps Lock with Shift cancels out, so S
        // gives 's' again.
        uint16_t mod;
        // False when the press is no PC key; the zeros after it are then not compared.
        bool known;
        // 0 when the key types no character, so the scan code alone identifies it: Alt+C gives 0
        // and 46, Ctrl+C gives 3 and 46.
        int character;
        // Follows the key, not what it types: keypad 7 is 71 with or without Num Lock.
        int scan;
    } cases[] = {
        {"letter", SDLK_a, KMOD_NONE, true, 'a', 30},
        {"shifted letter keeps its scan code", SDLK_p, KMOD_LSHIFT, true, 'P', 25},
        {"caps lock", SDLK_s, KMOD_CAPS, true, 'S', 31},
        {"caps lock and shift", SDLK_s, KMOD_CAPS | KMOD_RSHIFT, true, 's', 31},
        {"ctrl and a letter", SDLK_c, KMOD_LCTRL, true, 3, 46},
        {"alt and a letter", SDLK_c, KMOD_LALT, true, 0, 46},
        {"shifted digit", SDLK_1, KMOD_LSHIFT, true, '!', 2},
        {"shifted punctuation", SDLK_SLASH, KMOD_RSHIFT, true, '?', 53},
        {"space", SDLK_SPACE, KMOD_NONE, true, ' ', 57},
        {"escape", SDLK_ESCAPE, KMOD_NONE, true, 27, 1},
        {"enter", SDLK_RETURN, KMOD_NONE, true, '\r', 28},
        {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, true, '\r', 28},
        {"backspace", SDLK_BACKSPACE, KMOD_NONE, true, '\b', 14},
        {"tab", SDLK_TAB, KMOD_NONE, true, '\t', 15},
        {"shift and tab", SDLK_TAB, KMOD_LSHIFT, true, 0, 15},
        {"function key", SDLK_F1, KMOD_NONE, true, 0, 59},
        {"F11", SDLK_F11, KMOD_NONE, true, 0, 133},
        {"arrow", SDLK_UP, KMOD_NONE, true, 0, 72},
        {"delete, keycode 127", SDLK_DELETE, KMOD_NONE, true, 0, 83},
        {"keypad digit without num lock", SDLK_KP_7, KMOD_NONE, true, 0, 71},
        {"keypad digit with num lock", SDLK_KP_7, KMOD_NUM, true, '7', 71},
        {"keypad point without num lock", SDLK_KP_PERIOD, KMOD_NONE, true, 0, 83},
        {"keypad plus types either way", SDLK_KP_PLUS, KMOD_NONE, true, '+', 78},
        {"shift alone", SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0},
        {"media key", SDLK_AUDIOPLAY, KMOD_NONE, false, 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so an output left unset on a known key fails the comparison.
        int character = -1, scan = -1;
        const bool known = pc_key_from_window(c.key, c.mod, character, scan);
        EXPECT_EQ(known, c.known) << c.what;
        // A disagreement about known is already reported above; comparing the outputs too would
        // only add noise.
        if (known && c.known) {
            EXPECT_EQ(character, c.character) << c.what;
            EXPECT_EQ(scan, c.scan) << c.what;
        }
    }
}

}   // namespace
}   // namespace klarven::test
