// MegaNum parameters and 16-bit decimal numbers.
//
// A MegaNum is a fixed-width group of base-36 digits ('0'-'9', then upper-case 'A'-'Z') at a
// fixed position of the command buffer. Anything that is not such a digit counts as 0, which
// is what makes short commands safe to read: the buffer is all zero after the command's text,
// so a field that lies past the text simply reads as 0. Positions outside the buffer itself
// are never touched and read as 0 as well.
#include "stream/meganum.h"

#include <array>
#include <cstddef>

#include "stream/command_state.h"

namespace klarven {

namespace {

// The digit value of every byte: '0'..'9' 0..9, 'A'..'Z' 10..35, all others 0.
constexpr std::array<uint8_t, 256> kDigitValue = [] {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9') {
            table[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c - '0');
        } else if (c >= 'A' && c <= 'Z') {
            table[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c - 'A' + 10);
        }
    }
    return table;
}();

// The digit value at `position` of the command buffer; 0 outside the buffer.
int32_t digit_at(int32_t position)
{
    if (position < 0 || position >= kCommandCapacity) {
        return 0;
    }
    return kDigitValue[static_cast<unsigned char>(cmd.command[position])];
}

}   // namespace

int16_t meg_convert(int16_t c)
{
    return c >= 0 && c < 256 ? kDigitValue[static_cast<size_t>(c)] : 0;
}

int16_t mega(int16_t position, int16_t width)
{
    if (width < 1 || width > 4) {
        return 99;
    }
    // Four digits reach 36^4 - 1, which needs more than 16 bits: accumulate in 32 bits and
    // keep the low 16, read as a signed number.
    int32_t value = 0;
    if (position >= 0 && position + width <= kCommandCapacity) {
        // The usual case, the whole field inside the buffer.
        const auto* digits = reinterpret_cast<const unsigned char*>(cmd.command + position);
        for (int32_t i = 0; i < width; ++i) {
            value = value * 36 + kDigitValue[digits[i]];
        }
    } else {
        for (int32_t i = 0; i < width; ++i) {
            value = value * 36 + digit_at(static_cast<int32_t>(position) + i);
        }
    }
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

int16_t decimal16(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Unsigned 16-bit arithmetic wraps, so a long run of digits keeps exactly the low 16 bits
    // of its value without ever overflowing.
    uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    }
    if (negative) {
        value = static_cast<uint16_t>(0u - value);
    }
    return static_cast<int16_t>(value);
}

}   // namespace klarven
