// The window the program shows pictures in.
#pragma once

#include "device/presenter.h"

namespace klarven {

// The window presenter. Its module, and with it SDL, is loaded when the window is first opened
// (window/window_module.cpp); when that fails, open() gives the reason.
Presenter* window_presenter();

}   // namespace klarven
