// What the program and its window module hand each other. The window (sdl_window.cpp, built
// as the module klarven-window.so) is loaded on first use by window_module.cpp, so that runs
// which never open a window never load SDL and the libraries it brings. The module reaches the
// program's picture and key queue only through this table.
#pragma once

#include <cstdint>

namespace klarven {

class Presenter;
struct Framebuffer;
struct Rgb;

// Changed whenever the table below changes, so a module from another build is refused.
constexpr int kWindowHostVersion = 1;

struct WindowHost {
    int version;   // kWindowHostVersion of the program
    Framebuffer& (*framebuffer)();
    Rgb (*ega_to_rgb)(int ega_value);
    // A key pressed in the window: the window system's key code and modifier bits.
    void (*key_pressed)(int32_t keycode, uint16_t modifiers);
    // A PC key for the queue: character code and scan code.
    void (*push_key)(int character, int scancode);
};

// The module's one exported function: its presenter, or nullptr for a host of another version.
using WindowEntry = Presenter* (*)(const WindowHost* host);
constexpr const char kWindowEntryName[] = "klarven_window_presenter";
constexpr const char kWindowModuleName[] = "klarven-window.so";

}   // namespace klarven
