#include "device/printable.h"

#include <cstdint>

namespace klarven {

namespace {

// The length of the valid UTF-8 sequence of a printable character at `s` (of `left` bytes),
// or 0 when the first byte must be escaped.
size_t printable_sequence(const uint8_t* s, size_t left)
{
    const uint8_t b = s[0];
    if (b < 0x80) {
        return b >= 0x20 && b != 0x7F ? 1 : 0;
    }
    size_t n = 0;
    uint32_t cp = 0;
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
    // Must precede the loop below, which would otherwise read past the end of a text cut off
    // inside a character.
    if (left < n) {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 800h.
    const bool valid = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    // C2 9B decodes to 9Bh and gives 0; 9B then fails as a first byte too, so \xc2\x9b is shown.
    return valid && !(cp >= 0x80 && cp <= 0x9F) ? n : 0;
}

// The bidirectional embedding, override and isolate controls: shown as they are, they would
// turn the rest of the line around, so that a name could display as another one. The code point
// of the one that the valid sequence of `n` bytes at `s` is, or 0.
uint32_t bidi_control(const uint8_t* s, size_t n)
{
    if (n != 3 || s[0] != 0xE2) {
        return 0;
    }
    const uint32_t cp = 0x2000u | uint32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ? cp : 0;
}

}   // namespace

std::string printable(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t end = text.size();
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end;) {
        const size_t n = printable_sequence(s + i, end - i);
        if (n == 1 && s[i] == '\\') {
            // Doubled, so that a real backslash never reads as the start of an escape.
            out += "\\\\";
            ++i;
            continue;
        }
        if (const uint32_t cp = bidi_control(s + i, n)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(cp >> shift) & 15];
            }
            i += n;
            continue;
        }
        if (n > 0) {
            out.append(text.data() + i, n);
            i += n;
            continue;
        }
        out += "\\x";
        out += kHex[s[i] >> 4];
        out += kHex[s[i] & 15];
        ++i;
    }
    return out;
}

}   // namespace klarven
