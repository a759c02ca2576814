// WildCat! codes: colour codes and macros drawn as their names.
#include <string>

#include "bbs/bbs.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// The text window as graphics start-up leaves it: (1, 1) - (639, 349), 8 x 8 cells.
class WildcatTest : public GraphicsTest {};

TEST_F(WildcatTest, ColourCodesSetForegroundAndBackgroundOnly)
{
    // clang-format off
    struct {
        const char* code;
        int color;
        int16_t bkcolor;
    } const cases[] = {
        {"@0F@", 15, 0}, {"@1E@", 14, 1}, {"@9F@", 15, 1}, {"@F0@", 0, 7},
        {"@0f@", 0, 0},  // lower case counts as 0
        {"@AB@", 11, 2},  // background 10, less 8
        {"@##@", 0, 0},   // not digits: both 0
        {"@0G@", 0, 0},   // 16: the device keeps the low four bits
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        tw.CPX = 24;
        tw.BOLD = ON;
        tw.bkcolor = 5;
        draw.color = 9;
        setcolor(13);
        put_command(c.code);
        process_wc_command();
        EXPECT_EQ(getcolor(), c.color);
        EXPECT_EQ(tw.bkcolor, c.bkcolor);
        EXPECT_EQ(tw.BOLD, ON);
        EXPECT_EQ(draw.color, 9);
        EXPECT_EQ(tw.CPX, 24);
    }
    EXPECT_EQ(framebuffer().pixels[1][25], 0);   // nothing drawn
}

TEST_F(WildcatTest, MacrosDrawTheirDisplayTextAndUnknownCodesNothing)
{
    struct {
        const char* code;
        int16_t cells;
    } const cases[] = {
        {"@USER@", 4},    {"@NODE@", 4},      // exact NODE comes before the open pattern
        {"@NODE1@", 8},   {"@ALIASES@", 5},   // open patterns: NODE ###, ALIAS
        {"@EXPDAYS@", 7}, {"@FIRST@", 5},     // last and first entries
        {"@HELLO@", 0},   {"@user@", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        tw.CPX = 0;
        tw.CPY = 0;
        put_command(c.code);
        process_wc_command();
        EXPECT_EQ(tw.CPX, c.cells * 8);
        EXPECT_EQ(tw.CPY, 0);
    }
}

TEST_F(WildcatTest, MacroIsDrawnAsOpaqueCellsInTheCodeColours)
{
    put_command("@1E@");   // Yellow on Blue
    process_wc_command();
    put_command("@USER@");
    process_wc_command();
    EXPECT_EQ(cmd.index, 4);
    EXPECT_STREQ(cmd.command, "USER");

    int yellow = 0;
    for (int y = 1; y <= 8; ++y) {
        for (int x = 1; x <= 32; ++x) {
            const int p = pixel(x, y);
            ASSERT_TRUE(p == 1 || p == 14) << x << "," << y;
            yellow += p == 14;
        }
        EXPECT_EQ(pixel(33, y), 0);
    }
    EXPECT_GT(yellow, 20);
}

TEST_F(WildcatTest, BackgroundAboveFifteenFillsWithItsLowFourBits)
{
    put_command("@Z7@");   // background 35 less 8: 27
    process_wc_command();
    EXPECT_EQ(tw.bkcolor, 27);
    put_command("@BBS@");
    process_wc_command();
    int background = 0;
    for (int y = 1; y <= 8; ++y) {
        for (int x = 1; x <= 8; ++x) {
            const int p = pixel(x, y);
            ASSERT_TRUE(p == (27 & 15) || p == 7) << x << "," << y;
            background += p == (27 & 15);
        }
    }
    EXPECT_GT(background, 20);
}

}   // namespace
}   // namespace klarven::test
