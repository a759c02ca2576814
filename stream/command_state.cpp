/*
 * Holds the shared command buffer and loads given text into it.
 */
#include "stream/command_state.h"

#include <algorithm>
#include <cstring>

namespace klarven {

CommandState cmd;

void put_command(std::string_view text)
{
    const size_t n = std::min(text.size(), static_cast<size_t>(kCommandMax));
    // Clears the full capacity, so no tail of a longer command survives and a NUL follows.
    std::memset(cmd.command, 0, sizeof cmd.command);
    std::memcpy(cmd.command, text.data(), n);
    cmd.index = static_cast<int16_t>(n);
}

}   // namespace klarven
