// Window key presses as PC keys, for the SDL presenter.
#pragma once

#include <cstdint>

namespace klarven {

// The PC character code and scan code of a key press, given the window system's key code and
// modifier bits. False for keys the PC keyboard has no code for (Shift alone, media keys...).
bool pc_key_from_window(int32_t keycode, uint16_t modifiers, int& character, int& scancode);

}   // namespace klarven
