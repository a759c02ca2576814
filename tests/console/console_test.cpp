// The text console: cursor model, the three outputs, and the keyboard.
#include "console/exit.h"
#include "console/waits.h"
#include "host/host.h"
#include "tests/test_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace klarven::test {
namespace {

// Drives the text console with short calls and checks what can be seen from outside: cursor
// position, captured bytes and colours, and bytes sent to a string or a descriptor. Output reaches
// `written` only after use_output; other tests read console_capture() instead. Keys come from the
// pushed queue or from a descriptor kept in `read_fd`, which TearDown closes. Tests that end the
// process or replace its standard output run inside EXPECT_EXIT and report through the exit code.
// A second fixture puts a graphics screen under the console and checks pixels.
class ConsoleTest : public KlarvenTest {
protected:
    // Switches the console to `mode` with its bytes going to `written`.
    void use_output(ConsoleMode mode)
    {
        console_init(mode);
        console_set_output(&written);
    }
    void TearDown() override
    {
        // Leaves the Plain or Terminal mode while `written` still exists: the fixture, and the
        // string with it, is destroyed after TearDown.
        console_init(ConsoleMode::Memory);
        if (read_fd >= 0) {
            ::close(read_fd);
        }
        KlarvenTest::TearDown();
    }
    // Keys from a pipe holding `bytes`, its write end closed so its end follows them.
    void keys_from_pipe(const std::string& bytes)
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Written before anything reads, so `bytes` must fit in the pipe's buffer; a longer text
        // would block here for good.
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds[1]);
        // Held by the fixture, so the descriptor is closed even when a failed ASSERT leaves the
        // test early.
        read_fd = fds[0];
        keyboard_use_input(read_fd);
    }
    std::string written;
    // -1 means that no descriptor was given to the keyboard; 0 would be a valid one.
    int read_fd = -1;
};

TEST_F(ConsoleTest, CursorFollowsTextLineEndsAndMoves)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        // Expected column and row, both counted from 1.
        int x, y;
    };
    // clang-format off
    const Case cases[] = {
        {"text advances", [] { cputs("abc"); }, 4, 1},
        {"LF moves down only", [] { cputs("ab\n"); }, 3, 2},
        {"CR goes to column 1", [] { cputs("ab\n\r"); }, 1, 2},
        {"backspace stops at column 1", [] { cputs("a\b\b\b"); }, 1, 1},
        {"column 80 wraps", [] { cputs(std::string(80, 'x').c_str()); }, 1, 2},
        {"stdout LF is CR LF", [] { stdout_printf("ab\n"); }, 1, 2},
        {"gotoxy", [] { gotoxy(20, 7); }, 20, 7},
        {"gotoxy off screen ignored", [] { gotoxy(5, 5); gotoxy(0, 0); gotoxy(81, 1); gotoxy(1, 26); }, 5, 5},
        {"bottom row scrolls", [] { gotoxy(3, 25); cputs("\n\n"); }, 3, 25},
        {"50 rows after textmode 64", [] { textmode(C4350); gotoxy(1, 50); cputs("\n"); }, 1, 50},
        {"clrscr homes", [] { cputs("abc\n"); clrscr(); }, 1, 1},
        // Long texts are scanned eight bytes at a time: bytes below 14 that are not controls,
        // controls inside a word, and runs over several rows.
        {"low glyph bytes are not controls", [] { cputs("\x01\x02\x07\x0c\x0e abcdefghijk"); }, 18, 1},
        {"controls inside long text", [] { cputs("abcdefghijkl\rxyzabcdefgh\b\nq"); }, 12, 2},
        {"long text wraps twice", [] { cputs(std::string(170, 'x').c_str()); }, 11, 3},
        {"wrap then line end", [] { gotoxy(75, 1); cputs("abcdefghij\n\rk"); }, 2, 3},
        {"stdout LF in long text", [] { gotoxy(30, 2); stdout_printf("abcdefghijklmnop\nqrstuvwxyz"); }, 11, 3},
        {"console_write counts NULs", [] { console_write("ab\0cd\0ef\0gh\0ij", 14); }, 15, 1},
    };
    // clang-format on
    // The cursor model is the same whether the text is kept or discarded.
    for (ConsoleMode mode : {ConsoleMode::Memory, ConsoleMode::Discard}) {
        // Two cases traced: 170 characters fill two rows of 80 and leave 10 on the third, so the
        // cursor is at 11, 3. From column 75, six of ten letters fill the row and four go to row
        // 2; LF gives row 3, CR column 1, and the last letter column 2.
        for (const Case& c : cases) {
            console_init(mode);
            // Every case starts with 25 rows, whatever mode the case before it chose; the
            // scrolling case needs row 25 to be the last.
            textmode(C80);
            c.act();
            EXPECT_EQ(wherex(), c.x) << c.name;
            EXPECT_EQ(wherey(), c.y) << c.name;
        }
    }
    // Emptied first, so that any byte found below can only come from text written in Discard mode.
    console_capture().clear();
    console_init(ConsoleMode::Discard);
    cputs("gone");
    EXPECT_TRUE(console_capture().bytes.empty());
    textmode(C4350);
    EXPECT_EQ(console_rows(), 50);
    textmode(C80);
    EXPECT_EQ(console_rows(), 25);
}

TEST_F(ConsoleTest, MemoryKeepsBytesAndTheirColours)
{
    textcolor(9);
    cputs("a\n\r");
    textcolor(16);
    cprintf("%d", 5);
    textcolor(0x8F);
    cputs("b");
    stdout_printf("c\n");
    EXPECT_EQ(console_capture().bytes, "a\n\r5bc\n");
    // One entry per byte, line ends included. Colour 16 is recorded as 0, while 0x8F (143) keeps
    // its high bit; stdout text has no console colour and is marked -1.
    const std::vector<int16_t> colors{9, 9, 9, 0, 143, -1, -1};
    EXPECT_EQ(console_capture().colors, colors);
    EXPECT_TRUE(written.empty());
}

// Plain text cannot go back, so a cursor move becomes spaces or newlines. After "ab" the cursor is
// in column 3, and a move to column 10 gives seven spaces; a move to the left on the same row has
// to begin a new line.
TEST_F(ConsoleTest, PlainOutputIsReadableText)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"LF CR is one newline", [] { cputs("one\n\rtwo\n\rz"); }, "one\ntwo\nz"},
        {"no colour codes", [] { textcolor(12); textbackground(1); cputs("red"); }, "red"},
        {"same-row move pads", [] { cputs("ab"); gotoxy(10, 1); cputs("c"); }, "ab       c"},
        {"earlier column starts a line", [] { cputs("abcd"); gotoxy(2, 1); cputs("x"); }, "abcd\n x"},
        {"later row gives newlines", [] { cputs("a"); gotoxy(3, 3); cputs("b"); }, "a\n\n  b"},
        {"clrscr writes nothing", [] { cputs("a\n\r"); clrscr(); cputs("b"); }, "a\nb"},
        {"clrscr ends a begun line", [] { cputs("a"); clrscr(); clrscr(); cputs("b"); }, "a\nb"},
        {"stdout text", [] { stdout_printf("x\ny"); }, "x\ny"},
        {"control bytes are glyphs", [] { cputs("\x01\x07\x1b[2J\x7f"); }, "\u263A\u2022\u2190[2J\u2302"},
        {"code page 437", [] { cputs("\xC0\xC4\xE1\xFF"); }, "\u2514\u2500\u00DF\u00A0"},
        {"coloured runs", [] {
             // The lengths 3, 6 and 2 add up to the text's 11 bytes. The first run ends between LF
             // and CR, so a pair split over two runs must still give one newline.
             const ConsoleRun runs[] = {{3, 14}, {6, 2}, {2, 9}};
             console_write_runs("ab\n\rcdefg\xE1h", runs, 3);
             // Joins on directly only if the runs left the cursor just after their last character.
             cputs("i");
         }, "ab\ncdefg\u00DFhi"},
    };
    // clang-format on
    for (const Case& c : cases) {
        written.clear();
        use_output(ConsoleMode::Plain);
        c.act();
        // Compared without a console_flush, so text must reach a string output at once.
        EXPECT_EQ(written, c.expected) << c.name;
    }
}

TEST_F(ConsoleTest, PlainOutputKeepsEveryLineWhenTheScreenScrolls)
{
    use_output(ConsoleMode::Plain);
    for (int i = 0; i < 30; ++i) {
        cprintf("line %d\n\r", i);
    }
    cputs("end");
    // From row 1, 24 line ends reach row 25 and the other six scroll; each must still be written
    // exactly once.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 30);
    EXPECT_NE(written.find("line 29\nend"), std::string::npos);
}

TEST_F(ConsoleTest, TerminalOutputUsesColourCodesAndNeverRawControls)
{
    use_output(ConsoleMode::Terminal);
    textcolor(12);
    cputs("A");
    textcolor(0x8F);
    cputs("\x1b[2J");
    stdout_printf("p");
    // Colour 12 becomes 91, and 0x8F becomes 97 with 5 for blinking. The ESC byte in the text
    // comes out as an arrow glyph, so the terminal never obeys it, and stdout text first resets
    // the colours.
    EXPECT_EQ(written, "\x1b[0;91;40mA\x1b[0;5;97;40m\u2190[2J\x1b[0mp");

    // Cursor moves become terminal sequences, made just before the next text.
    written.clear();
    gotoxy(10, 1);
    cputs("b");
    gotoxy(10, 3);
    cputs("c");
    gotoxy(1, 2);
    cputs("d");
    // The colour code comes back before "b" because stdout text had reset it, and is not repeated
    // while the colour stays the same. Moves down are newlines and moves up ESC[nA; the column is
    // then set absolutely, so it is right whether or not a newline returned to column 1.
    EXPECT_EQ(written, "\x1b[10G\x1b[0;5;97;40mb\n\n\x1b[10Gc\x1b[1A\rd");
}

TEST_F(ConsoleTest, TerminalScrollsAtTheBottomWithANewline)
{
    use_output(ConsoleMode::Terminal);
    gotoxy(1, 25);
    cputs("x\n\ry");
    // Only the end is compared, since the move to row 25 writes bytes of its own first. With fewer
    // than three bytes the subtraction would wrap and substr would throw.
    EXPECT_EQ(written.substr(written.size() - 3), "x\ny");
}

TEST_F(ConsoleTest, KeysWithoutACharacterComeAsZeroThenScanCode)
{
    keyboard_push(0, 72);   // Up
    keyboard_push('a', 30);
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 0);
    // The key is only half read: its scan code still counts as waiting.
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(getch(), 72);
    // Reads the whole key at once and returns its scan code, so nothing is left for getch.
    EXPECT_EQ(bioskey_read(), 30);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(ConsoleTest, ScanCodesOfCharacters)
{
    // Shifted and control characters share the code of their key: '!' has that of '1', and 3
    // (Ctrl-C) that of 'C'. A character with no key gives 0.
    const std::pair<int, int> cases[] = {
        {27, 1},   {'1', 2},   {'0', 11}, {'-', 12}, {'\b', 14}, {'\t', 15}, {'q', 16},
        {'P', 25}, {'\r', 28}, {'a', 30}, {'S', 31}, {'`', 41},  {'\\', 43}, {'z', 44},
        {'C', 46}, {'/', 53},  {' ', 57}, {'!', 2},  {3, 46},    {0xE9, 0},
    };
    for (auto [ch, scan] : cases) {
        EXPECT_EQ(pc_scan_code(ch), scan) << "character " << ch;
    }
}

TEST_F(ConsoleTest, InputBytesAreKeysAndItsEndIsEsc)
{
    keys_from_pipe("pS \x1b\n\x7f");
    EXPECT_NE(kbhit(), 0);
    EXPECT_EQ(bioskey_read(), 25);
    EXPECT_EQ(bioskey_read(), 31);
    EXPECT_EQ(bioskey_read(), 57);
    EXPECT_EQ(getch(), 27);   // not a terminal: ESC is the key, not a sequence
    EXPECT_EQ(getch(), '\r');
    EXPECT_EQ(getch(), '\b');
    // Done twice to show that the end of input lasts: no key is reported as waiting, yet each read
    // returns Esc instead of blocking.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(kbhit(), 0);
        EXPECT_EQ(getch(), 27);
        EXPECT_EQ(bioskey_read(), 1);
    }
}

TEST_F(ConsoleTest, TerminalKeySequencesBecomeScanCodes)
{
    // O_NOCTTY keeps the pseudo terminal from becoming the test process's controlling terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        GTEST_SKIP() << "no pseudo terminal";
    }
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    struct termios t {};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Without raw mode the terminal would hold the bytes back until a line end, and none is typed
    // here.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    read_fd = slave;
    keyboard_use_input(slave);

    // Up, Page Down and F1 each give 0 and a scan code. The unknown sequence ESC[99~ gives no key
    // at all, and the last ESC, with nothing after it, is the Esc key.
    const std::string typed = "\x1b[A\x1b[6~\x1bOPx\x1b[99~\x1b";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const int expected[] = {0, 72, 0, 81, 0, 59, 'x', 27};
    for (int e : expected) {
        EXPECT_EQ(getch(), e);
    }
    EXPECT_EQ(kbhit(), 0);
    ::close(master);
}

TEST_F(ConsoleTest, ClosedOutputEndsTheProgramQuietly)
{
    // The pipe's read end is closed, so the flush fails. 141 is 128 + 13, the shell's status for
    // SIGPIPE, but it must come from a normal exit, as ExitedWithCode does not accept death by a
    // signal.
    EXPECT_EXIT(
        {
            int fds[2];
            if (::pipe(fds) != 0) {
                std::_Exit(2);
            }
            ::close(fds[0]);
            ::dup2(fds[1], STDOUT_FILENO);
            int null_in = ::open("/dev/null", O_RDONLY);
            ::dup2(null_in, STDIN_FILENO);
            console_init();
            cputs("lost");
            console_flush();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(141), "");
}

// Output waits in the buffer while the program runs: a terminal gets it at most every 30 ms
// when the program looks for a key, a file or pipe only when the buffer is full, and both get
// it whenever a key is awaited.
TEST_F(ConsoleTest, OutputIsWrittenWhenItIsDueNotOncePerCommand)
{
    // The exit code names the step that failed: 2 is the setup, 3 to 7 the checks in order, and 0
    // means all held.
    EXPECT_EXIT(
        {
            int fds[2];
            if (::pipe(fds) != 0 || ::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
                std::_Exit(2);
            }
            ::dup2(fds[1], STDOUT_FILENO);
            const auto arrived = [&] {   // and read it all
                char buf[4096];
                bool any = false;
                // Ends on the error that a non-blocking read gives for an empty pipe; the write
                // end stays open, so a blocking read would hang here.
                while (::read(fds[0], buf, sizeof buf) > 0) {
                    any = true;
                }
                return any;
            };
            keyboard_use_queue_only(true);
            console_init(ConsoleMode::Plain);
            for (int i = 0; i < 100; ++i) {
                // Each line is 20 bytes as plain text, 2,000 in all, which must stay below the
                // size of the console's buffer for nothing to arrive early.
                cputs("a command's listing\n\r");
                kbhit();   // the poll before each command
            }
            if (arrived()) {
                std::_Exit(3);
            }
            getch();   // a key awaited: Esc here, as the queue is empty
            if (!arrived()) {
                std::_Exit(4);
            }
            console_init(ConsoleMode::Terminal);
            cputs("b");
            kbhit();
            const bool first = arrived();   // nothing has been shown for 30 ms
            cputs("c");
            kbhit();
            const bool soon = arrived();
            ::usleep(40 * 1000);
            kbhit();
            std::_Exit(!first ? 5 : soon ? 6 : !arrived() ? 7 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// An allocation that fails ends the program with 97 and a message, through the way out that
// restores the terminal, instead of an uncaught exception's abort.
TEST_F(ConsoleTest, FailedAllocationEndsWith97)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The nested #if keeps the __has_feature call away from preprocessors that do not know it.
    GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself";
#endif
#endif
    // `huge` is volatile so that the compiler cannot judge or drop the allocation beforehand. Exit
    // code 3 would mean that operator new returned.
    EXPECT_EXIT(
        {
            exit_on_out_of_memory();
            volatile size_t huge = size_t(1) << 62;
            static_cast<void>(::operator new(huge));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(97), "klarven: out of memory");
}

// Runs the console over a graphics screen, and returns it to Memory mode before the base class
// tears that screen down.
class ConsoleOverGraphicsTest : public GraphicsTest {
protected:
    void TearDown() override
    {
        console_init(ConsoleMode::Memory);
        GraphicsTest::TearDown();
    }
};

TEST_F(ConsoleOverGraphicsTest, TextIsDrawnInCellsAndNotWritten)
{
    std::string written;
    console_init(ConsoleMode::Terminal);
    console_set_output(&written);
    gotoxy(1, 23);
    stdout_printf("%s", std::string(8, '\xDB').c_str());   // full blocks
    EXPECT_TRUE(written.empty());
    // Cells are 8 by 14 pixels, so row 23 starts at y = 22 * 14 = 308; this is a pixel inside its
    // first cell.
    EXPECT_EQ(framebuffer().pixels[22 * 14 + 5][3], 7);   // default colour, not textcolor
    EXPECT_EQ(wherex(), 9);

    // clreol paints the rest of the row in the background colour.
    putpixel(639, 22 * 14 + 13, 4);
    // Column 5 starts at x = 4 * 8 = 32: the block at x = 3 must survive clreol, while x = 35 and
    // the pixel set at the far corner of the row, 639, must be cleared.
    gotoxy(5, 23);
    clreol();
    EXPECT_EQ(framebuffer().pixels[22 * 14 + 5][3], 7);
    EXPECT_EQ(framebuffer().pixels[22 * 14 + 5][4 * 8 + 3], 0);
    EXPECT_EQ(framebuffer().pixels[22 * 14 + 13][639], 0);
}

TEST_F(ConsoleOverGraphicsTest, MemoryModeStillRecords)
{
    textcolor(14);
    cputs("\xDB");
    EXPECT_EQ(console_capture().bytes, "\xDB");
    // In Memory mode the text is both captured and drawn, here in the colour set by textcolor.
    EXPECT_EQ(framebuffer().pixels[7][3], 14);
}

}   // namespace
}   // namespace klarven::test
