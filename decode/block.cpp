#include "decode/block.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "decode/listing.h"
#include "device/console.h"
#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven::block {

namespace {

// The block being listed. Kept between blocks only to reuse the storage.
struct Gathered {
    std::string console;            // console text not yet written
    std::vector<ConsoleRun> runs;   // its colours
    std::string echo;               // the echo copy of the whole block
    bool echo_on = false;
};
Gathered block;

void add_console(int color, std::string_view text)
{
    block.console.append(text);
    if (!block.runs.empty() && block.runs.back().color == color) {
        block.runs.back().size += text.size();
    } else {
        block.runs.push_back({text.size(), color});
    }
}

} // namespace

void begin()
{
    block.console.clear();
    block.runs.clear();
    block.echo.clear();
    block.echo_on = opt.OUT_TO_FILE != OFF && listing.outfile.is_open();
}

void show()
{
    console_write_runs(block.console.data(), block.runs.data(), block.runs.size());
    block.console.clear();
    block.runs.clear();
}

void console(int color, std::string_view text) { add_console(color, text); }

void console_column(int column)
{
    show();   // the row is the one the text so far ends on
    gotoxy(column, wherey());
}

void echo(std::string_view text)
{
    if (block.echo_on) {
        block.echo.append(text);
    }
}

void both(int color, std::string_view text)
{
    add_console(color, text);
    echo(text);
}

void label(const RipParam& param, std::string_view after)
{
    both(kLabel, param.name);
    both(kLabel, after);
}

void label(std::string_view text) { both(kLabel, text); }

void number(int value, std::string_view after)
{
    char digits[12];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    both(kValue, std::string_view(digits, static_cast<size_t>(end - digits)));
    both(kValue, after);
}

void colored(int value, std::string_view text) { both(value, text); }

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
    both(kRule, listing_separator());
    both(kRule, "\n\r");
    show();
    if (block.echo_on) {
        listing.outfile.write(block.echo.data(), block.echo.size());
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
