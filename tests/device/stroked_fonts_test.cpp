// Stroked fonts 5 to 10 and the design layout of the stroked fonts: which fonts a graphics
// session offers, the rows and widths their text takes, and the hollow bold face holding a fill.
#include "tests/test_fixture.h"

#include <algorithm>
#include <climits>

namespace klarven::test {
namespace {

class StrokedFonts : public GraphicsTest {
protected:
    // Every stroked font, laid out on its design metrics.
    static void register_design_fonts()
    {
        for (int font = 1; font <= kLastFont; ++font) {
            ASSERT_EQ(registerbgifont(BgiFontId(font), FontLayout::Design), font);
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

// The design layout places each glyph at the advances truncated one by one, while textwidth
// scales their sum once, as the classic device measured a label to centre it.
TEST_F(StrokedFonts, AdvancesTruncatedPerCharacterWidthScaledOnce)
{
    // KLARVEN's own fit carries the fractions of the advances along a line.
    settextstyle(1, 0, 2);
    EXPECT_GT(textwidth("AAAAA"), 5 * textwidth("A"));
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
    setcolor(15);
    // Widths at scale 1 that the classic device gives these glyphs: the face's ink and, by
    // font, a share of its side bearings and a spacing (triplex and gothic to the face's right
    // side, sans-serif half its left bearing and 3 more).
    const struct {
        int font;
        const char* glyph;
        int width;
    } widths[] = {{1, "A", 19}, {1, "e", 16}, {1, "d", 18}, {2, "A", 6},
                  {3, "o", 18}, {3, "e", 17}, {4, "o", 16}, {4, "h", 16},
                  {4, "a", 14}, {5, "A", 20}, {7, "A", 20}, {8, "A", 23}};
    for (const auto& w : widths) {
        settextstyle(w.font, 0, 4);
        EXPECT_EQ(textwidth(w.glyph), w.width) << w.font << " " << w.glyph;
    }
    // The next character's ink starts where the previous one's advance ends.
    cleardevice();
    settextstyle(7, 0, 4);
    outtextxy(50, 100, "I");
    const int one = box_of(15).left;
    cleardevice();
    outtextxy(50, 100, "II");
    setcolor(4);
    outtextxy(50, 100, "I");
    EXPECT_EQ(box_of(15).left - one, textwidth("I"));
}

// The bold face is hollow: a fill started inside a letter stays inside it, horizontal or
// vertical, at any size.
TEST_F(StrokedFonts, BoldLettersHoldTheirFill)
{
    register_design_fonts();
    const struct {
        int direction, size;
        const char* text;
    } cases[] = {{0, 4, "I"}, {0, 1, "l"}, {1, 6, "I"}, {0, 10, "T"}};
    for (const auto& c : cases) {
        cleardevice();
        settextstyle(10, c.direction, c.size);
        setcolor(15);
        outtextxy(200, 60, c.text);
        const Box outline = box_of(15);
        ASSERT_LT(outline.left, outline.right);
        // Inside the letter's left or only stroke, along its centre row: past its outline.
        const int row = (outline.top + outline.bottom) / 2;
        int x = outline.left;
        while (pixel(x, row) == 0) {
            ++x;
        }
        while (pixel(x, row) == 15) {
            ++x;
        }
        ASSERT_EQ(pixel(x, row), 0) << c.text << " " << c.size;
        setfillstyle(1, 4);
        floodfill(x, row, 15);
        const Box fill = box_of(4);
        EXPECT_GE(fill.left, outline.left) << c.text << " " << c.size;
        EXPECT_LE(fill.right, outline.right) << c.text << " " << c.size;
        EXPECT_GE(fill.top, outline.top) << c.text << " " << c.size;
        EXPECT_LE(fill.bottom, outline.bottom) << c.text << " " << c.size;
    }
}

}   // namespace
}   // namespace klarven::test
