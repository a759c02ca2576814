#include "decode/block.h"

#include <charconv>
#include <cstring>
#include <string>

#include "app/options.h"
#include "decode/listing.h"
#include "device/console.h"
#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven::block {

namespace {

// The echo copy of the block being listed; kept between calls only to reuse its storage.
std::string echo_text;
bool echo_on     = false;
int console_color = -1;   // the text colour last set within this block

void set_color(int color)
{
    if (color != console_color) {
        textcolor(color);
        console_color = color;
    }
}

// A piece of `n` bytes to the console in `color` and, when `to_echo`, to the echo text.
void put(int color, const char* text, size_t n, bool to_echo)
{
    set_color(color);
    console_write(text, n);
    if (to_echo && echo_on) {
        echo_text.append(text, n);
    }
}

} // namespace

void begin()
{
    echo_text.clear();
    echo_on       = opt.OUT_TO_FILE != OFF && listing.outfile.is_open();
    console_color = -1;
}

void console(int color, const char* text) { put(color, text, std::strlen(text), false); }

void console_column(int column) { gotoxy(column, wherey()); }

void echo(const char* text)
{
    if (echo_on) {
        echo_text += text;
    }
}

void both(int color, const char* text) { put(color, text, std::strlen(text), true); }

void label(const RipParam& param, const char* after)
{
    char text[40];
    size_t n = std::strlen(param.name);
    size_t m = std::strlen(after);
    if (n + m >= sizeof text) {
        n = sizeof text - 1 - m;
    }
    std::memcpy(text, param.name, n);
    std::memcpy(text + n, after, m);
    put(kLabel, text, n + m, true);
}

void label(const char* text) { both(kLabel, text); }

void number(int value, const char* after)
{
    char text[48];
    char* end = std::to_chars(text, text + 16, value).ptr;
    size_t m  = std::strlen(after);
    if (m > sizeof text - 17) {
        m = sizeof text - 17;
    }
    std::memcpy(end, after, m);
    put(kValue, text, static_cast<size_t>(end - text) + m, true);
}

void colored(int value, const char* text) { both(value, text); }

void heading_lines(const char* symbol)
{
    both(kLabel, "Symbol : ");
    both(kName, symbol);
    both(kName, "\n\r");
    both(kLabel, "Command: ");
    both(kName, cmd.command);
    both(kName, "\n\r");
}

void finish(bool console_empty_line)
{
    if (console_empty_line) {
        console(kValue, "\n\r");
    }
    // The separator line: the 77 '=' characters and the line end in one piece.
    static const std::string rule = std::string(listing_separator()) + "\n\r";
    put(kRule, rule.data(), rule.size(), true);
    if (echo_on) {
        listing.outfile.write(echo_text.data(), echo_text.size());
    }
}

const RipParam& param(const RipCommandInfo& info, int index)
{
    static constexpr RipParam kMissing{"?", 0, 0};
    if (index < 0 || static_cast<size_t>(index) >= info.params.size()) {
        return kMissing;
    }
    return info.params[static_cast<size_t>(index)];
}

int16_t value(const RipCommandInfo& info, int index)
{
    const RipParam& p = param(info, index);
    if (p.width <= 0) {
        return 0;
    }
    return mega(p.pos, p.width);
}

const char* text_from(int position)
{
    // Past the end of the text the buffer may hold anything; an absent text is empty.
    size_t length = strnlen(cmd.command, kCommandSize);
    if (position < 0 || static_cast<size_t>(position) > length) {
        return "";
    }
    return cmd.command + position;
}

} // namespace klarven::block
