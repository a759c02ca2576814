// The current command: the buffer that every reader fills and every renderer and decoder reads.
//
// Written by the readers (stream/). Renderers may cut `command` in place (render/, bbs/), the
// RIP dispatcher reuses `index` as its write position, and the driver (app/) and the
// command-only listing put marker texts into it. Everything else only reads it.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/profile.h"

namespace klarven {

// A command holds at most 799 characters and its NUL. A profile may let RIP commands run longer
// (command_max, state/profile.h); the buffer has room for the longest, rounded up to whole
// 16-byte blocks. Under a profile of shorter commands nothing is ever stored past its longest
// and the NUL, so the bytes after them stay zero and every read beyond them gives what a buffer
// of that size would.
constexpr int kCommandSize = 800;
constexpr int kCommandMax = 799;
constexpr int kCommandCapacity = (longest_command_max() + 1 + 15) / 16 * 16;
static_assert(kProfileRules[0].command_max == kCommandMax);

// Kinds of command, as held in COMMAND_TYPE.
constexpr int16_t kTypeRip = 1;
constexpr int16_t kTypeAnsi = 2;
constexpr int16_t kTypeText = 3;
constexpr int16_t kTypeWildcat = 4;

struct CommandState {
    char command[kCommandCapacity] = {};   // the command's bytes, NUL after them
    int16_t index = 0;                     // characters stored by the last reader
    int16_t end_command = 0;               // length of the last RIP command
    int16_t next = 0;                      // the character read after a backslash
    int16_t COMMAND_TYPE = 0;              // 1 RIP, 2 ANSI, 3 text, 4 WildCat!
    void reset() { *this = CommandState{}; }
};

extern CommandState cmd;

// Puts `text` into the buffer as a reader leaves a command: its first 799 bytes, zeros after
// them, `index` their count; the kind and the reader's other fields are kept. For the driver's
// built-in commands and marker texts, and for tests.
void put_command(std::string_view text);

}   // namespace klarven
