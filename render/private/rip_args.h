// Field access for the RIP handlers: every value is read through the command table, so the
// renderer keeps no layout of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/command_state.h"
#include "stream/command_table.h"

namespace klarven {

// The table entry of `id`. Handlers use it so that they read their own layout whatever letter
// the buffer starts with.
const RipCommandInfo& rip_info(RipId id);

// The numeric field `i` (in command order) of cmd.command; 0 for a field the entry lacks.
inline int16_t rip_arg_at(const RipCommandInfo& info, size_t i)
{
    return i < info.params.size() ? rip_arg(info.params[i]) : 0;
}

// The text field `i`: cmd.command from the field's position to its NUL.
inline char* rip_text_at(const RipCommandInfo& info, size_t i)
{
    constexpr int kLast = kCommandCapacity - 1;   // the last byte of the buffer is always NUL
    int pos = i < info.params.size() ? info.params[i].pos : kLast;
    if (pos < 0 || pos > kLast) {
        pos = kLast;
    }
    return cmd.command + pos;
}

}   // namespace klarven
