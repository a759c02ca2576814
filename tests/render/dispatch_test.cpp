// The RIP dispatcher: what goes to the device, what goes into the drawing record, and what is
// kept apart (the record is not a mirror of the device).
#include <cstring>
#include <string>

#include "render/render.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class DispatchTest : public GraphicsTest {
protected:
    static void run(const char* text)
    {
        put_command(text);
        process_rip_command();
    }
    // Colours found in a rectangle of the screen, as a 16-bit set.
    static unsigned colours_in(int left, int top, int right, int bottom)
    {
        unsigned set = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                set |= 1u << pixel(x, y);
            }
        }
        return set;
    }
};

// RIP_NO_MORE changes the device's colour only: pixels keep the recorded colour while lines
// take the device's; RIP_COLOR sets both.
TEST_F(DispatchTest, RecordedColourAndDeviceColourStayApart)
{
    struct Case {
        const char* setup;   // commands run before drawing, separated by '|'
        int pixel_colour;
        int line_colour;
    };
    const Case cases[] = {
        {"c04", 4, 4},
        {"c04|#", 4, 7},
        {"#", 0, 7},   // record colour 0 at start
        {"c0E|#|c02", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        draw.reset();
        cleardevice();
        std::string setup = c.setup;
        size_t start = 0;
        while (start <= setup.size()) {
            const size_t bar_at = setup.find('|', start);
            const size_t end = bar_at == std::string::npos ? setup.size() : bar_at;
            run(setup.substr(start, end - start).c_str());
            start = end + 1;
        }
        run("X0A0A");       // pixel at (10, 10)
        run("L00141414");   // line (0, 40) - (40, 40)
        EXPECT_EQ(pixel(10, 10), c.pixel_colour);
        EXPECT_EQ(pixel(20, 40), c.line_colour);
        EXPECT_EQ(draw.color, c.pixel_colour);
    }
}

// A value the device refuses still goes into the record: style 12 is the user pattern, which
// setfillstyle does not take.
TEST_F(DispatchTest, FillStyleTwelveKeptInRecordWhileDeviceRefuses)
{
    run("S0102");
    const DeviceSettings want = device_settings();
    run("S0C0E");
    EXPECT_EQ(draw.fill_pattern, 12);
    EXPECT_EQ(draw.fill_color, 14);
    EXPECT_EQ(device_settings(), want);
    EXPECT_EQ(want.fill.pattern, 1);
}

// The same holds for the line style and the font: the record takes the values read.
TEST_F(DispatchTest, LineAndFontStyleRecorded)
{
    run("=0100FF03");
    EXPECT_EQ(draw.linestyle, 1);
    EXPECT_EQ(draw.upattern, 15 * 36 + 15);   // "00FF" as a 4-digit MegaNum
    EXPECT_EQ(draw.thickness, 3);
    run("Y00010300");
    EXPECT_EQ(draw.text_font, 0);
    EXPECT_EQ(draw.text_direction, 1);
    EXPECT_EQ(draw.text_size, 3);
    textsettingstype text{};
    gettextsettings(&text);
    EXPECT_EQ(text.direction, 1);
    EXPECT_EQ(text.charsize, 3);
}

// Vertex lists: 2n values from positions 3, 5, ..., the first vertex appended once more; a
// count of 0 reuses the one vertex left from before.
TEST_F(DispatchTest, PolygonVertexLists)
{
    struct Case {
        const char* command;
        std::vector<int16_t> points;
    };
    const Case cases[] = {
        {"P020000100A", {0, 0, 36, 10, 0, 0}},
        {"p030A0A141414", {10, 10, 40, 40, 40, 0, 10, 10}},   // short command: last y reads 0
        {"P00", {10, 10}},                                    // first vertex of the last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        run(c.command);
        ASSERT_EQ(cmd.index, static_cast<int16_t>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(buffers.polypoints[i], c.points[i]) << "word " << i;
        }
    }
    // The outline passes through the stored vertices in the device's colour.
    cleardevice();
    run("c05");
    run("P030A0A3C0A3C14");
    EXPECT_EQ(pixel(10, 10), 5);
    EXPECT_EQ(pixel(120, 25), 5);
    EXPECT_EQ(pixel(65, 25), 5);   // on the closing edge (120, 40) - (10, 10)
}

// A count beyond what the buffers hold reads and writes only inside them: 799 vertices, the
// 800th pair the closing copy.
TEST_F(DispatchTest, PolygonCountBeyondBuffersStaysInside)
{
    std::string text = "pZZ";
    while (text.size() < kCommandMax) {
        text += "0A";
    }
    text.resize(kCommandMax);
    buffers.polypoints[kPolyWords - 1] = 77;
    run(text.c_str());
    EXPECT_EQ(cmd.index, kPolyWords);
    EXPECT_EQ(buffers.polypoints[0], 10);
    // Past the command text every digit reads as 0.
    EXPECT_EQ(buffers.polypoints[kPolyWords - 4], 0);
    EXPECT_EQ(buffers.polypoints[kPolyWords - 2], 10);
    EXPECT_EQ(buffers.polypoints[kPolyWords - 1], 10);
}

// Cell sizes by size code, corners stored in pixels, cursor to the window's corner.
TEST_F(DispatchTest, TextWindowCellsAndCorners)
{
    struct Case {
        const char* command;
        int text_x, text_y, tx1, ty1, tx2, ty2;
    };
    // clang-format off
    const Case cases[] = {
        {"w0101020301", 7, 8, 7, 8, 14, 24},
        {"w00000A0A00", 8, 8, 0, 0, 80, 80},
        {"w01010A0A02", 8, 14, 8, 14, 80, 140},
        {"w01010A0A03", 7, 14, 7, 14, 70, 140},
        {"w01010A0A04", 16, 14, 16, 14, 160, 140},
        {"w00000A0A05", 0, 0, 0, 0, 0, 0},
        {"w00000A0A0Z", 0, 0, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        tw.CPX = 5;
        tw.CPY = 6;
        run(c.command);
        EXPECT_EQ(tw.TEXT_X, c.text_x);
        EXPECT_EQ(tw.TEXT_Y, c.text_y);
        EXPECT_EQ(tw.TX1, c.tx1);
        EXPECT_EQ(tw.TY1, c.ty1);
        EXPECT_EQ(tw.TX2, c.tx2);
        EXPECT_EQ(tw.TY2, c.ty2);
        EXPECT_EQ(tw.CPX, 0);
        EXPECT_EQ(tw.CPY, 0);
    }
}

TEST_F(DispatchTest, ViewportWithRightLeftOfLeftChangesNothing)
{
    run("v0A0A1414");
    const DeviceSettings want = device_settings();
    run("v14141010");
    EXPECT_EQ(device_settings(), want);
    EXPECT_EQ(want.view.right, 40);
}

// A user fill pattern changes the device's fill only; the next button puts back the last
// RIP_FILL_STYLE (or 0, 0 when there was none).
TEST_F(DispatchTest, ButtonRestoresLastFillStyleAfterFillPattern)
{
    struct Case {
        const char* fill_style;   // nullptr: none before
        int pattern, colour;
    };
    const Case cases[] = {{"S0304", 3, 4}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        draw.reset();
        if (c.fill_style != nullptr) {
            run(c.fill_style);
        }
        run("s55AA55AA55AA55AA0E");
        fillsettingstype fill{};
        getfillsettings(&fill);
        EXPECT_EQ(fill.pattern, USER_FILL);
        EXPECT_EQ(fill.color, 14);
        char rows[8] = {};
        getfillpattern(rows);
        EXPECT_EQ(static_cast<uint8_t>(rows[0]), 5 * 36 + 5);              // "55"
        EXPECT_EQ(static_cast<uint8_t>(rows[1]), (10 * 36 + 10) & 0xFF);   // "AA", low 8 bits
        run("1U0A0A1414000000<>OK<>");
        getfillsettings(&fill);
        EXPECT_EQ(fill.pattern, c.pattern);
        EXPECT_EQ(fill.color, c.colour);
    }
}

TEST_F(DispatchTest, TextAtPositionAndAtCurrentPosition)
{
    // RIP_TEXT draws every letter at the current position and advances it.
    run("c0F");
    run("m0A0A");
    run("THello");
    EXPECT_GT(getx(), 10 + 4 * 8);
    EXPECT_NE(colours_in(10, 10, 10 + 5 * 8 - 1, 10 + 7) & (1u << 15), 0u);
    EXPECT_NE(colours_in(10 + 4 * 8, 10, 10 + 5 * 8 - 1, 10 + 7) & (1u << 15), 0u);   // the o
    // RIP_TEXT_XY draws at its point and leaves the position.
    run("m0505");
    run("@2S0BHi");
    EXPECT_EQ(getx(), 5);
    EXPECT_EQ(gety(), 5);
    EXPECT_NE(colours_in(100, 11, 115, 18) & (1u << 15), 0u);
}

// Mouse commands and unknown letters leave the screen, the record and the viewport alone.
TEST_F(DispatchTest, UnknownAndMouseCommandsDoNothing)
{
    run("c03");
    run("v0A0A6464");
    const DrawState before = draw;
    for (const char* text : {"1M00000000101000000000", "1K", "E0000", "2A", "1", "1D0000", ""}) {
        SCOPED_TRACE(text);
        run(text);
    }
    EXPECT_EQ(std::memcmp(&before, &draw, sizeof draw), 0);
    EXPECT_EQ(colours_in(0, 0, kScreenWidth - 1, kScreenHeight - 1), 1u);
    viewporttype view{};
    getviewsettings(&view);
    EXPECT_EQ(view.right, 6 * 36 + 4);
}

TEST_F(DispatchTest, PaletteAndReset)
{
    run("Q000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(framebuffer().palette[0], 0);
    EXPECT_EQ(framebuffer().palette[15], 15);
    run("a0F1R");
    EXPECT_EQ(framebuffer().palette[15], 63);
    run("B00001010");
    run("*");
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(framebuffer().palette[15], 63);   // the palette stays
}

TEST_F(DispatchTest, ConsoleCursorCommands)
{
    run("g0503");
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 3);
}

}   // namespace
}   // namespace klarven::test
