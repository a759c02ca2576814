// The terminal's raw mode and the handlers that put it back (host/terminal.cpp), for the rest of
// the host.
#pragma once

namespace klarven {

// Installs the signal handlers that restore the terminal.
void terminal_start();
// Keys are about to be read from `fd`: a terminal is switched to raw mode (the first time).
void terminal_keys_from(int fd);

}   // namespace klarven
