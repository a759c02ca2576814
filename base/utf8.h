// UTF-8 read and written one character at a time, for names and texts that come from files:
// what counts as a character is decided here once, for the printing of names and for matching
// them without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace klarven {

// The length of the valid UTF-8 sequence at `s` (of `left` bytes), with its code point in
// `cp`; 0 when the first byte does not begin one (a stray continuation byte, an overlong form,
// a surrogate, a code point past U+10FFFF, a sequence cut short).
inline size_t utf8_sequence(const uint8_t* s, size_t left, uint32_t& cp)
{
    const uint8_t b = s[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t n = 0;
    uint32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (left < n) {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    const bool valid = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    return valid ? n : 0;
}

// Code point `cp` (at most U+10FFFF) in UTF-8 at the end of `out`.
inline void append_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        }
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

}   // namespace klarven
