// Window key presses as PC keys: what the BIOS would have put into its keyboard buffer.
//
// Characters follow the US layout the scan codes belong to. A letter keeps its scan code with
// Shift, Ctrl turns it into its control code and Alt leaves no character, as a PC keyboard
// gives them; keys without a character (arrows, function keys) give character 0.
#include "window/private/sdl_keys.h"

#include "console/keyboard.h"

#include <SDL.h>

namespace klarven {

namespace {

// The character Shift gives on a US keyboard, for the unshifted character `c`.
int shifted(int c)
{
    static const char kPlain[] = "1234567890-=[];'`\\,./";
    static const char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
    for (int i = 0; kPlain[i] != '\0'; ++i) {
        if (kPlain[i] == c) {
            return kShifted[i];
        }
    }
    return c;
}

// Keys without a character: their PC scan code, or 0.
int special_scan(int32_t keycode)
{
    switch (keycode) {
    case SDLK_F1: return 59;
    case SDLK_F2: return 60;
    case SDLK_F3: return 61;
    case SDLK_F4: return 62;
    case SDLK_F5: return 63;
    case SDLK_F6: return 64;
    case SDLK_F7: return 65;
    case SDLK_F8: return 66;
    case SDLK_F9: return 67;
    case SDLK_F10: return 68;
    case SDLK_F11: return 133;
    case SDLK_F12: return 134;
    case SDLK_HOME: return 71;
    case SDLK_UP: return 72;
    case SDLK_PAGEUP: return 73;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_END: return 79;
    case SDLK_DOWN: return 80;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: return 0;
    }
}

// Keypad keys: scan code, the digit they type with Num Lock, and the key they are without it.
struct Keypad {
    int32_t keycode;
    int scan;
    int character;
};
constexpr Keypad kKeypad[] = {
    {SDLK_KP_7, 71, '7'},      {SDLK_KP_8, 72, '8'},        {SDLK_KP_9, 73, '9'},
    {SDLK_KP_MINUS, 74, '-'},  {SDLK_KP_4, 75, '4'},        {SDLK_KP_5, 76, '5'},
    {SDLK_KP_6, 77, '6'},      {SDLK_KP_PLUS, 78, '+'},     {SDLK_KP_1, 79, '1'},
    {SDLK_KP_2, 80, '2'},      {SDLK_KP_3, 81, '3'},        {SDLK_KP_0, 82, '0'},
    {SDLK_KP_PERIOD, 83, '.'}, {SDLK_KP_MULTIPLY, 55, '*'}, {SDLK_KP_DIVIDE, 53, '/'},
};

}   // namespace

bool pc_key_from_window(int32_t keycode, uint16_t modifiers, int& character, int& scancode)
{
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;

    switch (keycode) {
    case SDLK_ESCAPE:
        character = 27;
        scancode = 1;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        character = '\r';
        scancode = 28;
        return true;
    case SDLK_BACKSPACE:
        character = '\b';
        scancode = 14;
        return true;
    case SDLK_TAB:
        character = shift ? 0 : '\t';
        scancode = 15;
        return true;
    default: break;
    }
    if (int scan = special_scan(keycode); scan != 0) {
        character = 0;
        scancode = scan;
        return true;
    }
    for (const Keypad& k : kKeypad) {
        if (k.keycode == keycode) {
            // Digits and the point are cursor keys unless Num Lock is on.
            const bool cursor_key =
                (k.character >= '0' && k.character <= '9') || k.character == '.';
            const bool typed = !cursor_key || (modifiers & KMOD_NUM) != 0;
            character = typed ? k.character : 0;
            scancode = k.scan;
            return true;
        }
    }
    if (keycode < 32 || keycode > 126) {
        return false;
    }
    int c = static_cast<int>(keycode);
    scancode = pc_scan_code(c);
    if (scancode == 0) {
        return false;
    }
    if (c >= 'a' && c <= 'z') {
        const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);
        character = upper ? c - 'a' + 'A' : c;
        if (ctrl) {
            character = c - 'a' + 1;
        }
    } else {
        character = shift ? shifted(c) : c;
    }
    if (alt) {
        character = 0;
    }
    return true;
}

}   // namespace klarven
