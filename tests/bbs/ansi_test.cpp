// ANSI sequences: cursor moves, colour selection and the end step with its wrap.
#include <string>

#include "bbs/bbs.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

#define ESC "\x1b"

// The text window as graphics start-up leaves it: (1, 1) - (639, 349), 8 x 8 cells.
class AnsiTest : public GraphicsTest {};

struct AnsiCase {
    const char* sequence;
    int16_t cpx, cpy, bold, bkcolor;                              // before
    int16_t want_cpx, want_cpy, want_color, want_bk, want_bold;   // after
};

// The device colour starts at 15 in every case.
// clang-format off
const AnsiCase kCases[] = {
    // cursor
    {ESC "[2J", 40, 16, OFF, 3, 0, 0, 15, 3, OFF},
    {ESC "[C", 16, 0, OFF, 0, 24, 0, 15, 0, OFF},
    {ESC "[5C", 16, 0, OFF, 0, 56, 0, 15, 0, OFF},
    {ESC "[0C", 16, 0, OFF, 0, 16, 0, 15, 0, OFF},
    {ESC "[3D", 40, 0, OFF, 0, 16, 0, 15, 0, OFF},
    {ESC "[2A", 0, 40, OFF, 0, 0, 24, 15, 0, OFF},
    {ESC "[9A", 0, 16, OFF, 0, 0, 0, 15, 0, OFF},        // lifted back to row 0
    {ESC "[4;7B", 0, 0, OFF, 0, 0, 32, 15, 0, OFF},      // only the first parameter
    {ESC "(B", 0, 0, OFF, 0, 0, 8, 15, 0, OFF},          // bare three characters: one row
    {ESC "[5B", 0, 340, OFF, 0, 0, 349, 15, 0, OFF},     // the screen's last row
    {ESC "[5000B", 0, 0, OFF, 0, 0, 0, 15, 0, OFF},      // 40000 wraps negative: row 0
    {ESC "[H", 40, 40, OFF, 0, 0, 0, 15, 0, OFF},
    {ESC "[10;20H", 0, 0, OFF, 0, 152, 72, 15, 0, OFF},
    {ESC "[;5H", 40, 40, OFF, 0, 0, 32, 15, 0, OFF},     // empty first field skipped
    {ESC "[;;3;;2H", 0, 0, OFF, 0, 8, 16, 15, 0, OFF},
    {ESC "[1;1f", 0, 0, OFF, 3, 8, 8, 15, 0, OFF},       // no minus one; bkcolor reset
    {ESC "[c", 16, 8, OFF, 0, 16, 8, 15, 0, OFF},        // lower case: no effect
    {ESC "[1;31", 16, 8, OFF, 0, 16, 8, 15, 0, OFF},     // no final letter
    // colours
    {ESC "[31;32m", 0, 0, OFF, 0, 0, 0, 4, 0, OFF},      // the lowest code wins
    {ESC "[32;31m", 0, 0, OFF, 0, 0, 0, 4, 0, OFF},
    {ESC "[37m", 0, 0, OFF, 0, 0, 0, 7, 0, OFF},
    {ESC "[m", 0, 0, OFF, 3, 0, 0, 7, 3, OFF},
    {ESC "[m", 0, 0, ON, 3, 0, 0, 15, 3, ON},
    {ESC "[34m", 0, 0, ON, 0, 0, 0, 9, 0, ON},
    {ESC "[30m", 0, 0, ON, 0, 0, 0, 8, 0, ON},
    {ESC "[0;1;33;44m", 0, 0, OFF, 5, 0, 0, 14, 1, ON},
    {ESC "[0m", 0, 0, ON, 5, 0, 0, 7, 0, OFF},
    {ESC "[1;0m", 0, 0, OFF, 5, 0, 0, 15, 0, ON},        // bold tested after the reset
    {ESC "[01;31m", 0, 0, OFF, 3, 0, 0, 4, 3, OFF},      // 01 is neither reset nor bold
    {ESC "[01;31m", 0, 0, ON, 3, 0, 0, 12, 3, ON},
    {ESC "[47;41m", 0, 0, OFF, 0, 0, 0, 7, 4, OFF},
    {ESC "[5;7;4m", 0, 0, OFF, 2, 0, 0, 7, 2, OFF},      // blink, reverse, underline ignored
};
// clang-format on

TEST_F(AnsiTest, SequencesMoveTheCursorAndSelectColours)
{
    for (const AnsiCase& c : kCases) {
        SCOPED_TRACE(std::string(c.sequence + 1));
        tw.CPX = c.cpx;
        tw.CPY = c.cpy;
        tw.BOLD = c.bold;
        tw.bkcolor = c.bkcolor;
        setcolor(15);
        put_command(c.sequence);
        process_ans_command();
        EXPECT_EQ(tw.CPX, c.want_cpx);
        EXPECT_EQ(tw.CPY, c.want_cpy);
        EXPECT_EQ(getcolor(), c.want_color);
        EXPECT_EQ(tw.bkcolor, c.want_bk);
        EXPECT_EQ(tw.BOLD, c.want_bold);
    }
}

TEST_F(AnsiTest, ColourSequenceKeepsThePreviousDeviceColourInTheDrawState)
{
    setcolor(11);
    put_command(ESC "[32m");
    process_ans_command();
    EXPECT_EQ(draw.color, 11);
    EXPECT_EQ(getcolor(), 2);
}

TEST_F(AnsiTest, LongParameterTextIsSearchedToItsEnd)
{
    std::string seq = ESC "[";
    while (seq.size() < 790) {
        seq += "5;";
    }
    seq += "44m";
    ASSERT_LT(seq.size(), static_cast<size_t>(kCommandMax));
    put_command(seq.c_str());
    process_ans_command();
    EXPECT_EQ(tw.bkcolor, 1);
    EXPECT_EQ(getcolor(), 7);
}

TEST_F(AnsiTest, SaveAndRestoreTheCursor)
{
    tw.CPX = 48;
    tw.CPY = 24;
    put_command(ESC "[s");
    process_ans_command();
    put_command(ESC "[10;10H");
    process_ans_command();
    put_command(ESC "[u");
    process_ans_command();
    EXPECT_EQ(tw.CPX, 48);
    EXPECT_EQ(tw.CPY, 24);
}

TEST_F(AnsiTest, EndStepWrapsEightyCellsBackAndSavesTheNewPosition)
{
    struct {
        int16_t cpx, want_cpx;
    } const cases[] = {{640, 0}, {632, -8}, {624, 624}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cpx);
        tw.CPX = c.cpx;
        tw.CPY = 16;
        tw.save_CPX = 1;
        tw.save_CPY = 1;
        put_command(ESC "[K");   // unhandled, but the end step still runs
        process_ans_command();
        EXPECT_EQ(tw.CPX, c.want_cpx);
        const bool wrapped = c.want_cpx != c.cpx;
        EXPECT_EQ(tw.CPY, wrapped ? 24 : 16);
        EXPECT_EQ(tw.save_CPX, wrapped ? c.want_cpx : 1);
        EXPECT_EQ(tw.save_CPY, wrapped ? 24 : 1);
    }
}

TEST_F(AnsiTest, WrapResultIsLimitedOnlyByTheNextSequence)
{
    tw.CPX = 632;
    tw.CPY = 349;
    put_command(ESC "[K");
    process_ans_command();
    EXPECT_EQ(tw.CPX, -8);
    EXPECT_EQ(tw.CPY, 357);
    put_command(ESC "[K");
    process_ans_command();
    EXPECT_EQ(tw.CPX, 0);
    EXPECT_EQ(tw.CPY, 349);
}

}   // namespace
}   // namespace klarven::test
