// Console text on its way out: code page 437 glyphs as UTF-8, the control bytes found sixteen
// at a time, printable ASCII copied in runs, the characters of UTF-8 text told apart. For
// console.cpp alone.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/scan.h"
#include "device/cp437.h"

namespace klarven::console_text {

// The code page 437 byte `byte` as its UTF-8 character at `to`; the end of it.
inline char* put_utf8(char* to, uint8_t byte)
{
    const unsigned cp = kCp437[byte];
    if (cp < 0x80) {
        *to++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *to++ = static_cast<char>(0xC0 | (cp >> 6));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *to++ = static_cast<char>(0xE0 | (cp >> 12));
        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return to;
}

// Only the line ends and backspace act as controls; every other byte is a glyph.
inline bool is_control(uint8_t byte)
{
    constexpr unsigned kControls = 1u << '\b' | 1u << '\n' | 1u << '\r';
    return byte <= '\r' && ((kControls >> byte) & 1u) != 0;
}

// Bit k set when byte k of the sixteen at `text` is a control byte.
inline uint32_t control_mask16(const char* text)
{
    return scan::among16(text, '\n', '\r', '\b');
}

// Bit k set when byte k of the sixteen at `text` is not printable ASCII: a byte below 32 or
// from 127 up.
inline uint32_t unprintable_mask16(const char* text)
{
    return scan::outside16(text, 0x20, 0x7E);
}

// The first control byte in [from, to), or `to`; sixteen bytes at a time where they fit.
inline const char* next_control(const char* from, const char* to)
{
    for (; to - from >= 16; from += 16) {
        if (const uint32_t mask = control_mask16(from); mask != 0) {
            return from + std::countr_zero(mask);
        }
    }
    while (from < to && !is_control(static_cast<uint8_t>(*from))) {
        ++from;
    }
    return from;
}

// Where a copy stands: the next byte to write and the next byte to read.
struct Copying {
    char* to;
    const char* from;
};

// Copies the printable ASCII bytes that start at `at.from`, up to `limit` or the first other
// byte; the place after them. Sixteen bytes at a time: each block is stored whole before it is
// looked at, and a run of sixteen bytes or more ends with the block that ends at `limit`, its
// first bytes copied again. `at.to` needs room for limit - at.from bytes.
inline __attribute__((always_inline)) Copying copy_printable(Copying at, const char* limit)
{
    const char* const start = at.from;
    for (; limit - at.from >= 16; at.from += 16, at.to += 16) {
        std::memcpy(at.to, at.from, 16);
        if (const uint32_t mask = unprintable_mask16(at.from); mask != 0) {
            const int n = std::countr_zero(mask);
            return {at.to + n, at.from + n};
        }
    }
    if (at.from < limit && limit - start >= 16) {
        const auto back = static_cast<size_t>(16 - (limit - at.from));
        std::memcpy(at.to - back, limit - 16, 16);
        // The bytes before `at.from` are printable: the first other one is at or after it.
        const uint32_t mask = unprintable_mask16(limit - 16);
        const size_t n =
            mask != 0 ? std::countr_zero(mask) - back : static_cast<size_t>(limit - at.from);
        return {at.to + n, at.from + n};
    }
    while (at.from < limit && static_cast<uint8_t>(*at.from - 0x20) < 0x5F) {
        *at.to++ = *at.from++;
    }
    return at;
}

// The glyphs from `at.from` up to `limit` or the first control byte as UTF-8, at `at.to`, which
// has room for three bytes each: printable ASCII is itself and is copied in runs. The place
// after them.
inline __attribute__((always_inline)) Copying put_glyph_run(Copying at, const char* limit)
{
    for (;;) {
        at = copy_printable(at, limit);
        if (at.from == limit || is_control(static_cast<uint8_t>(*at.from))) {
            return at;
        }
        at.to = put_utf8(at.to, static_cast<uint8_t>(*at.from++));
    }
}

// Whether `byte` continues a UTF-8 character rather than starting one.
inline bool is_continuation(char byte)
{
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

}   // namespace klarven::console_text
