// MegaNums and the command table's fields on arbitrary text, against a plain reference: the
// digits one at a time, where mega() reads a whole field inside the buffer through a table.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/meganum.h"

using namespace klarven;

namespace {

int16_t reference_digit(uint8_t c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<int16_t>(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<int16_t>(c - 'A' + 10);
    }
    return 0;
}

int16_t reference_mega(int position, int width)
{
    if (width < 1 || width > 4) {
        return 99;
    }
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int at = position + i;
        const uint8_t c = at >= 0 && at < kCommandSize ? static_cast<uint8_t>(cmd.command[at]) : 0;
        value = value * 36 + static_cast<uint32_t>(reference_digit(c));
    }
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as a command, as the reader leaves it: text, then zeros.
    cmd.reset();
    const size_t n = size < static_cast<size_t>(kCommandMax) ? size : kCommandMax;
    std::memcpy(cmd.command, data, n);
    cmd.index = static_cast<int16_t>(n);
    for (int position = -2; position < kCommandSize + 2; ++position) {
        for (int width = 0; width <= 5; ++width) {
            if (mega(static_cast<int16_t>(position), static_cast<int16_t>(width)) !=
                reference_mega(position, width)) {
                std::abort();
            }
        }
    }
    if (const RipCommandInfo* info = rip_identify(cmd.command)) {
        for (const RipParam& param : info->params) {
            if (param.width > 0 && rip_arg(param) != reference_mega(param.pos, param.width)) {
                std::abort();
            }
        }
    }
    return 0;
}
