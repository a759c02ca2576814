// The extended profile: its own commands, and the known commands it draws the classic
// terminal's way, as small screens run through the reader and the renderers with the pixels
// they must leave. Every case also runs without /x where the two profiles differ.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "render/render.h"
#include "stream/reader.h"
#include "tests/support/temp_folder.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// A command's letters followed by its 2-digit fields.
std::string rip(const std::string& letters, std::initializer_list<int> fields)
{
    std::string text = "|" + letters;
    for (int f : fields) {
        text += mn(f);
    }
    return text;
}

// A whole-screen bar in colour 4 to draw erasures on.
const std::string kRedScreen = rip("S", {1, 4}) + rip("B", {0, 0, 639, 349});

struct Spot {
    int x, y, colour;
};

class ExtendedTest : public GraphicsTest {
protected:
    static int lit()
    {
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                n += pixel(x, y) != 0;
            }
        }
        return n;
    }
    static void expect_spots(const std::vector<Spot>& spots)
    {
        for (const Spot& s : spots) {
            EXPECT_EQ(pixel(s.x, s.y), s.colour) << "at " << s.x << ", " << s.y;
        }
    }
};

// Each row: a screen, the pixels it must leave with /x and the count of pixels that are not
// colour 0 (-1: not counted), then the same without /x.
TEST_F(ExtendedTest, CommandsDrawTheirPixels)
{
    struct Case {
        const char* name;
        std::string screen;
        std::vector<Spot> spots;
        int lit;
        std::vector<Spot> standard_spots;
        int standard_lit;
    };
    const std::string white = rip("c", {15});
    // clang-format off
    const Case cases[] = {
        {"polyline: two segments, no closing one",
         white + rip("l", {3, 10, 10, 30, 10, 30, 20}),
         {{10, 10, 15}, {30, 10, 15}, {30, 20, 15}, {20, 15, 0}}, 21 + 10,
         {}, 0},
        {"polyline of one point draws nothing", white + rip("l", {1, 10, 10}), {}, 0, {}, 0},
        {"polyline of 300 points, longer than the default command limit",
         white + [] {
             std::string t = "|l" + mn(300);
             for (int k = 0; k < 300; ++k) {
                 t += mn(k * 2) + mn(100);
             }
             return t;
         }(),
         {{0, 100, 15}, {598, 100, 15}, {599, 100, 0}}, 599, {}, -1},
        {"oval arc, a quarter", white + rip("V", {100, 100, 0, 90, 20, 10}),
         {{120, 100, 15}, {100, 90, 15}, {80, 100, 0}, {100, 110, 0}}, -1, {}, 0},
        {"oval arc with equal angles draws nothing",
         white + rip("V", {100, 100, 45, 45, 20, 10}), {}, 0, {}, 0},
        {"oval with equal angles draws nothing with /x, a whole ellipse without",
         white + rip("O", {100, 100, 90, 90, 20, 10}), {}, 0,
         {{120, 100, 15}, {80, 100, 15}, {100, 110, 15}}, -1},
        {"arc with equal angles likewise", white + rip("A", {100, 100, 0, 0, 20}), {}, 0,
         {{120, 100, 15}, {80, 100, 15}}, -1},
        {"erase view: the viewport cleared, the rest kept",
         kRedScreen + rip("v", {100, 100, 199, 149}) + "|E",
         {{100, 100, 0}, {199, 149, 0}, {99, 100, 4}, {200, 149, 4}, {150, 150, 4}},
         640 * 350 - 100 * 50,
         {{100, 100, 4}, {199, 149, 4}}, 640 * 350},
        {"erase window: the text window in screen coordinates, whatever the viewport",
         kRedScreen + "|w0202050400" + rip("v", {300, 300, 400, 340}) + "|e",
         {{16, 16, 0}, {40, 32, 0}, {15, 16, 4}, {41, 20, 4}, {20, 33, 4}},
         640 * 350 - 25 * 17, {{16, 16, 4}}, 640 * 350},
        {"erase window of a switched-off window changes nothing",
         kRedScreen + "|w0000000000|e", {{0, 0, 4}}, 640 * 350, {}, 640 * 350},
        {"copy region: whole bytes of columns, source kept",
         white + rip("X", {7, 10}) + rip("X", {14, 10}) + rip("X", {40, 10}) +
             rip("X", {41, 10}) + "|1G" + mn(14) + mn(10) + mn(38) + mn(10) + mn(0) + mn(20),
         {{14, 10, 15}, {14, 20, 15}, {40, 20, 15}, {7, 20, 0}, {41, 20, 0}}, 6,
         {{14, 20, 0}}, 4},
        {"copy region onto its own rows copies nothing",
         white + rip("X", {14, 10}) + "|1G" + mn(8) + mn(10) + mn(16) + mn(10) + mn(0) + mn(10),
         {{14, 10, 15}}, 1, {}, 1},
        {"copy region reaching off the screen copies nothing",
         white + rip("X", {14, 10}) + "|1G" + mn(8) + mn(0) + mn(16) + mn(10) + mn(0) +
             mn(345),
         {{14, 10, 15}}, 1, {}, 1},
        {"the viewport clips",
         white + rip("v", {10, 10, 20, 20}) + rip("L", {0, 5, 30, 5}),
         {{10, 15, 15}, {20, 15, 15}, {21, 15, 0}}, 11,
         {{21, 15, 15}, {40, 15, 15}}, 31},
        {"the graphics position survives a text run",
         white + rip("m", {100, 100}) + "\r\n|T\xdb",
         {{100, 100, 15}, {107, 107, 15}, {3, 3, 0}}, 64,
         {{100, 100, 0}, {0, 0, 15}, {7, 7, 15}}, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_screen(c.screen, Profile::Extended);
        expect_spots(c.spots);
        if (c.lit >= 0) {
            EXPECT_EQ(lit(), c.lit);
        }
        closegraph();
        draw_screen(c.screen, Profile::Default);
        {
            SCOPED_TRACE("without /x");
            expect_spots(c.standard_spots);
            if (c.standard_lit >= 0) {
                EXPECT_EQ(lit(), c.standard_lit);
            }
        }
        closegraph();
    }
}

// Region text: lines one text height apart from the block's top-left corner, horizontal
// whatever the direction, the last that fits kept, the spaces of a justified line widened to
// end at the block's right edge; nothing outside a block.
TEST_F(ExtendedTest, RegionTextLinesAndJustification)
{
    draw_screen(rip("c", {15}) + "|Y00010100" + "|1t0XX" + rip("1T", {10, 10, 100, 33, 0}) +
                    "|1t0AB|1t1C D|1t0EF|1E|1t0GH",
                Profile::Extended);
    std::vector<uint8_t> drawn(&framebuffer().pixels[0][0],
                               &framebuffer().pixels[0][0] + kScreenWidth * kScreenHeight);
    textsettingstype text{};
    gettextsettings(&text);
    EXPECT_EQ(text.direction, 1) << "the text style is put back";
    cleardevice();
    settextstyle(0, 0, 1);
    setcolor(15);
    settextjustify(0, 2);
    outtextxy(10, 10, "AB");
    outtextxy(10, 18, "C");
    outtextxy(100 - 8, 18, "D");
    // "EF" would end at row 33 of a block ending at 33: it fits; a fourth line would not.
    outtextxy(10, 26, "EF");
    const std::vector<uint8_t> expected(&framebuffer().pixels[0][0],
                                        &framebuffer().pixels[0][0] + kScreenWidth * kScreenHeight);
    EXPECT_TRUE(drawn == expected);
}

// RIP_LOAD_ICON keeps the icon on the clipboard only when its clipboard field is 1 under /x;
// without /x it always does.
TEST_F(ExtendedTest, LoadIconHonoursItsClipboardField)
{
    const support::TempFolder folder;
    const std::string dir = folder.path().string();
    const std::string path = dir + "/EXTICON.ICN";
    // A 2 x 1 block of colour 15: header, four plane rows of one byte, two spare bytes.
    const uint8_t icon[] = {1, 0, 0, 0, 0xC0, 0xC0, 0xC0, 0xC0, 0, 0};
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(icon, 1, sizeof icon, f);
    std::fclose(f);
    set_icon_directory(dir.c_str());

    const std::string capture = "|1C" + mn(0) + mn(0) + mn(9) + mn(9) + "0";
    struct Case {
        Profile profile;
        char clipboard_field;
        bool icon_kept;
    };
    for (const Case c : {Case{Profile::Extended, '0', false}, Case{Profile::Extended, '1', true},
                         Case{Profile::Default, '0', true}}) {
        SCOPED_TRACE(std::string(c.profile == Profile::Extended ? "/x" : "default") +
                     " clipboard " + c.clipboard_field);
        clipboard.reset();
        draw_screen(capture + "|1I" + mn(50) + mn(50) + mn(0) + c.clipboard_field + "00EXTICON",
                    c.profile);
        EXPECT_EQ(pixel(50, 50), 15) << "the icon is drawn either way";
        EXPECT_EQ(clipboard.image.size(), c.icon_kept ? sizeof icon : imagesize(0, 0, 9, 9));
        closegraph();
    }
    set_icon_directory("");
    std::remove(path.c_str());
}

// RIP_WRITE_ICON would write the clipboard into a file the screen names: a viewer writes none,
// neither in the icon directory nor in the current one.
TEST_F(ExtendedTest, WriteIconWritesNoFile)
{
    const support::TempFolder folder;
    const std::string dir = folder.path().string();
    set_icon_directory(dir.c_str());
    draw_screen("|1C" + mn(0) + mn(0) + mn(9) + mn(9) + "0|1W0EXTWRITE.ICN", Profile::Extended);
    EXPECT_FALSE(clipboard.image.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/EXTWRITE.ICN"));
    EXPECT_FALSE(std::filesystem::exists("EXTWRITE.ICN"));
    set_icon_directory("");
}

// The button style of a screen: `flags` 4 digits, the rest 2.
std::string style(int flags, int size, int orient = 2, int flags2 = 0)
{
    return "|1B" + mn(0) + mn(0) + mn(orient) + mn(flags, 4) + mn(size) + mn(15) + mn(1) + mn(14) +
           mn(8) + mn(7) + mn(0) + mn(flags2) + mn(12) + mn(13) + "00000000";
}

std::string button(int x0, int y0, int x1, int y1, const std::string& text, int hotkey = 0)
{
    return "|1U" + mn(x0) + mn(y0) + mn(x1) + mn(y1) + mn(hotkey) + "00" + text;
}

// Button geometry under /x, on the figures of real screens: surfaces without their right and
// bottom edges, the bevel band just outside, the chisel inset by height, sunken and recessed
// borders, and buttons of no known type not drawn at all. Bright 14, dark 8, corner 13,
// surface 7.
TEST_F(ExtendedTest, ButtonGeometry)
{
    struct Case {
        const char* name;
        std::string screen;
        std::vector<Spot> spots;
    };
    const int plain = 256;
    // clang-format off
    const Case cases[] = {
        {"plain surface, right and bottom edges excluded",
         style(plain, 0) + button(10, 8, 630, 280, "<><>"),
         {{10, 8, 7}, {629, 279, 7}, {630, 100, 0}, {100, 280, 0}}},
        {"chisel of a 272-pixel button: inset 11, 8",
         style(plain | 8, 0) + button(10, 8, 630, 280, "<><>"),
         {{21, 100, 8}, {617, 100, 8}, {100, 16, 8}, {100, 270, 8},
          {22, 100, 14}, {618, 100, 14}, {100, 17, 14}, {100, 271, 14}, {20, 100, 7}}},
        {"chisel of a 24-pixel button: inset 3, 2",
         style(plain | 8, 0) + button(50, 80, 80, 104, "<><>"),
         {{53, 90, 8}, {65, 82, 8}, {54, 90, 14}, {65, 83, 14}, {52, 90, 7}}},
        {"bevel of size 3 just outside the surface",
         style(plain | 512, 3) + button(40, 88, 70, 112, "<><>"),
         {{50, 85, 14}, {50, 87, 14}, {37, 100, 14}, {70, 100, 8}, {72, 100, 8},
          {50, 112, 8}, {50, 114, 8}, {69, 111, 7}, {37, 85, 13}, {72, 114, 13},
          {73, 100, 0}, {50, 115, 0}}},
        {"sunken", style(plain | 32768, 0) + button(10, 10, 50, 30, "<><>"),
         {{30, 10, 8}, {10, 20, 8}, {49, 20, 14}, {30, 29, 14}, {10, 10, 13}, {49, 29, 13},
          {30, 20, 7}}},
        {"recessed without a bevel",
         style(plain | 16, 0) + button(10, 10, 50, 30, "<><>"),
         {{30, 8, 8}, {8, 20, 8}, {51, 20, 14}, {30, 31, 14}, {8, 8, 13}, {51, 31, 13},
          {30, 9, 0}, {50, 20, 0}, {30, 20, 7}}},
        {"no button type: nothing drawn", style(8 | 512, 2) + button(10, 10, 50, 30, "<><>"),
         {{30, 20, 0}, {9, 9, 0}, {20, 12, 0}}},
        {"clipboard button with an empty clipboard: nothing drawn",
         style(1 | 512, 2) + button(10, 10, 50, 30, "<><>"), {{30, 20, 0}, {9, 9, 0}}},
        {"clipboard button: the clipboard stamped and setting the size",
         "|S010B" + rip("B", {200, 200, 203, 201}) +
             "|1C" + mn(200) + mn(200) + mn(203) + mn(201) + "0" + style(1 | 512, 1) +
             button(10, 10, 50, 30, "<><>"),
         {{10, 10, 11}, {13, 11, 11}, {14, 10, 8}, {12, 12, 8}, {9, 9, 13}, {14, 12, 13}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_screen(c.screen, Profile::Extended);
        expect_spots(c.spots);
        closegraph();
    }
}

// Labels under /x: centred by their capitals on the button's surface, right of it, the
// shadow one pixel right and below, the hot key underlined; the device is left at left/top
// justification. The bitmap font's seven capital rows on a surface of 20 (10 to 29) start 6
// rows down, 7 on one of 21. The stroked cases are labels of real screens where their
// screenshots show them: centred by the width of the whole label, a half column left over going
// to its right, triplex and the small font a row higher than the other faces.
TEST_F(ExtendedTest, ButtonLabels)
{
    struct Case {
        const char* name;
        std::string font;   // the RIP_FONT_STYLE fields
        std::string style;
        int x0, y0, x1, y1;   // the button
        std::string label;
        int hotkey;
        int x, y;          // the label's left/top corner
        int underline_x;   // -1: none
    };
    const std::string bitmap = "00000100";
    // clang-format off
    const Case cases[] = {
        {"centred", bitmap, style(256, 0, 2), 10, 10, 50, 30, "OK", 0, 30 - 8, 16, -1},
        {"centred on an odd height", bitmap, style(256, 0, 2), 10, 10, 50, 31, "OK", 0, 22, 17,
         -1},
        {"centred with shadow", bitmap, style(256 | 32, 0, 2), 10, 10, 50, 30, "OK", 0, 22, 16,
         -1},
        {"right of a bevelled button", bitmap, style(256 | 512, 2, 3), 10, 10, 50, 30, "OK", 0,
         50 + 2 + 7, 16, -1},
        {"below", bitmap, style(256, 0, 4), 10, 10, 50, 30, "OK", 0, 22, 30 - 2, -1},
        {"right-justified inside", bitmap, style(256, 0, 2, 16), 10, 10, 50, 30, "OK", 0,
         50 - 16 - 7, 16, -1},
        {"hot key underlined", bitmap, style(256 | 1024 | 2048, 0, 2), 10, 10, 50, 30, "OK", 'k',
         22, 16, 30},
        {"hot key needs a mouse button", bitmap, style(256 | 2048, 0, 2), 10, 10, 50, 30, "OK",
         'K', 22, 16, -1},
        {"bitmap, 24 rows", bitmap, style(256, 4, 2), 275, 312, 335, 336, "Reply", 0, 285, 320,
         -1},
        {"triplex script, size 1", "07000100", style(256, 3, 2), 50, 8, 230, 40, "Main Menu", 0,
         81, 12, -1},
        {"triplex script, size 2", "07000200", style(256, 3, 2), 10, 248, 200, 280,
         "Quit to Main", 0, 34, 251, -1},
        {"triplex, size 1", "01000100", style(256, 3, 2), 186, 233, 451, 273, "CONTINUE", 0, 273,
         240, -1},
        {"triplex, size 1, odd widths: the half column to the right", "01000100",
         style(256 | 512, 3, 2), 55, 252, 210, 280, "Launch...", 0, 91, 253, -1},
        {"triplex, size 3, right of the button", "01000300", style(256 | 512, 3, 3), 40, 88, 70,
         112, "C", 0, 80, 85, -1},
        {"small font, size 4, left-justified: a row higher", "02000400",
         style(256 | 512, 1, 2, 8), 571, 296, 630, 314, "Continue", 0, 578, 298, -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string font = "|Y" + c.font;
        draw_screen(font + c.style +
                        button(c.x0, c.y0, c.x1, c.y1, "<>" + c.label + "<>", c.hotkey),
                    Profile::Extended);
        std::vector<uint8_t> drawn(&framebuffer().pixels[0][0],
                                   &framebuffer().pixels[0][0] + kScreenWidth * kScreenHeight);
        textsettingstype text{};
        gettextsettings(&text);
        EXPECT_EQ(text.horiz, 0);
        EXPECT_EQ(text.vert, 2);

        // The same label drawn over the same button directly.
        setfillstyle(1, 0);
        bar(0, 0, 639, 349);
        draw_screen(font + c.style + button(c.x0, c.y0, c.x1, c.y1, "<><>"), Profile::Extended);
        settextjustify(0, 2);
        if (c.style == style(256 | 32, 0, 2)) {
            setcolor(1);
            outtextxy(c.x + 1, c.y + 1, c.label.c_str());
        }
        setcolor(15);
        outtextxy(c.x, c.y, c.label.c_str());
        if (c.underline_x >= 0) {
            setcolor(12);
            outtextxy(c.underline_x, c.y + 2, "_");
        }
        const std::vector<uint8_t> expected(&framebuffer().pixels[0][0],
                                            &framebuffer().pixels[0][0] +
                                                kScreenWidth * kScreenHeight);
        EXPECT_TRUE(drawn == expected);
        closegraph();
    }
}

}   // namespace
}   // namespace klarven::test
