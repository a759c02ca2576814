// The stroked fonts: which a graphics session offers, the rows and widths their text takes, and
// the letters that hold a fill started inside them.
#include "tests/test_fixture.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace klarven::test {
namespace {

class StrokedFonts : public GraphicsTest {
protected:
    // Every stroked font, laid out on its design metrics.
    static void register_design_fonts()
    {
        for (int font = 1; font <= kLastFont; ++font) {
            ASSERT_EQ(registerbgifont(BgiFontId(font)), font);
        }
    }
    struct Box {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    };
    // The box around every pixel of colour `color`.
    static Box box_of(int color)
    {
        Box b;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (pixel(x, y) == color) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
            }
        }
        return b;
    }
};

TEST_F(StrokedFonts, FontsFiveToTenOnlyOnceRegistered)
{
    settextstyle(3, 0, 2);
    for (int font = 5; font <= kLastFont; ++font) {
        settextstyle(font, 0, 1);
        EXPECT_EQ(graphresult(), grInvalidFontNum) << font;
    }
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, 3);
    EXPECT_EQ(ts.charsize, 2);
    EXPECT_EQ(registerbgifont(BgiFontId(kLastFont + 1)), grInvalidFontNum);

    // Registered before the device opens, as graphics start-up does; gone with closegraph.
    closegraph();
    EXPECT_EQ(registerbgifont(BgiFontId::TriplexScript), 7);
    EXPECT_EQ(registerfarbgifont(BgiFontId::Bold), 10);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    for (int font : {7, 10}) {
        settextstyle(font, 0, 1);
        EXPECT_EQ(graphresult(), grOk) << font;
    }
    settextstyle(5, 0, 1);
    EXPECT_EQ(graphresult(), grInvalidFontNum);
    closegraph();
    open_headless_graphics();
    settextstyle(7, 0, 1);
    EXPECT_EQ(graphresult(), grInvalidFontNum);
}

TEST_F(StrokedFonts, TextHeightOfFontsFiveToTen)
{
    register_design_fonts();
    // clang-format off
    const int heights[6][10] = {
        {22, 24, 27, 37, 49, 61, 74, 92, 111, 148},    // 5 script
        {21, 23, 26, 35, 46, 58, 70, 87, 105, 140},    // 6 simplex
        {18, 20, 23, 31, 41, 51, 62, 77, 93, 124},     // 7 triplex script
        {21, 23, 26, 35, 46, 58, 70, 87, 105, 140},    // 8 complex
        {33, 36, 41, 55, 73, 91, 110, 137, 165, 220},  // 9 european
        {36, 40, 45, 60, 80, 100, 120, 150, 180, 240}, // 10 bold
    };
    // clang-format on
    for (int font = 5; font <= kLastFont; ++font) {
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, 0, size);
            EXPECT_EQ(textheight("Hg"), heights[font - 5][size - 1]) << font << " " << size;
        }
    }
}

// Left/top text hangs below its reference point: the baseline textheight rows down, a capital
// trunc(capital height x scale) rows above it, and a descender below it as deep as the font's.
TEST_F(StrokedFonts, CapitalAndDescenderRows)
{
    register_design_fonts();
    // clang-format off
    const struct {
        int font, size;
        const char* text;
        int top, bottom;   // rows below the reference point
    } cases[] = {
        {7, 1, "H", 6, 18},     {8, 1, "H", 9, 21},     {9, 1, "H", 8, 33},
        {5, 4, "H", 16, 37},    {6, 2, "H", 9, 23},     {1, 10, "H", 40, 124},
        {3, 3, "H", 9, 24},     {4, 10, "H", 44, 128},  {2, 4, "H", 3, 9},
        {7, 10, "g", -1, 152},  {5, 4, "g", -1, 49},    {1, 5, "g", -1, 50},
    };
    // clang-format on
    for (const auto& c : cases) {
        cleardevice();
        settextstyle(c.font, 0, c.size);
        outtextxy(100, 100, c.text);
        const Box b = box_of(15);
        if (c.top >= 0) {
            EXPECT_EQ(b.top - 100, c.top) << c.font << " " << c.size;
        }
        EXPECT_EQ(b.bottom - 100, c.bottom) << c.font << " " << c.size << " " << c.text;
    }
}

// Each glyph stands where the advances before it, each truncated on its own, put it, while
// textwidth scales their sum once, as the classic device measured a label to centre it.
TEST_F(StrokedFonts, AdvancesTruncatedPerCharacterWidthScaledOnce)
{
    register_design_fonts();
    // A triplex I is 10 units wide: 6 pixels at size 2 (2/3), five of them trunc(50 x 2/3).
    settextstyle(1, 0, 2);
    EXPECT_EQ(textwidth("I"), 6);
    EXPECT_EQ(textwidth("IIIII"), 33);
    outtextxy(50, 100, "IIIII");
    const int first = box_of(15).left;
    setcolor(4);
    outtextxy(50, 100, "IIII");
    EXPECT_EQ(box_of(15).left - first, 4 * 6);
}

// The advances measured on the screenshots, through a line of our own with the characters whose
// advances were hardest to get right (t, the digits, the comma): its width and the column its
// ink ends in, for every stroked font at sizes 1, 2 and 4.
TEST_F(StrokedFonts, AdvancesOfALineInEveryFontAndSize)
{
    register_design_fonts();
    const char* line = "A tidy line, 2468.";
    const int sizes[] = {1, 2, 4};
    // clang-format off
    const struct {
        int width, ink_right;
    } expected[kLastFont][3] = {
        {{177, 167}, {196, 186}, {295, 289}},    // triplex
        {{61, 51},   {68, 64},   {102, 99}},    // small
        {{166, 154}, {184, 173}, {277, 271}},    // sans-serif
        {{148, 137}, {165, 156}, {248, 244}},    // gothic
        {{160, 149}, {178, 167}, {268, 260}},    // script
        {{128, 120}, {142, 133}, {214, 212}},    // simplex
        {{166, 157}, {185, 178}, {278, 276}},    // triplex script
        {{183, 170}, {203, 195}, {305, 299}},    // complex
        {{256, 247}, {285, 276}, {428, 424}},    // european
        {{255, 244}, {284, 276}, {426, 419}},    // bold
    };
    // clang-format on
    for (int font = 1; font <= kLastFont; ++font) {
        for (int k = 0; k < 3; ++k) {
            cleardevice();
            settextstyle(font, 0, sizes[k]);
            outtextxy(10, 100, line);
            const auto& e = expected[font - 1][k];
            EXPECT_EQ(textwidth(line), e.width) << font << " " << sizes[k];
            EXPECT_EQ(box_of(15).right - 10, e.ink_right) << font << " " << sizes[k];
        }
    }
}

// Every glyph moves the pen on: a letter the next one is drawn over is a fault of the font's
// data (the triplex J once advanced by -2).
TEST_F(StrokedFonts, EveryGlyphAdvances)
{
    register_design_fonts();
    for (int font = 1; font <= kLastFont; ++font) {
        settextstyle(font, 0, 4);
        for (int c = '!'; c <= '~'; ++c) {
            const char one[2] = {char(c), '\0'};
            EXPECT_GT(textwidth(one), 0) << font << " " << one;
        }
    }
}

// A fill started inside a letter stays inside it: in the bold face's outlines (in its stroke,
// horizontal or vertical, at any size) and in the counters of the script and triplex script
// letters, which artists fill too.
TEST_F(StrokedFonts, LettersHoldTheirFill)
{
    register_design_fonts();
    const struct {
        int font, direction, size;
        const char* text;
    } cases[] = {
        {10, 0, 4, "I"}, {10, 0, 1, "l"}, {10, 1, 6, "I"}, {10, 0, 10, "T"}, {10, 0, 1, "o"},
        {10, 0, 4, "a"}, {10, 0, 2, "e"}, {10, 0, 6, "B"}, {10, 0, 3, "R"},  {10, 0, 5, "g"},
        {7, 0, 1, "o"},  {7, 0, 4, "e"},  {7, 0, 2, "a"},  {7, 0, 6, "D"},   {7, 0, 10, "O"},
        {5, 0, 4, "o"},  {5, 0, 2, "a"},  {5, 0, 6, "e"},  {5, 0, 1, "O"},   {5, 0, 10, "a"},
    };
    for (const auto& c : cases) {
        cleardevice();
        settextstyle(c.font, c.direction, c.size);
        setcolor(15);
        outtextxy(200, 60, c.text);
        const Box outline = box_of(15);
        ASSERT_LT(outline.left, outline.right);
        // Along the letter's middle row from the left: past the background and the first
        // strokes, the first pixel that is not a stroke is inside the letter (in the stroke of
        // an outlined letter, in the counter of a letter drawn in lines).
        const int row = (outline.top + outline.bottom) / 2;
        int x = outline.left;
        while (pixel(x, row) == 0) {
            ++x;
        }
        while (pixel(x, row) == 15) {
            ++x;
        }
        ASSERT_EQ(pixel(x, row), 0) << c.font << " " << c.text << " " << c.size;
        setfillstyle(1, 4);
        floodfill(x, row, 15);
        const Box fill = box_of(4);
        EXPECT_GE(fill.left, outline.left) << c.font << " " << c.text << " " << c.size;
        EXPECT_LE(fill.right, outline.right) << c.font << " " << c.text << " " << c.size;
        EXPECT_GE(fill.top, outline.top) << c.font << " " << c.text << " " << c.size;
        EXPECT_LE(fill.bottom, outline.bottom) << c.font << " " << c.text << " " << c.size;
    }
}

// Fills seeded inside a bold letter with no counter reach all of its inside: once the outside
// is filled too, none of the background is left within the letter. Outlines whose sides pinch
// together at a size cut the letter into pockets that a fill stops short of; a fill in colour 0
// spreads only one way from each run, so it needs the pockets joined more widely still. Seeds
// are given from the pen along the text and up from the baseline.
TEST_F(StrokedFonts, BoldLettersFillWhole)
{
    register_design_fonts();
    struct Seed {
        int u, v;
    };
    const struct {
        int size, fill;
        const char* text;
        std::vector<Seed> seeds;
    } cases[] = {
        {1, 0, "s", {{8, 16}, {1, 4}}},
        {1, 0, "s", {{8, 15}, {9, 6}, {2, 3}}},
        {2, 4, "s", {{9, 1}}},
        {3, 14, "s", {{8, 20}}},
        {3, 14, "\xa1", {{2, 10}, {6, 30}}},   // the accented i: its stem and its accent
    };
    for (const auto& c : cases) {
        setfillstyle(1, 1);
        bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
        settextstyle(10, 0, c.size);
        setcolor(15);
        outtextxy(200, 60, c.text);
        const int baseline = 60 + textheight(c.text);
        setfillstyle(1, c.fill);
        for (const Seed& s : c.seeds) {
            ASSERT_NE(pixel(200 + s.u, baseline - s.v), 15) << c.text << " " << c.size;
            floodfill(200 + s.u, baseline - s.v, 15);
        }
        setfillstyle(1, 2);
        floodfill(0, 0, 15);
        const Box left = box_of(1);
        EXPECT_GT(left.left, left.right)
            << c.text << " " << c.size << ": background left inside at " << left.left << ","
            << left.top;
    }
}

}   // namespace
}   // namespace klarven::test
