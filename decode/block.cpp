#include "decode/block.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_buffer.h"
#include "console/console.h"
#include "decode/listing.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/meganum.h"

namespace klarven::block {

namespace {

// The block being listed. In most blocks the console and the echo file get the same bytes:
// then only the console text is gathered and both are written from it. The first piece that
// goes to one side alone (or a console write inside the block) splits the two: the echo copy
// of what was gathered so far is taken, and from then on each side is gathered on its own.
struct Gathered {
    ByteBuffer console;             // console text not yet written
    std::vector<ConsoleRun> runs;   // its colours
    ByteBuffer echo;                // the echo copy, once split
    bool echo_on = false;
    bool shared = true;   // the console text is also the whole echo copy so far
};
Gathered block;

// `n` more console bytes in `color`.
void add_run(int color, size_t n)
{
    if (!block.runs.empty() && block.runs.back().color == color) {
        block.runs.back().size += n;
        return;
    }
    block.runs.push_back({n, color});
}

void add_console(int color, const char* text, size_t n)
{
    block.console.append(text, n);
    add_run(color, n);
}

void add_both(int color, const char* text, size_t n)
{
    if (n == 0) {
        return;
    }
    add_console(color, text, n);
    if (!block.shared && block.echo_on) {
        block.echo.append(text, n);
    }
}

// The `n` bytes just written at the end of the console text belong to both copies; their
// colours are added by the caller.
void commit_both(size_t n)
{
    if (!block.shared && block.echo_on) {
        block.echo.append(block.console.data() + block.console.size(), n);
    }
    block.console.commit(n);
}

// As commit_both, for a piece in one colour.
void add_both_written(int color, size_t n)
{
    commit_both(n);
    add_run(color, n);
}

void split()
{
    if (block.shared) {
        block.shared = false;
        if (block.echo_on) {
            block.echo.append(block.console.data(), block.console.size());
        }
    }
}

void write_console()
{
    console_write_runs(block.console.data(), block.runs.data(), block.runs.size());
}

void clear_console()
{
    block.console.clear();
    block.runs.clear();
}

}   // namespace

char* put_decimal(char* to, int value)
{
    unsigned rest = static_cast<unsigned>(value);
    if (value < 0) {
        *to++ = '-';
        rest = 0u - rest;
    }
    // Most values are below 10000 (two-digit MegaNums reach 1295): written by pairs of digits.
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (rest < 10000) {
        const unsigned high = rest / 100;
        const unsigned low = rest % 100;
        if (high != 0) {
            if (high >= 10) {
                *to++ = kPairs[2 * high];
            }
            *to++ = kPairs[2 * high + 1];
            *to++ = kPairs[2 * low];
        } else if (low >= 10) {
            *to++ = kPairs[2 * low];
        }
        *to++ = kPairs[2 * low + 1];
        return to;
    }
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (n > 0) {
        *to++ = digits[--n];
    }
    return to;
}

namespace {

// Short pieces are copied sixteen bytes at a time, which needs no call to memcpy: the source
// is padded so that the bytes read past its end exist, and the target has room for them (they
// are overwritten by the next piece or lie past the text's end).
constexpr size_t kPad = 16;

void copy_padded(char* to, const char* from, size_t n)
{
    for (size_t k = 0; k < n; k += kPad) {
        std::memcpy(to + k, from + k, kPad);
    }
}

// A text built once, kept with kPad bytes after it for copy_padded.
struct Padded {
    std::string bytes;
    size_t size = 0;
    explicit Padded(std::string text) : bytes(text + std::string(kPad, '\0')), size(text.size()) {}
    const char* data() const { return bytes.data(); }
};

// `text` into both copies in `color`.
void add_both_padded(int color, const Padded& text)
{
    char* to = block.console.room(text.size + kPad);
    copy_padded(to, text.data(), text.size);
    add_both_written(color, text.size);
}

// The command text is in a buffer of whole sixteen-byte blocks, so it can be copied the same way.
static_assert(sizeof cmd.command % kPad == 0);

constexpr std::string_view kSymbolLabel = "Symbol : ";
constexpr std::string_view kCommandLabel = "Command: ";

// Texts of the command table built once: each command's symbol line with the label of the
// command line after it, and each field's label with its ':'.
struct CommandTexts {
    Padded heading{""};   // "Symbol : ", the symbol, "\n\r" and "Command: "
    size_t symbol_size;   // the symbol and its "\n\r"
    std::vector<Padded> labels;
    size_t longest_label = 0;
};

CommandTexts build_texts(const RipCommandInfo& info)
{
    CommandTexts t;
    const std::string symbol_line = std::string(info.symbol) + "\n\r";
    t.heading = Padded(std::string(kSymbolLabel) + symbol_line + std::string(kCommandLabel));
    t.symbol_size = symbol_line.size();
    for (const RipParam& p : info.params) {
        t.labels.emplace_back(std::string(p.name) + ":");
        t.longest_label = std::max(t.longest_label, t.labels.back().size);
    }
    return t;
}

const std::vector<CommandTexts>& command_texts()
{
    static const std::vector<CommandTexts> texts = [] {
        std::vector<CommandTexts> all;
        for (const RipCommandInfo& info : rip_commands()) {
            all.push_back(build_texts(info));
        }
        return all;
    }();
    return texts;
}

// The built texts of `info`, or nullptr for an entry that is not in the command table.
const CommandTexts* texts_of(const RipCommandInfo& info)
{
    // A block asks for the same command's texts again and again: the last answer is kept.
    static const RipCommandInfo* last_info = nullptr;
    static const CommandTexts* last_texts = nullptr;
    if (&info == last_info) {
        return last_texts;
    }
    const std::span<const RipCommandInfo> all = rip_commands();
    last_info = &info;
    last_texts = &info >= all.data() && &info < all.data() + all.size()
                     ? &command_texts()[static_cast<size_t>(&info - all.data())]
                     : nullptr;
    return last_texts;
}

const Padded& rule_line()
{
    static const Padded text{std::string(kSeparatorLine)};
    return text;
}

}   // namespace

void begin()
{
    block.console.clear();
    block.runs.clear();
    block.echo.clear();
    block.echo_on = opt.OUT_TO_FILE != OFF && listing.outfile.is_open();
    block.shared = true;
}

void show()
{
    split();
    write_console();
    clear_console();
}

void console(int color, std::string_view text)
{
    split();
    add_console(color, text.data(), text.size());
}

void console_column(int column)
{
    show();   // the row is the one the text so far ends on
    gotoxy(column, wherey());
}

void echo(std::string_view text)
{
    split();
    if (block.echo_on) {
        block.echo.append(text);
    }
}

void both(int color, std::string_view text)
{
    add_both(color, text.data(), text.size());
}

void label(const RipCommandInfo& info, int index, std::string_view after)
{
    // The built label ends in the ':' that `after` normally starts with.
    const CommandTexts* texts = texts_of(info);
    if (texts != nullptr && index >= 0 && static_cast<size_t>(index) < texts->labels.size() &&
        after.starts_with(':')) {
        add_both_padded(kLabel, texts->labels[static_cast<size_t>(index)]);
        after.remove_prefix(1);
    } else {
        both(kLabel, param(info, index).name);
    }
    add_both(kLabel, after.data(), after.size());
}

void label(std::string_view text)
{
    both(kLabel, text);
}

void number(int value, std::string_view after)
{
    char* start = block.console.room(12 + after.size());
    char* end = put_decimal(start, value);
    std::memcpy(end, after.data(), after.size());
    add_both_written(kValue, static_cast<size_t>(end - start) + after.size());
}

void field(const RipCommandInfo& info, int index, std::string_view after)
{
    label(info, index);
    number(value(info, index), after);
}

void fields(const RipCommandInfo& info, int first, int end, std::string_view last_after)
{
    const CommandTexts* texts = texts_of(info);
    if (texts == nullptr || first < 0 || end > static_cast<int>(texts->labels.size())) {
        for (int i = first; i < end; ++i) {
            field(info, i, i + 1 == end ? last_after : " ");
        }
        return;
    }
    // The whole run of fields is written in place with room for the longest numbers. The
    // labels and values alternate in colour, so after the first label every piece is a new run.
    constexpr size_t kNumberRoom = 7;   // "-32768" and the space after it
    if (end <= first) {
        return;
    }
    const auto count = static_cast<size_t>(end - first);
    char* const start =
        block.console.room(count * (texts->longest_label + kNumberRoom) + last_after.size() + kPad);
    char* at = start;
    for (int i = first; i < end; ++i) {
        const Padded& text = texts->labels[static_cast<size_t>(i)];
        copy_padded(at, text.data(), text.size);
        at += text.size;
        if (i == first) {
            add_run(kLabel, text.size);
        } else {
            block.runs.push_back({text.size, kLabel});
        }
        char* const digits = at;
        const RipParam& p = info.params[static_cast<size_t>(i)];
        at = put_decimal(at, p.width > 0 ? mega(p.pos, p.width) : 0);
        if (i + 1 < end) {
            *at++ = ' ';
        } else {
            std::memcpy(at, last_after.data(), last_after.size());
            at += last_after.size();
        }
        block.runs.push_back({static_cast<size_t>(at - digits), kValue});
    }
    commit_both(static_cast<size_t>(at - start));
}

void colored(int value, std::string_view text)
{
    both(value, text);
}

void heading_lines(const RipCommandInfo& info)
{
    const size_t length = std::strlen(cmd.command);
    const CommandTexts* texts = texts_of(info);
    if (texts == nullptr) {
        both(kLabel, kSymbolLabel);
        both(kName, info.symbol);
        both(kName, "\n\r");
        both(kLabel, kCommandLabel);
    } else {
        // The prebuilt text in one copy, then its three colours.
        const Padded& heading = texts->heading;
        copy_padded(block.console.room(heading.size + kPad), heading.data(), heading.size);
        add_both_written(kLabel, kSymbolLabel.size());
        add_both_written(kName, texts->symbol_size);
        add_both_written(kLabel, kCommandLabel.size());
    }
    char* at = block.console.room(length + 2 + kPad);
    copy_padded(at, cmd.command, length);
    std::memcpy(at + length, "\n\r", 2);
    add_both_written(kName, length + 2);
}

void finish(bool console_empty_line)
{
    if (console_empty_line) {
        console(kValue, "\n\r");
    }
    add_both_padded(kRule, rule_line());
    write_console();
    // The echo copy follows the console text, from the same bytes when not split.
    if (block.echo_on) {
        const ByteBuffer& echo = block.shared ? block.console : block.echo;
        listing.outfile.write(echo.data(), echo.size());
    }
    clear_console();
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
    // A text field begins at its own position even when a NUL stands before it (the bytes
    // after a NUL were read for this command too); the buffer is all zero past the stored
    // bytes, so the text ends within them. A field that starts past them is empty.
    if (position < 0 || position > cmd.index) {
        return "";
    }
    return cmd.command + position;
}

}   // namespace klarven::block
