// The current command: the buffer that every reader fills and every renderer and decoder reads.
//
// Written by the readers (stream/). Renderers may cut `command` in place (render/, bbs/), the
// RIP dispatcher reuses `index` as its write position, and the driver (app/) and the
// command-only listing put marker texts into it. Everything else only reads it.
#pragma once

#include <cstdint>

namespace klarven {

constexpr int kCommandSize = 800;   // bytes in the buffer: 799 characters and a NUL
constexpr int kCommandMax  = 799;

// Kinds of command, as held in COMMAND_TYPE.
constexpr int16_t kTypeRip     = 1;
constexpr int16_t kTypeAnsi    = 2;
constexpr int16_t kTypeText    = 3;
constexpr int16_t kTypeWildcat = 4;

struct CommandState {
    char command[kCommandSize] = {};   // the command's bytes, NUL after them
    int16_t index              = 0;    // characters stored by the last reader
    int16_t end_command        = 0;    // length of the last RIP command
    int16_t next               = 0;    // the character read after a backslash
    int16_t COMMAND_TYPE       = 0;    // 1 RIP, 2 ANSI, 3 text, 4 WildCat!
    void reset() { *this = CommandState{}; }
};

extern CommandState cmd;

} // namespace klarven
