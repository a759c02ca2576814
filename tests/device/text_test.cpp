// Text on the graphics device: the heights of every font and size, bitmap cells, scale and
// direction, justification, where outtext leaves the position, stroked letters, console cells.
#include <string>
#include <vector>

#include "device/overlay.h"
#include "tests/device/device_test.h"

namespace klarven::test {
namespace {

TEST_F(DeviceTest, TextHeightsOfEveryFontAndSize)
{
    // clang-format off
    const int heights[5][10] = {
        {8, 16, 24, 32, 40, 48, 56, 64, 72, 80},
        {18, 20, 23, 31, 41, 51, 62, 77, 93, 124},
        {5, 6, 6, 9, 12, 15, 18, 22, 27, 36},
        {19, 21, 24, 32, 42, 53, 64, 80, 96, 128},
        {19, 21, 24, 32, 42, 53, 64, 80, 96, 128},
    };
    // clang-format on
    for (int font = 0; font <= 4; ++font) {
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, 0, size);
            EXPECT_EQ(textheight("Hg"), heights[font][size - 1]) << font << " " << size;
        }
    }
    // Size 0 scales by the user factors.
    setusercharsize(16, 8, 14, 8);
    settextstyle(0, 0, 0);
    EXPECT_EQ(textheight("x"), 14);
    EXPECT_EQ(textwidth("xy"), 32);
    settextstyle(3, 0, 0);
    EXPECT_EQ(textheight("x"), 56);
}

TEST_F(DeviceTest, BitmapTextCellsAndScale)
{
    settextstyle(0, 0, 2);
    outtextxy(10, 20, "\xDB\xDB");   // full blocks: each cell 16 x 16
    Pixels expected;
    for (int y = 20; y < 36; ++y) {
        for (int x = 10; x < 42; ++x) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(lit(), expected);
    // User scale 7/8 x 14/8: a 7 x 14 cell.
    cleardevice();
    setusercharsize(7, 8, 14, 8);
    settextstyle(0, 0, 0);
    outtextxy(0, 0, "\xDB");
    expected.clear();
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 7; ++x) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(lit(), expected);
}

TEST_F(DeviceTest, BitmapTextVertical)
{
    settextstyle(0, 1, 1);
    outtextxy(100, 50, "\xDF\xDB");   // upper half block, then a full block
    // Columns 92..99, rows 50..65; the first character at the bottom, its top row at the left.
    Pixels expected;
    for (int y = 50; y < 66; ++y) {
        for (int x = 92; x < 100; ++x) {
            if (y < 58 || x < 96) {
                expected.insert({x, y});
            }
        }
    }
    EXPECT_EQ(lit(), expected);
}

// A few bitmap glyphs as the classic screens show them: stems at the cell's left edge, most
// glyphs seven columns wide, the lowercase descenders in the eighth row.
TEST_F(DeviceTest, BitmapGlyphRows)
{
    const struct {
        char ch;
        const char* rows[8];
    } cases[] = {
        {'a',
         {"........", "........", ".#####..", ".....##.", ".######.", "##...##.", ".######.",
          "........"}},
        {'f',
         {"...####.", "..##....", ".#####..", "..##....", "..##....", "..##....", "..##....",
          "........"}},
        {'S',
         {".####...", "##..##..", ".##.....", "..##....", "...##...", "##..##..", ".####...",
          "........"}},
        {'K',
         {"##...##.", "##..##..", "##.##...", "####....", "##.##...", "##..##..", "##...##.",
          "........"}},
        {'4',
         {"...###..", "..####..", ".##.##..", "##..##..", "#######.", "....##..", "...####.",
          "........"}},
        {'j',
         {"...##...", "........", "..###...", "...##...", "...##...", "...##...", "...##...",
          "####...."}},
    };
    settextstyle(0, 0, 1);
    for (const auto& c : cases) {
        cleardevice();
        const char text[2] = {c.ch, '\0'};
        outtextxy(8, 16, text);
        size_t ink = 0;
        for (int y = 0; y < 8; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) {
                row += pixel(8 + x, 16 + y) != 0 ? '#' : '.';
            }
            EXPECT_EQ(row, c.rows[y]) << c.ch << " row " << y;
            ink += size_t(std::count(row.begin(), row.end(), '#'));
        }
        EXPECT_EQ(lit().size(), ink) << c.ch << ": ink outside its cell";
    }
}

// Each justification draws the same picture as left/top at the offset it stands for.
TEST_F(DeviceTest, JustificationOffsets)
{
    const struct {
        int font, size, horiz, vert;
    } cases[] = {{0, 1, 1, 1}, {0, 2, 2, 0}, {0, 1, 0, 0},
                 {3, 1, 1, 2}, {1, 2, 2, 1}, {4, 4, 1, 0}};
    for (const auto& c : cases) {
        settextstyle(c.font, 0, c.size);
        const int w = textwidth("AbC"), h = textheight("AbC");
        cleardevice();
        settextjustify(c.horiz, c.vert);
        outtextxy(300, 150, "AbC");
        const std::vector<uint8_t> justified = snapshot();
        cleardevice();
        settextjustify(0, 2);
        const int dx = c.horiz == 1 ? w / 2 : (c.horiz == 2 ? w : 0);
        const int dy = c.vert == 1 ? h / 2 : (c.vert == 0 ? h : 0);
        outtextxy(300 - dx, 150 - dy, "AbC");
        EXPECT_EQ(justified, snapshot()) << c.font << " " << c.horiz << " " << c.vert;
        EXPECT_FALSE(lit().empty());
    }
}

TEST_F(DeviceTest, OuttextAdvancesOnlyLeftHorizontal)
{
    moveto(10, 10);
    outtext("abc");
    EXPECT_EQ(getx(), 34);
    settextjustify(1, 2);
    outtext("abc");
    EXPECT_EQ(getx(), 34);
    settextjustify(0, 2);
    settextstyle(0, 1, 1);
    outtext("abc");
    EXPECT_EQ(getx(), 34);
}

TEST_F(DeviceTest, StrokedCapitalPlacement)
{
    // Where the classic device put a capital's top and baseline below the reference point,
    // font by font and size by size (sans-serif at sizes 1 and 2: 7, then 19 and 21).
    const struct {
        int font, size, top, base;
    } cases[] = {{3, 1, 7, 19},    {3, 2, 7, 21}, {3, 4, 11, 32}, {4, 1, 7, 19},  {4, 7, 22, 64},
                 {4, 10, 44, 128}, {1, 1, 6, 18}, {1, 2, 6, -1},  {1, 5, 13, 41}, {2, 2, 2, 6},
                 {2, 3, 2, 6},     {2, 4, 3, 9},  {2, 5, 4, 12}};
    for (const auto& c : cases) {
        cleardevice();
        settextstyle(c.font, 0, c.size);
        outtextxy(100, 100, "H");
        int top = INT_MAX, bottom = INT_MIN;
        for (const auto& [x, y] : lit()) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        EXPECT_EQ(top - 100, c.top) << c.font << " " << c.size;
        if (c.base >= 0) {
            EXPECT_EQ(bottom - 100, c.base) << c.font << " " << c.size;
        }
    }
}

TEST_F(DeviceTest, SmallFontLinesAreAsWideAsTheClassicOnes)
{
    // Ink widths of whole lines in the small font. The face is much wider for its height than
    // a plain simplex face scaled to the capital height. The last three are the widths of three
    // captions of real art as the classic device drew them, with the letters between the first
    // and the last sorted: a line's ink width depends only on its first and last letters and
    // the advances of those between. The first is a line of our own, as long as a full caption,
    // measured with this device once it matched those three.
    const struct {
        int size;
        const char* text;
        int width;
    } cases[] = {
        {4, "A plain line of small text, written for this test, as long as a whole caption row.",
         456},
        {4, "T     (1578GHIaadeehiiiiknorrrrst)", 194},
        {5, "a  -Uaeefiikorrsttyt", 145},
        {5, "H 'eghiiinoprrsst,", 128},
    };
    for (const auto& c : cases) {
        cleardevice();
        settextstyle(2, 0, c.size);
        outtextxy(0, 100, c.text);
        int left = INT_MAX, right = INT_MIN;
        for (const auto& [x, y] : lit()) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const int width = right - left + 1;
        EXPECT_NEAR(width, c.width, c.width / 20) << c.text;   // glyphs differ a little
    }
}

TEST_F(DeviceTest, ConsoleCellIgnoresTheViewport)
{
    setviewport(300, 300, 310, 310, 1);
    draw_console_cell(1, 2, 0xDB, 14, 1);
    draw_console_cell(79, 24, ' ', 3, 4);
    draw_console_cell(80, 0, 0xDB, 14, 1);   // off the screen: ignored
    EXPECT_EQ(pixel(8, 28), 14);
    EXPECT_EQ(pixel(15, 41), 14);
    EXPECT_EQ(pixel(639, 349), 4);
    EXPECT_EQ(pixel(7, 28), 0);
}

}   // namespace
}   // namespace klarven::test
