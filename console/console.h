// The text console: the conio-style output operations the program calls. The keys are in
// console/keyboard.h, the waits in console/waits.h, the exit in console/exit.h.
//
// Output goes to one of four places. On a terminal: colours as ANSI colour codes, cursor
// operations as terminal sequences, code page 437 bytes as their Unicode characters and control
// bytes as their PC glyphs, so nothing from a screen file can steer the user's terminal. To a
// pipe or file: plain text, "\n\r" written as one "\n", no colour codes, clrscr writes nothing,
// a move along the same row pads with spaces. To memory (tests): the bytes exactly as the
// program wrote them, each with its text colour. Discarded (benchmarks): nothing is kept or
// written. While the graphics device is open, console text is drawn in 8 x 14 cells over the
// picture instead, so the bottom line and the prompts appear in the picture itself.
//
// Either way the console keeps its own model of the cursor, so wherex() and wherey() are right.
// Coordinates are 1-based: column 1, row 1 at the top left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klarven {

enum class ConsoleMode { Terminal, Plain, Memory, Discard };

// Chooses the output: Terminal when standard output is a terminal, Plain otherwise, after the
// host's start (console/host.h: descriptors 0 to 2 open, the terminal's handlers that restore
// it on every way out). Called by the program at start; tests call
// console_init(ConsoleMode::Memory), which touches no terminal.
void console_init();
void console_init(ConsoleMode mode);
ConsoleMode console_mode();
// The console as the program's start left it, on the same output: cursor at the top left,
// default colours, nothing buffered. A worker of a batch starts every file from here.
void console_restart();

void clrscr();               // console cleared, cursor at 1,1
void textcolor(int color);   // low four bits the colour, bit 7 blink; background kept
void textbackground(int color);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* text);
void console_write(const char* text, size_t size);   // as cputs, for `size` bytes (NULs too)
// A stretch of text in one colour, for console_write_runs.
struct ConsoleRun {
    size_t size;
    int color;   // as textcolor takes it
};
// Writes `text` as `count` runs, each as textcolor(run.color) and console_write of its bytes
// would; the last run's colour stays set. One call for a whole block of coloured text.
void console_write_runs(const char* text, const ConsoleRun* runs, size_t count);
// Names and other outside text made printable (console/printable.h): valid UTF-8 without control
// bytes, written as it is rather than read as code page 437, one column per character. The
// first writes in the console's text colour, the second as standard output text.
void console_write_utf8(const std::string& text);
void stdout_write_utf8(const std::string& text);
// The errno of the first write to standard output that failed (other than a reader that went
// away, which ends the program), or 0.
int console_write_error();
// `printf` of the program: to standard output at the cursor, each LF sent as CR LF.
int stdout_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As stdout_printf("%s", text), without formatting: for fixed lines written once a command.
void stdout_write(const char* text);
void gotoxy(int column, int row);
int wherex();
int wherey();
void clreol();
constexpr int C80 = 3;
constexpr int C4350 = 64;
void textmode(int mode);   // 3: 80 x 25; 64: 43/50 lines
int console_rows();        // rows of the current text mode

// What the console received in Memory mode. colors[i] is the text colour (0..15, +128 for
// blink) in force when bytes[i] was written with cprintf/cputs, and -1 for stdout_printf text.
struct ConsoleCapture {
    std::string bytes;
    std::vector<int16_t> colors;
    void clear()
    {
        bytes.clear();
        colors.clear();
    }
};
ConsoleCapture& console_capture();

// Terminal and Plain output go into `sink` instead of standard output (tests); nullptr for
// standard output again. console_init(mode) sets it back to nullptr.
void console_set_output(std::string* sink);
// The cursor back where the real output stands, so that the next text follows what was last
// written without moving there: after a picture was drawn in memory (export), whose console
// text and cursor moves belong to the picture alone.
void console_follow_output();
// Writes buffered console output to standard output now.
void console_flush();
// The terminal's colours back to normal at once, if the console changed them: the host's
// restore on every way out (console/host.h). Safe inside a signal handler (a single write).
void console_reset_colors_now();
// Writes it when standard output is a terminal and it has waited 30 ms or more: the program
// calls this as it goes, so a terminal shows progress while a file or pipe gets large writes.
void console_show_progress();
// Bytes for standard output that are no console text: what another process made for it (a
// worker of a batch), a picture, JSON lines. Written out as they are after what is buffered; a
// write that fails counts as the console's own. Memory and Discard take them as standard
// output text.
void console_pass_on(std::string_view bytes);
// From now on standard output carries only what console_pass_on() writes (a picture, JSON
// lines): console text still moves the model's cursor but is never written. For Terminal and
// Plain output; a worker of a batch keeps it through console_restart().
void console_data_only();

// While on, nothing written to the console is kept or written anywhere (a listing made for a web
// page, not for the console). Switched off, the console is as it was before, cursor included.
void console_quiet(bool on);

}   // namespace klarven
