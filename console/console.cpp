// The text console: a model of an 80-column PC text screen and its four outputs.
//
// The model (cursor, rows, colours) is the same whatever the output, so wherex()/wherey() and
// the cursor moves of the listing behave the same on a terminal, in a pipe, in tests and with
// the output discarded. Text goes through write_text(), which records it (Memory mode), then
// moves the cursor over it: line ends and backspace byte by byte, other bytes in runs that
// are drawn over the graphics screen while that is open or handed to the terminal or plain
// writer. When nothing is drawn or written (Memory, Discard) only the cursor is moved, over
// the whole text at once (advance_cursor).
//
// The writers keep a second position: where the real output stands, in the model's
// coordinates. They catch up with the model lazily, just before a character is written, so a
// cursor move or a line end costs nothing until text follows, and the plain writer can turn
// any move into newlines and spaces. When the model scrolls, the real position moves up with
// the text it stands on.
//
// Output is buffered and written with write(2) when a key is awaited, before a wait, at exit
// and when the buffer grows large (16 KB on a terminal, 256 KB into a file or a pipe); on a
// terminal also while the program runs, at most every 30 ms, so that a listing shows its
// progress without a write per command. A write that fails because the reader went away
// (EPIPE) ends the program quietly with the terminal restored; any other failure is kept (the
// first one) and reported as the program ends.
#include "console/console.h"

#include "base/byte_buffer.h"
#include "base/format.h"
#include "console/host.h"
#include "console/private/console_io.h"
#include "console/private/glyph_text.h"
#include "device/graphics.h"
#include "device/overlay.h"
#include "files/output_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace klarven {

namespace {

using namespace console_text;

constexpr int kColumns = 80;
constexpr int kGraphicsRows = 25;   // 8 x 14 cells over a 640 x 350 picture
constexpr int kStdoutColor = -1;    // colour mark of stdout_printf bytes
constexpr int kNoAttr = -2;         // no terminal attribute sent yet
constexpr int kDefaultForeground = 7;
// The buffer is written out once it holds this much: small writes on a terminal, which shows
// them as they come, and large ones into a file or a pipe, where fewer writes cost the system
// less.
constexpr size_t kTerminalFlushSize = 16 * 1024;
constexpr size_t kStreamFlushSize = 256 * 1024;
constexpr uint64_t kProgressMs = 30;   // the longest a terminal waits for text already written

// PC colour index to ANSI foreground code; backgrounds are these minus 30 plus 40.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};

struct ConsoleState {
    ConsoleMode mode = ConsoleMode::Memory;
    int col = 1;   // the model's cursor, 1-based
    int row = 1;
    int rows = 25;
    int fg = kDefaultForeground;   // 0..15, +128 for blink
    int bg = 0;                    // 0..7
    // Where the real output stands, in model coordinates (Terminal and Plain).
    int out_col = 1;
    int out_row = 1;
    int out_attr = kNoAttr;        // terminal attribute last sent
    const char* newline = "\n";    // "\r\n" when the terminal does not add the CR itself
    ByteBuffer buffer;             // bytes waiting to be written
    uint64_t flushed_at = 0;       // when the buffer was last written out, in ms
    std::string* sink = nullptr;   // tests: Terminal and Plain bytes go here
    bool data_only = false;        // console text is dropped (console_data_only)
};

ConsoleState con;
ConsoleCapture capture;
int write_error = 0;   // errno of the first failed write to standard output

// ---- low-level output ----

// Milliseconds on a clock that only goes forward.
uint64_t monotonic_ms()
{
    return host_now_us() / 1000u;
}

void write_all(const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                // The reader has gone (`klarven x /o | head -1`): nothing more can be shown,
                // and an echo file being written stays as it was.
                host_restore();
                output_discard_pending();
                host_exit_at_once(141);
            }
            if (write_error == 0) {
                write_error = errno;
            }
            return;   // the text is lost, the run goes on
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void flush_output()
{
    if (con.buffer.empty()) {
        return;
    }
    if (con.data_only) {
        con.buffer.clear();
        return;
    }
    if (con.sink != nullptr) {
        con.sink->append(con.buffer.data(), con.buffer.size());
        con.buffer.clear();
        return;
    }
    std::fflush(stdout);   // anything written through stdio by others comes first
    write_all(con.buffer.data(), con.buffer.size());
    con.buffer.clear();
    con.flushed_at = monotonic_ms();
}

// Writes the buffer out when it is full enough; a test's sink gets every byte at once.
void settle_output()
{
    const size_t limit = con.mode == ConsoleMode::Terminal ? kTerminalFlushSize : kStreamFlushSize;
    if (con.sink != nullptr || con.buffer.size() >= limit) {
        flush_output();
    }
}

void out(const char* text, size_t size)
{
    con.buffer.append(text, size);
    settle_output();
}

void out(const char* text)
{
    out(text, std::strlen(text));
}

void out_number(int value)
{
    char digits[12];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out(digits, static_cast<size_t>(end - digits));
}

// ---- bringing the real output to the model's cursor ----

void terminal_sync(int row, int col)
{
    if (row > con.out_row) {
        for (; con.out_row < row; ++con.out_row) {
            out(con.newline);
        }
        con.out_col = 1;
    } else if (row < con.out_row) {
        out("\x1b[");
        out_number(con.out_row - row);
        out("A");
        con.out_row = row;
    }
    if (col != con.out_col) {
        if (col == 1) {
            out("\r");
        } else {
            out("\x1b[");
            out_number(col);
            out("G");
        }
        con.out_col = col;
    }
}

// `count` copies of `byte` at `to`, most often one or none; the end of them.
char* put_repeated(char* to, char byte, size_t count)
{
    if (count == 1) {
        *to = byte;
    } else if (count > 1) {
        std::memset(to, byte, count);
    }
    return to + count;
}

// Brings the real output to `row`, `col` with newlines and spaces, and makes room for `extra`
// more bytes after them: the place where they go, to be committed by the caller.
__attribute__((noinline)) char* plain_move(int row, int col, size_t extra)
{
    size_t newlines = 0;
    if (row > con.out_row) {
        newlines = static_cast<size_t>(row - con.out_row);
        con.out_col = 1;
    } else if (row < con.out_row || col < con.out_col) {
        // Text cannot be taken back in a stream: an earlier place starts a new line.
        newlines = 1;
        con.out_col = 1;
    }
    const size_t spaces = static_cast<size_t>(col - con.out_col);
    char* to = con.buffer.room(newlines + spaces + extra);
    to = put_repeated(to, '\n', newlines);
    to = put_repeated(to, ' ', spaces);
    con.out_row = row;
    con.out_col = col;
    return to;
}

// As plain_move, at once when the output already stands there.
char* plain_sync(int row, int col, size_t extra)
{
    if (row == con.out_row && col == con.out_col) {
        return con.buffer.room(extra);
    }
    if (row == con.out_row + 1 && col == 1) {   // the start of the next line, the most common
        char* to = con.buffer.room(1 + extra);
        *to = '\n';
        con.out_row = row;
        con.out_col = 1;
        return to + 1;
    }
    return plain_move(row, col, extra);
}

void plain_sync(int row, int col)
{
    con.buffer.commit(plain_sync(row, col, 0));
}

// The attribute of a cell: text colour and background, or kStdoutColor.
int current_attr(int color)
{
    return color == kStdoutColor ? kStdoutColor : (color | (con.bg << 8));
}

void terminal_attr(int attr)
{
    if (attr == con.out_attr) {
        return;
    }
    con.out_attr = attr;
    if (attr == kStdoutColor) {
        out("\x1b[0m");
        return;
    }
    out("\x1b[0;");
    if (attr & 0x80) {
        out("5;");
    }
    out_number(kAnsiForeground[attr & 0x0F]);
    out(";");
    out_number(40 + (kAnsiForeground[(attr >> 8) & 0x07] - 30));
    out("m");
}

// ---- the model ----

void line_feed()
{
    if (con.row < con.rows) {
        ++con.row;
    } else {
        // The screen scrolls: the real output's line moves up with the text.
        --con.out_row;
    }
}

void out_glyphs(const char* text, size_t size);

// The cursor moved over `glyphs` glyphs within its row: after column 80 it goes on to the next.
void cursor_over(int glyphs)
{
    con.col += glyphs;
    if (con.col > kColumns) {
        con.col = 1;
        line_feed();
    }
}

// `size` glyphs at the cursor, all within its row (the last may fill column 80), `color` the
// text colour or kStdoutColor. `cells` tells whether the graphics screen is open.
void put_glyphs(const char* text, size_t size, int color, bool cells)
{
    if (cells) {
        if (con.row <= kGraphicsRows) {
            int fg = color == kStdoutColor ? kDefaultForeground : (color & 0x0F);
            for (size_t i = 0; i < size; ++i) {
                draw_console_cell(con.col - 1 + static_cast<int>(i), con.row - 1,
                                  static_cast<uint8_t>(text[i]), fg, con.bg);
            }
        }
    } else if (con.mode == ConsoleMode::Terminal) {
        terminal_sync(con.row, con.col);
        terminal_attr(current_attr(color));
        out_glyphs(text, size);
        con.out_col += static_cast<int>(size);
    }
    cursor_over(static_cast<int>(size));
}

void put_control(uint8_t byte)
{
    switch (byte) {
    case '\n': line_feed(); break;
    case '\r': con.col = 1; break;
    default:
        if (con.col > 1) {
            --con.col;
        }
        break;
    }
}

// A control byte of text in `color`: the model's cursor moves.
void text_control(uint8_t byte, int color)
{
    if (byte == '\n' && color == kStdoutColor) {
        con.col = 1;   // standard output sends LF as CR LF
    }
    put_control(byte);
}

void record(const char* text, size_t size, int color)
{
    if (con.mode != ConsoleMode::Memory) {
        return;
    }
    capture.bytes.append(text, size);
    capture.colors.insert(capture.colors.end(), size, static_cast<int16_t>(color));
}

// Code page 437 glyphs (no control bytes) as UTF-8.
void out_glyphs(const char* text, size_t size)
{
    con.buffer.commit(put_glyph_run({con.buffer.room(3 * size), text}, text + size).to);
    settle_output();
}

// The cursor moved over `count` glyphs: one column each, a new row after column 80.
void advance_columns(size_t count)
{
    const size_t to = static_cast<size_t>(con.col - 1) + count;
    if (to < kColumns) {   // the common case: still on the same row
        con.col = static_cast<int>(to) + 1;
        return;
    }
    for (size_t rows = to / kColumns; rows > 0; --rows) {
        line_feed();
    }
    con.col = static_cast<int>(to % kColumns) + 1;
}

// The cursor over text that is neither drawn nor written anywhere: the control bytes are
// found sixteen bytes at a time, and the glyphs between them are counted by their distance.
void advance_cursor(const char* text, size_t size, int color)
{
    size_t glyphs_from = 0;   // the first byte whose glyph is not yet counted
    auto control_at = [&](size_t at) {
        advance_columns(at - glyphs_from);
        glyphs_from = at + 1;
        text_control(static_cast<uint8_t>(text[at]), color);
    };
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        for (uint32_t mask = control_mask16(text + i); mask != 0; mask &= mask - 1) {
            control_at(i + static_cast<size_t>(std::countr_zero(mask)));
        }
    }
    if (i + 8 <= size) {
        const uint64_t word = scan::load8(text + i);
        uint64_t marks = scan::equal_bytes(word, '\b') | scan::equal_bytes(word, '\n') |
                         scan::equal_bytes(word, '\r');
        for (; marks != 0; marks &= marks - 1) {
            control_at(i + static_cast<size_t>(std::countr_zero(marks)) / 8);
        }
        i += 8;
    }
    for (; i < size; ++i) {
        if (is_control(static_cast<uint8_t>(text[i]))) {
            control_at(i);
        }
    }
    advance_columns(size - glyphs_from);
}

// The glyphs that start at `text`, up to `limit` (within the cursor's row) or the first control
// byte, into a file or a pipe; the first byte not taken. They go out in one piece, copied as
// they are where they are printable ASCII (found sixteen bytes at a time) and as UTF-8
// characters otherwise, after the newlines and spaces that bring the output to the cursor.
const char* plain_glyphs(const char* text, const char* limit)
{
    char* to = plain_sync(con.row, con.col, 3 * static_cast<size_t>(limit - text));
    const Copying end = put_glyph_run({to, text}, limit);
    con.buffer.commit(end.to);
    const int glyphs = static_cast<int>(end.from - text);
    con.out_col += glyphs;
    cursor_over(glyphs);
    return end.from;
}

// Text from the program: each control byte on its own, the glyphs between them in runs that
// end at the row's last column.
void write_text(const char* text, size_t size, int color)
{
    record(text, size, color);
    const bool cells = graphics_open();
    if (!cells && (con.mode == ConsoleMode::Memory || con.mode == ConsoleMode::Discard)) {
        advance_cursor(text, size, color);
        return;
    }
    const bool plain = !cells && con.mode == ConsoleMode::Plain;
    const char* end = text + size;
    while (text < end) {
        auto byte = static_cast<uint8_t>(*text);
        if (is_control(byte)) {
            text_control(byte, color);
            ++text;
            continue;
        }
        const size_t room = static_cast<size_t>(kColumns - con.col + 1);
        const char* limit = static_cast<size_t>(end - text) < room ? end : text + room;
        if (plain) {
            text = plain_glyphs(text, limit);
            continue;
        }
        const char* stop = next_control(text + 1, limit);
        put_glyphs(text, static_cast<size_t>(stop - text), color, cells);
        text = stop;
    }
    settle_output();
}

int write_formatted(int color, const char* format, va_list args)
{
    const Formatted text(format, args);
    if (text.result() >= 0) {
        write_text(text.data(), text.size(), color);
    }
    return text.result();
}

// UTF-8 text without control bytes, written as it is: one column per character, in pieces that
// end at the row's last column. Over the graphics screen the cells take code page 437 bytes, so
// the text is drawn as bytes there.
void write_utf8(const char* text, size_t size, int color)
{
    if (graphics_open()) {
        write_text(text, size, color);
        return;
    }
    record(text, size, color);
    const char* end = text + size;
    while (text < end) {
        const size_t room = static_cast<size_t>(kColumns - con.col + 1);
        const char* stop = text;
        size_t glyphs = 0;
        while (stop < end && (glyphs < room || is_continuation(*stop))) {
            glyphs += is_continuation(*stop) ? 0 : 1;
            ++stop;
        }
        if (con.mode == ConsoleMode::Terminal) {
            terminal_sync(con.row, con.col);
            terminal_attr(current_attr(color));
        } else if (con.mode == ConsoleMode::Plain) {
            plain_sync(con.row, con.col);
        }
        if (con.mode == ConsoleMode::Terminal || con.mode == ConsoleMode::Plain) {
            out(text, static_cast<size_t>(stop - text));
            con.out_col += static_cast<int>(glyphs);
        }
        cursor_over(static_cast<int>(glyphs));
        text = stop;
    }
}

}   // namespace

void console_init()
{
    const HostOutput output = host_start();
    console_init(output.terminal ? ConsoleMode::Terminal : ConsoleMode::Plain);
    if (output.needs_cr) {
        con.newline = "\r\n";
    }
}

void console_init(ConsoleMode mode)
{
    flush_output();
    con = ConsoleState{};
    con.mode = mode;
}

void console_restart()
{
    flush_output();
    ConsoleState start;
    start.mode = con.mode;
    start.newline = con.newline;
    start.sink = con.sink;
    start.data_only = con.data_only;
    con = std::move(start);
}

ConsoleMode console_mode()
{
    return con.mode;
}

void console_set_output(std::string* sink)
{
    flush_output();
    con.sink = sink;
}

void console_follow_output()
{
    if (con.out_row >= 1) {
        con.row = con.out_row;
        con.col = con.out_col;
    }
}

void console_flush()
{
    flush_output();
}

void console_pass_on(std::string_view bytes)
{
    if (con.mode == ConsoleMode::Memory || con.mode == ConsoleMode::Discard) {
        write_text(bytes.data(), bytes.size(), kStdoutColor);
        return;
    }
    flush_output();
    if (con.sink != nullptr) {
        con.sink->append(bytes.data(), bytes.size());
        return;
    }
    write_all(bytes.data(), bytes.size());
}

void console_quiet(bool on)
{
    static ConsoleState before;
    static bool quiet = false;
    if (on == quiet) {
        return;
    }
    quiet = on;
    flush_output();
    if (on) {
        before = std::move(con);
        con = ConsoleState{};
        con.mode = ConsoleMode::Discard;
        return;
    }
    con = std::move(before);
}

void console_data_only()
{
    flush_output();
    con.data_only = true;
}

void console_show_progress()
{
    if (!con.buffer.empty() && con.mode == ConsoleMode::Terminal &&
        monotonic_ms() - con.flushed_at >= kProgressMs) {
        flush_output();
    }
}

void clrscr()
{
    con.col = 1;
    con.row = 1;
    if (graphics_open()) {
        // The console's cells over the picture are left; the picture is the device's.
        return;
    }
    if (con.mode == ConsoleMode::Terminal) {
        terminal_attr(current_attr(con.fg));
        out("\x1b[H\x1b[2J");
        con.out_row = 1;
        con.out_col = 1;
    } else if (con.mode == ConsoleMode::Plain) {
        // Nothing is written; a line begun before the clear is ended by the next text.
        con.out_row = con.out_col > 1 || con.out_row == 0 ? 0 : 1;
        con.out_col = 1;
    }
}

void textcolor(int color)
{
    con.fg = color & 0x8F;
}

void textbackground(int color)
{
    con.bg = color & 0x07;
}

int cprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = write_formatted(con.fg, format, args);
    va_end(args);
    return n;
}

int cputs(const char* text)
{
    const size_t n = std::strlen(text);
    write_text(text, n, con.fg);
    return n > 0 ? static_cast<uint8_t>(text[n - 1]) : 0;
}

void console_write(const char* text, size_t size)
{
    write_text(text, size, con.fg);
}

void console_write_runs(const char* text, const ConsoleRun* runs, size_t count)
{
    if (!graphics_open() && (con.mode == ConsoleMode::Memory || con.mode == ConsoleMode::Discard)) {
        // Nothing is drawn or written: the colours only mark the recorded bytes, and the
        // cursor goes over the whole text at once.
        size_t total = 0;
        for (size_t i = 0; i < count; ++i) {
            if (con.mode == ConsoleMode::Memory) {
                record(text + total, runs[i].size, runs[i].color & 0x8F);
            }
            total += runs[i].size;
        }
        if (count > 0) {
            textcolor(runs[count - 1].color);
        }
        advance_cursor(text, total, con.fg);
        return;
    }
    if (!graphics_open() && con.mode == ConsoleMode::Plain) {
        // Plain text has no colours: the runs go out as one text.
        size_t total = 0;
        for (size_t i = 0; i < count; ++i) {
            total += runs[i].size;
        }
        if (count > 0) {
            textcolor(runs[count - 1].color);
        }
        write_text(text, total, con.fg);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        textcolor(runs[i].color);
        write_text(text, runs[i].size, con.fg);
        text += runs[i].size;
    }
}

void console_write_utf8(const std::string& text)
{
    write_utf8(text.data(), text.size(), con.fg);
}

void stdout_write_utf8(const std::string& text)
{
    write_utf8(text.data(), text.size(), kStdoutColor);
}

int console_write_error()
{
    return write_error;
}

void stdout_write(const char* text)
{
    write_text(text, std::strlen(text), kStdoutColor);
}

int stdout_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = write_formatted(kStdoutColor, format, args);
    va_end(args);
    return n;
}

void gotoxy(int column, int row)
{
    // A place outside the screen is ignored: the cursor stays where it was.
    if (column < 1 || column > kColumns || row < 1 || row > con.rows) {
        return;
    }
    con.col = column;
    con.row = row;
}

int wherex()
{
    return con.col;
}

int wherey()
{
    return con.row;
}

void clreol()
{
    if (graphics_open()) {
        if (con.row <= kGraphicsRows) {
            for (int c = con.col; c <= kColumns; ++c) {
                draw_console_cell(c - 1, con.row - 1, ' ', con.fg & 0x0F, con.bg);
            }
        }
    } else if (con.mode == ConsoleMode::Terminal) {
        terminal_sync(con.row, con.col);
        terminal_attr(current_attr(con.fg));
        out("\x1b[K");
    }
}

void textmode(int mode)
{
    con.rows = mode == C4350 ? 50 : 25;
    clrscr();
}

int console_rows()
{
    return con.rows;
}

ConsoleCapture& console_capture()
{
    return capture;
}

// Ends the output on a fresh line with the colours reset, so the shell prompt that follows
// stands where it should.
void console_finish()
{
    if (con.mode == ConsoleMode::Terminal) {
        if (!graphics_open()) {
            // While the picture is open the cursor belongs to the cells over it, not here.
            terminal_sync(con.row, con.col);
        }
        if (con.out_attr != kNoAttr && con.out_attr != kStdoutColor) {
            out("\x1b[0m");
            con.out_attr = kStdoutColor;
        }
        if (con.out_col > 1) {
            out(con.newline);
            ++con.out_row;
            con.out_col = 1;
        }
    } else if (con.mode == ConsoleMode::Plain) {
        if (con.row > con.out_row && !graphics_open()) {
            plain_sync(con.row, 1);
        } else if (con.out_col > 1) {
            out("\n");
            ++con.out_row;
            con.out_col = 1;
        }
    }
    flush_output();
}

void console_reset_colors_now()
{
    if (con.mode == ConsoleMode::Terminal && !con.data_only && con.out_attr != kNoAttr &&
        con.out_attr != kStdoutColor) {
        static const char reset[] = "\x1b[0m";
        ssize_t ignored = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
        (void)ignored;
    }
}

}   // namespace klarven
