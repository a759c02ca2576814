// What the native program's host offers beyond console/host.h: the descriptor keys are read
// from.
#pragma once

namespace klarven {

// Keys come from the file descriptor `fd` (standard input by default; tests use a pipe). Its
// end is forgotten, so a new descriptor is read from the start; queue-only mode is switched off.
// -1: there are no keys, as after the end of an input.
void keyboard_use_input(int fd);

}   // namespace klarven
