// Buttons: the border effects pixel by pixel, the label's split and place, and the settings a
// button leaves on the device.
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

struct Style {
    int width = 0, height = 0, orient = 2, flags = 0, size = 0;
    int dfore = 15, dback = 1, bright = 14, dark = 8, surface = 7, corner = 13;
};

std::string style_command(const Style& s)
{
    return "1B" + mn(s.width, 2) + mn(s.height, 2) + mn(s.orient, 2) + mn(s.flags, 4) +
           mn(s.size, 2) + mn(s.dfore, 2) + mn(s.dback, 2) + mn(s.bright, 2) + mn(s.dark, 2) +
           mn(s.surface, 2) + "00" + "00" + "00" + mn(s.corner, 2) + "00000000";
}

// The button (10, 10) - (50, 30) with the given text.
std::string button_command(const std::string& text)
{
    return "1U" + mn(10, 2) + mn(10, 2) + mn(50, 2) + mn(30, 2) + "000000" + text;
}

using Screen = std::vector<uint8_t>;

Screen snapshot()
{
    const auto* p = &framebuffer().pixels[0][0];
    return Screen(p, p + kScreenWidth * kScreenHeight);
}

class ButtonTest : public GraphicsTest {
protected:
    static void run(const std::string& text)
    {
        put_command(text.c_str());
        process_rip_command();
    }
    static void draw_button(const Style& s, const std::string& text)
    {
        run(style_command(s));
        run(button_command(text));
    }
};

TEST_F(ButtonTest, StyleRecordsFieldsAndMaskedFlags)
{
    Style s;
    s.width = 40;
    s.flags = 8 | 32 | 32768 | 1;
    s.size = 3;
    run(style_command(s));
    EXPECT_EQ(button.but_width, 40);
    EXPECT_EQ(button.but_orient, 2);
    EXPECT_EQ(button.but_flag1_1, 1);
    EXPECT_EQ(button.but_flag1_8, 8);
    EXPECT_EQ(button.but_flag1_16, 0);
    EXPECT_EQ(button.but_flag1_32, 32);
    EXPECT_EQ(button.but_flag1_32768, 0x8000);
    EXPECT_EQ(button.but_size, 3);
    EXPECT_EQ(button.but_bright, 14);
    EXPECT_EQ(button.but_surface, 7);
    EXPECT_EQ(button.but_corner_col, 13);
}

// Each border effect on (10, 10) - (50, 30), with bright 14, dark 8, corner 13, surface 7.
TEST_F(ButtonTest, BorderEffectPixels)
{
    struct Spot {
        int x, y, colour;
    };
    struct Case {
        const char* name;
        int flags, size;
        std::vector<Spot> spots;
    };
    // clang-format off
    const Case cases[] = {
        {"surface only", 0, 0, {{10, 10, 7}, {50, 30, 7}, {30, 20, 7}, {9, 9, 0}, {51, 31, 0}}},
        {"chisel", 8, 0,
         {{30, 14, 14}, {47, 20, 14}, {30, 27, 14}, {14, 20, 14},     // bright (14,14)-(47,27)
          {30, 13, 8}, {46, 20, 8}, {30, 26, 8}, {13, 20, 8},         // dark (13,13)-(46,26)
          {46, 14, 8}, {14, 26, 8},                                   // dark drawn last
          {30, 20, 7}, {12, 12, 7}}},
        {"bevel size 2", 512, 2,
         {{30, 9, 14}, {9, 20, 14}, {30, 31, 8}, {51, 20, 8},
          {9, 9, 13}, {9, 31, 13}, {51, 9, 13}, {51, 31, 13},
          {30, 8, 14}, {8, 20, 14}, {30, 32, 8}, {52, 20, 8},
          {8, 8, 13}, {8, 32, 13}, {52, 8, 13}, {52, 32, 13},
          {30, 7, 0}, {53, 20, 0}}},
        {"bevel size 0", 512, 0, {{30, 9, 0}, {9, 9, 0}}},
        {"recessed size 0", 16, 0,
         {{52, 20, 14}, {30, 32, 14},                 // bright (8,8)-(52,32), right and bottom
          {30, 8, 8}, {8, 20, 8},                     // dark (8,8)-(50,30) over its top and left
          {51, 20, 8}, {30, 31, 8}, {30, 9, 8}, {50, 20, 8}}},
        {"sunken", 32768, 0,
         {{30, 10, 8}, {10, 20, 8}, {30, 30, 14}, {50, 20, 14}, {50, 10, 14}, {10, 30, 14},
          {30, 20, 7}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        Style s;
        s.flags = c.flags;
        s.size = c.size;
        draw_button(s, "");
        for (const Spot& p : c.spots) {
            EXPECT_EQ(pixel(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
        }
    }
}

TEST_F(ButtonTest, StyleSizeReplacesLowerRightCorner)
{
    Style s;
    s.width = 40;
    s.height = 0;
    run(style_command(s));
    run("1U0A0A2S2S000000");   // own corner (100, 100)
    EXPECT_EQ(pixel(50, 10), 7);
    EXPECT_EQ(pixel(51, 10), 0);
    EXPECT_EQ(pixel(30, 11), 0);
}

// The label is cut out of the button text and drawn centred 2 pixels above the middle row and
// 1 to the left (font 0, size 1: text height 8, table entry 7), its shadow 1 right and below.
TEST_F(ButtonTest, LabelSplitAndPlace)
{
    struct Case {
        const char* text;
        const char* label;   // nullptr: nothing drawn on the surface
        int orient, flags;
        bool record_size_zero;
    };
    // clang-format off
    const Case cases[] = {
        {"<>OK<>", "OK", 2, 0, false},
        {"ICON<>OK", "OK", 2, 0, false},
        {"ICON<><>CMD", nullptr, 2, 0, false},
        {"ICON<>A>B<>C", "A>B", 2, 0, false},
        {"NO LABEL", nullptr, 2, 0, false},
        {"ICON<><<<", nullptr, 2, 0, false},
        {"<>OK<>", "OK", 2, 32, false},   // with the drop shadow
        {"<>OK<>", "OK", 3, 32, false},   // right of the button
        {"<>OK<>", "OK", 2, 32, true},    // size 0 before any font style: placed as size 1
        {"<>OK<>", nullptr, 0, 32, false},
        {"<>OK<>", nullptr, 1, 0, false},
        {"<>OK<>", nullptr, 4, 0, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " orient " + std::to_string(c.orient) + " flags " +
                     std::to_string(c.flags));
        // What the button must look like, drawn with the device directly.
        cleardevice();
        setfillstyle(1, 7);
        bar(10, 10, 50, 30);
        if (c.label != nullptr) {
            const int x = c.orient == 2 ? 30 : 50 + 6;
            settextjustify(c.orient == 2 ? 1 : 0, 1);
            if (c.flags & 32) {
                setcolor(1);
                outtextxy(x, 19, c.label);
            }
            setcolor(15);
            outtextxy(x - 1, 18, c.label);
        }
        const Screen expected = snapshot();

        cleardevice();
        draw.reset();
        if (!c.record_size_zero) {
            run("Y00000100");
        }
        Style s;
        s.orient = c.orient;
        s.flags = c.flags;
        draw_button(s, c.text);
        EXPECT_TRUE(snapshot() == expected);
    }
}

TEST_F(ButtonTest, LabelCutStaysInCommand)
{
    run(style_command(Style{}));
    const std::string text = button_command("ICON<>A>B<>C");
    run(text);
    const size_t gt = text.find('>');
    EXPECT_EQ(cmd.command[gt], '\0');
    EXPECT_STREQ(cmd.command + gt + 1, "A>B");
}

// A button leaves the record's settings on the device, not the ones before it: the colour is
// `color` even after RIP_NO_MORE, the justification 0, 0, and a record style the device
// refuses leaves the button's solid thin line.
TEST_F(ButtonTest, SettingsAfterButtonComeFromRecord)
{
    run("c05");
    run("#");
    run("=01000001");
    run("=09000005");
    settextjustify(2, 2);
    ASSERT_EQ(getcolor(), 7);
    DeviceSettings want = device_settings();
    want.color = 5;
    want.text.horiz = want.text.vert = 0;
    want.line = {0, 0xFFFF, 1};
    want.fill = {0, 0};   // no RIP_FILL_STYLE yet
    draw_button(Style{}, "<>OK<>");
    EXPECT_EQ(device_settings(), want);
}

// Font and size values outside the label table place the label as font 0, size 1 would. Only
// the record is changed here; the device keeps font 0, size 1 for textheight.
TEST_F(ButtonTest, RecordFontOutsideTableReadsNoFurther)
{
    run("Y00000100");
    draw_button(Style{}, "<>OK<>");
    const Screen in_table = snapshot();
    struct Record {
        int16_t font, size;
    };
    for (const Record r : {Record{11, 1}, Record{0, 11}, Record{1295, 1295}, Record{0, 0}}) {
        SCOPED_TRACE(std::to_string(r.font) + ", " + std::to_string(r.size));
        cleardevice();
        draw.text_font = r.font;
        draw.text_size = r.size;
        draw_button(Style{}, "<>OK<>");
        EXPECT_TRUE(snapshot() == in_table);
    }
}

}   // namespace
}   // namespace klarven::test
