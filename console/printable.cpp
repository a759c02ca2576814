#include "console/printable.h"

#include <cstdint>

#include "base/utf8.h"
#include "device/cp437.h"

namespace klarven {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// C0 controls, DEL and the C1 controls, which some terminals obey too.
bool is_control(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// The bidirectional embedding, override and isolate controls: shown as they are, they would
// turn the rest of the line around, so that a name could display as another one.
bool is_bidi_control(uint32_t cp)
{
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void append_u_escape(std::string& out, uint32_t cp)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(cp >> shift) & 15];
    }
}

// One character as it is shown as text: a control (00h-1Fh, 7Fh) as the PC's glyph for it, a C1
// or bidirectional control, which would hide or reorder what follows, as U+FFFD.
uint32_t shown(uint32_t cp)
{
    if (cp < 0x20 || cp == 0x7F) {
        return kCp437[cp];
    }
    return is_control(cp) || is_bidi_control(cp) ? 0xFFFD : cp;
}

// One character as HTML text.
void append_html(std::string& out, uint32_t cp)
{
    switch (cp) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '"': out += "&quot;"; return;
    case '\'': out += "&#39;"; return;
    default: break;
    }
    append_utf8(out, shown(cp));
}

// Calls `put` with every character of `text`: valid UTF-8 as its code points (unless `cp437`),
// every other byte as the code page 437 character it is.
template <typename Put>
void each_character(std::string_view text, bool cp437, Put put)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t end = text.size();
    for (size_t i = 0; i < end;) {
        uint32_t cp = 0;
        const size_t n = cp437 ? 0 : utf8_sequence(s + i, end - i, cp);
        put(n == 0 ? uint32_t(kCp437[s[i]]) : cp);
        i += n == 0 ? 1 : n;
    }
}

}   // namespace

std::string printable(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t end = text.size();
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end;) {
        uint32_t cp = 0;
        const size_t n = utf8_sequence(s + i, end - i, cp);
        if (n == 1 && s[i] == '\\') {
            // Doubled, so that a real backslash never reads as the start of an escape.
            out += "\\\\";
            ++i;
            continue;
        }
        if (n > 0 && is_bidi_control(cp)) {
            append_u_escape(out, cp);
            i += n;
            continue;
        }
        if (n > 0 && !is_control(cp)) {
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

std::string json_string(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t end = text.size();
    std::string out;
    out.reserve(end + 2);
    out += '"';
    for (size_t i = 0; i < end;) {
        uint32_t cp = 0;
        const size_t n = utf8_sequence(s + i, end - i, cp);
        if (n == 0) {
            // Not UTF-8: the byte is taken as the PC's character set has it.
            append_u_escape(out, kCp437[s[i]]);
            ++i;
            continue;
        }
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            // Line and paragraph separators end a line in JavaScript source.
            if (is_control(cp) || is_bidi_control(cp) || cp == 0x2028 || cp == 0x2029) {
                append_u_escape(out, cp);
            } else {
                out.append(text.data() + i, n);
            }
            break;
        }
        i += n;
    }
    out += '"';
    return out;
}

std::string html_text(std::string_view text, bool cp437)
{
    std::string out;
    out.reserve(text.size());
    each_character(text, cp437, [&](uint32_t cp) { append_html(out, cp); });
    return out;
}

std::string sauce_text(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    each_character(field, false, [&](uint32_t cp) { append_utf8(out, shown(cp)); });
    return out;
}

}   // namespace klarven
