// Text runs in the text window: cells, cursor, clipping and the device state put back.
#include <algorithm>
#include <cstring>
#include <string>

#include "bbs/bbs.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

constexpr char kFullBlock = static_cast<char>(219);   // every glyph pixel set

class TextRunTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        setcolor(15);
    }
    static void run(const char* text, int length = -1)
    {
        cmd.reset();
        const int n = length < 0 ? static_cast<int>(std::strlen(text)) : length;
        std::memcpy(cmd.command, text, static_cast<size_t>(n));
        cmd.index = static_cast<int16_t>(n);
        process_txt_command();
    }
    // Pixels of the screen rectangle that are not `background` (the glyph's pixels), or -1
    // when some pixel is neither `background` nor `glyph`.
    static int glyph_pixels(int left, int top, int w, int h, int background, int glyph)
    {
        int count = 0;
        for (int y = top; y < top + h; ++y) {
            for (int x = left; x < left + w; ++x) {
                const int p = pixel(x, y);
                if (p == glyph) {
                    ++count;
                } else if (p != background) {
                    return -1;
                }
            }
        }
        return count;
    }
};

TEST_F(TextRunTest, TwoLettersFillTwoOpaqueCellsAndAdvanceTheCursor)
{
    tw.bkcolor = 1;
    run("AB");
    EXPECT_EQ(tw.CPX, 16);
    EXPECT_EQ(tw.CPY, 0);
    // Cells at window x 0 and 8, i.e. screen x 1 and 9: blue background, white glyph.
    EXPECT_GT(glyph_pixels(1, 1, 8, 8, 1, 15), 0);
    EXPECT_GT(glyph_pixels(9, 1, 8, 8, 1, 15), 0);
    EXPECT_EQ(glyph_pixels(17, 1, 8, 8, 0, 15), 0);   // nothing beyond the second cell
    EXPECT_EQ(pixel(0, 1), 0);                        // nothing left of the window
}

TEST_F(TextRunTest, PutsBackViewportFillAndTextStyleButLeavesLeftTopJustification)
{
    setviewport(10, 20, 300, 200, 0);
    setfillstyle(5, 3);
    settextjustify(1, 0);
    draw.text_font = 2;
    draw.text_direction = 1;
    draw.text_size = 4;
    DeviceSettings want = device_settings();
    want.text = {2, 1, 4, 0, 2};
    run("X");
    EXPECT_EQ(device_settings(), want);
}

TEST_F(TextRunTest, UserFillPatternSurvivesARun)
{
    const char rows[8] = {0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A, 0x55, 0x2A};
    setfillpattern(rows, 3);
    DeviceSettings want = device_settings();
    ASSERT_EQ(want.fill.pattern, USER_FILL);
    want.text.charsize = draw.text_size;   // the text style is the record's
    run("X");
    EXPECT_EQ(device_settings(), want);
}

TEST_F(TextRunTest, CarriageReturnAndLineFeedMoveTheCursorOnly)
{
    tw.CPX = 24;
    run("\r");
    EXPECT_EQ(tw.CPX, 0);
    EXPECT_EQ(tw.CPY, 0);
    run("\n");
    EXPECT_EQ(tw.CPX, 0);
    EXPECT_EQ(tw.CPY, 8);
    EXPECT_EQ(glyph_pixels(0, 0, 640, 350, 0, 15), 0);
}

TEST_F(TextRunTest, NulFormFeedAndEofMarkTakeNoCellButTabDoes)
{
    tw.bkcolor = 2;
    run("A\0\f\x1a\tB", 6);
    EXPECT_EQ(tw.CPX, 24);       // A, tab, B
    EXPECT_EQ(pixel(9, 1), 2);   // the tab's cell is painted
    EXPECT_EQ(pixel(25, 1), 0);
}

TEST_F(TextRunTest, LongRunIsClippedAtTheWindowEdgeWithoutWrapping)
{
    tw.TX2 = 100;
    tw.TY2 = 40;
    tw.bkcolor = 4;
    run(std::string(100, 'W').c_str());
    EXPECT_EQ(tw.CPX, 800);
    EXPECT_EQ(tw.CPY, 0);
    EXPECT_EQ(pixel(100, 1), 4);
    for (int y = 0; y < 20; ++y) {
        ASSERT_EQ(pixel(101, y), 0) << y;
    }
    EXPECT_EQ(glyph_pixels(1, 9, 100, 8, 0, 15), 0);   // no second row
}

TEST_F(TextRunTest, WindowBeyondTheScreenIsClampedAndStoredBack)
{
    tw.TX2 = 700;
    tw.TY2 = 400;
    run("A");
    EXPECT_EQ(tw.TX2, 639);
    EXPECT_EQ(tw.TY2, 349);
}

TEST_F(TextRunTest, CellSizeCodesScaleTheGlyphAndUnknownCodesKeepTheLastScale)
{
    // Size 4: 16 x 14 cells, and the full block fills all of it.
    tw.TEXT_SIZE = 4;
    tw.TEXT_X = 16;
    tw.TEXT_Y = 14;
    run(&kFullBlock, 1);
    EXPECT_EQ(glyph_pixels(1, 1, 16, 14, 0, 15), 16 * 14);

    // An unknown code makes no scale call: the glyph is still 16 x 14 in an 8 x 8 cell.
    tw.TEXT_SIZE = 7;
    tw.TEXT_X = 8;
    tw.TEXT_Y = 8;
    tw.CPX = 0;
    tw.CPY = 100;
    setcolor(14);
    run(&kFullBlock, 1);
    EXPECT_EQ(glyph_pixels(1, 101, 16, 14, 0, 14), 16 * 14);
    EXPECT_EQ(tw.CPX, 8);

    // Size 1: 7 x 8.
    tw.TEXT_SIZE = 1;
    tw.TEXT_X = 7;
    tw.CPX = 0;
    tw.CPY = 200;
    run(&kFullBlock, 1);
    EXPECT_EQ(glyph_pixels(1, 201, 7, 8, 0, 14), 7 * 8);
    EXPECT_EQ(pixel(8, 201), 0);
}

// The browser draws a run as its characters come in, a piece per frame: the pieces must leave
// what the whole run leaves, picture, cursor and graphics position, in both profiles.
TEST_F(TextRunTest, ARunDrawnInPiecesEqualsTheWholeRun)
{
    const std::string text =
        "Line one\r\nA second, longer line past the window's edge\rX\n\x1a\x0c!";
    for (const Profile profile : {Profile::Default, Profile::Extended}) {
        Framebuffer whole{};
        int16_t cursor[2] = {};
        int position[2] = {};
        for (const bool pieces : {false, true}) {
            SCOPED_TRACE(pieces ? "in pieces" : "whole");
            closegraph();
            reset_all_state();
            opt.profile = profile;
            open_headless_graphics();
            tw.TX1 = 40;
            tw.TY1 = 30;
            tw.TX2 = 200;
            tw.TY2 = 90;
            tw.bkcolor = 1;
            setcolor(14);
            moveto(300, 200);
            cmd.reset();
            std::memcpy(cmd.command, text.data(), text.size());
            cmd.index = static_cast<int16_t>(text.size());
            if (pieces) {
                for (int from = 0, n = 1; from < text_run_length(); from += n, ++n) {
                    process_txt_range(from, std::min(from + n, text_run_length()));
                }
                EXPECT_EQ(std::memcmp(whole.pixels, framebuffer().pixels, sizeof whole.pixels), 0);
                EXPECT_EQ(tw.CPX, cursor[0]);
                EXPECT_EQ(tw.CPY, cursor[1]);
                EXPECT_EQ(getx(), position[0]);
                EXPECT_EQ(gety(), position[1]);
            } else {
                process_txt_command();
                whole = framebuffer();
                cursor[0] = tw.CPX;
                cursor[1] = tw.CPY;
                position[0] = getx();
                position[1] = gety();
            }
        }
    }
}

}   // namespace
}   // namespace klarven::test
