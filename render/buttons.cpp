// Buttons: RIP_BUTTON_STYLE stores a style, RIP_BUTTON draws one button in it (surface, the
// chisel, recessed, bevel and sunken borders, and a label with an optional drop shadow).
// Nothing else comes of a button: no mouse field, hot key or host command.
#include <cstring>

#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/rip_args.h"
#include "render/render.h"
#include "stream/command_state.h"

namespace klarven {

namespace {

// Flag bits of the style that change the drawing.
constexpr uint16_t kChisel   = 8;
constexpr uint16_t kRecessed = 16;
constexpr uint16_t kShadow   = 32;
constexpr uint16_t kBevel    = 512;
constexpr uint16_t kSunken   = 32768;

// Per font (rows 0..10) and size (columns 1..10): the amount by which the label's reference
// point is lowered from textheight() so that the label sits on the button's middle row.
constexpr int16_t label_height_table[11][10] = {
    {7, 15, 23, 31, 39, 47, 55, 63, 71, 79},
    {16, 18, 20, 28, 37, 46, 56, 69, 84, 112},
    {4, 5, 5, 8, 10, 13, 16, 20, 24, 32},
    {16, 18, 20, 28, 37, 46, 56, 69, 84, 112},
    {16, 18, 20, 28, 37, 46, 56, 69, 84, 112},
    {19, 22, 24, 33, 44, 54, 66, 82, 99, 132},
    {16, 18, 20, 28, 38, 46, 56, 69, 84, 112},
    {16, 18, 20, 28, 37, 46, 56, 69, 84, 112},
    {16, 18, 20, 28, 36, 46, 56, 69, 84, 113},
    {21, 24, 38, 52, 69, 86, 104, 130, 156, 208},
    {28, 30, 35, 47, 61, 77, 94, 117, 141, 188},
};

// The table entry for the record's font and size. A size outside 1..10 (0 before any
// RIP_FONT_STYLE) is taken as size 1, a font outside 0..10 as font 0, so no value of the
// record reads outside the table.
int label_lowering()
{
    const int font = draw.text_font >= 0 && draw.text_font <= 10 ? draw.text_font : 0;
    const int size = draw.text_size >= 1 && draw.text_size <= 10 ? draw.text_size : 1;
    return label_height_table[font][size - 1];
}

// Cuts the label out of the button text in place: after the first '>' and any '<' that follow
// it, up to the next '<'. Null when the command has no label.
char* cut_label()
{
    char* gt = std::strchr(cmd.command, '>');
    if (gt == nullptr) {
        return nullptr;
    }
    *gt = '\0';
    char* label = gt + 1;
    while (*label == '<') {
        ++label;
    }
    if (*label == '\0') {
        return nullptr;
    }
    if (*label == '>') {
        *label = '\0';   // an empty label between two separators
        return label;
    }
    if (char* lt = std::strchr(label, '<'); lt != nullptr) {
        *lt = '\0';
    }
    return label;
}

void frame(int color, int left, int top, int right, int bottom)
{
    setcolor(color);
    rectangle(left, top, right, bottom);
}

} // namespace

void RIP_BUTTON_STYLE()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BUTTON_STYLE);
    auto arg = [&info](size_t i) { return rip_arg_at(info, i); };
    button.but_width = arg(0);
    button.but_hight = arg(1);
    button.but_orient = arg(2);
    const auto flags = static_cast<uint16_t>(arg(3));
    button.but_flag1_1 = flags & 1;
    button.but_flag1_2 = flags & 2;
    button.but_flag1_4 = flags & 4;
    button.but_flag1_8 = flags & 8;
    button.but_flag1_16 = flags & 16;
    button.but_flag1_32 = flags & 32;
    button.but_flag1_64 = flags & 64;
    button.but_flag1_128 = flags & 128;
    button.but_flag1_256 = flags & 256;
    button.but_flag1_512 = flags & 512;
    button.but_flag1_1024 = flags & 1024;
    button.but_flag1_2048 = flags & 2048;
    button.but_flag1_4096 = flags & 4096;
    button.but_flag1_8192 = flags & 8192;
    button.but_flag1_16384 = flags & 16384;
    button.but_flag1_32768 = flags & 32768;
    button.but_size = arg(4);
    button.but_dfore = arg(5);
    button.but_dback = arg(6);
    button.but_bright = arg(7);
    button.but_dark = arg(8);
    button.but_surface = arg(9);
    button.but_grp_no = arg(10);
    const auto flags2 = static_cast<uint16_t>(arg(11));
    button.but_flag2_1 = flags2 & 1;
    button.but_flag2_2 = flags2 & 2;
    button.but_flag2_4 = flags2 & 4;
    button.but_flag2_8 = flags2 & 8;
    button.but_flag2_16 = flags2 & 16;
    button.but_uline_col = arg(12);
    button.but_corner_col = arg(13);
    button.but_reserved = arg(14);
}

void RIP_BUTTON()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BUTTON);
    const ButtonStyle& b = button;
    const int x0 = rip_arg_at(info, 0);
    const int y0 = rip_arg_at(info, 1);
    int x1 = rip_arg_at(info, 2);
    int y1 = rip_arg_at(info, 3);
    const int s = b.but_size;

    setlinestyle(0, 0, 1);
    setfillstyle(1, b.but_surface);
    if (b.but_width + b.but_hight > 0) {
        x1 = x0 + b.but_width;
        y1 = y0 + b.but_hight;
    }
    bar(x0, y0, x1, y1);

    if (b.but_flag1_8 & kChisel) {
        frame(b.but_bright, x0 + 4, y0 + 4, x1 - 3, y1 - 3);
        frame(b.but_dark, x0 + 3, y0 + 3, x1 - 4, y1 - 4);
    }
    if (b.but_flag1_16 & kRecessed) {
        frame(b.but_bright, x0 - s - 2, y0 - s - 2, x1 + s + 2, y1 + s + 2);
        frame(b.but_dark, x0 - s - 1, y0 - s - 1, x1 + s + 1, y1 + s + 1);
        rectangle(x0 - s - 2, y0 - s - 2, x1 + s, y1 + s);
    }
    if (b.but_flag1_512 & kBevel) {
        for (int k = 1; k <= s; ++k) {
            setcolor(b.but_bright);
            line(x0 - k, y0 - k, x1 + k, y0 - k);
            line(x0 - k, y0 - k, x0 - k, y1 + k);
            setcolor(b.but_dark);
            line(x1 + k, y1 + k, x0 - k, y1 + k);
            line(x1 + k, y1 + k, x1 + k, y0 - k);
            putpixel(x0 - k, y0 - k, b.but_corner_col);
            putpixel(x0 - k, y1 + k, b.but_corner_col);
            putpixel(x1 + k, y0 - k, b.but_corner_col);
            putpixel(x1 + k, y1 + k, b.but_corner_col);
        }
    }
    if (b.but_flag1_32768 & kSunken) {
        setcolor(b.but_dark);
        line(x0, y0, x1, y0);
        line(x0, y0, x0, y1);
        setcolor(b.but_bright);
        line(x1, y1, x0, y1);
        line(x1, y1, x1, y0);
    }

    // The label: centred on the button (orientation 2) or right of it (3). Its reference point
    // lies h pixels above the middle row; the shadow is drawn one pixel right of and below it.
    const char* label = cut_label();
    if (label != nullptr && (b.but_orient == 2 || b.but_orient == 3)) {
        const int h = textheight(label) - label_lowering();
        const int cy = y0 + (y1 - y0) / 2 - h;
        const bool shadow = (b.but_flag1_32 & kShadow) != 0;
        int cx = 0;
        if (b.but_orient == 2) {
            settextjustify(1, 1);
            cx = x0 + (x1 - x0) / 2;
        } else {
            settextjustify(0, 1);
            cx = x1 + s + 6;
        }
        if (shadow) {
            setcolor(b.but_dback);
            outtextxy(cx, cy, label);
        }
        setcolor(b.but_dfore);
        outtextxy(cx - 1, cy - 1, label);
    }

    // Back to the record; settings the device rejects leave the button's own in force.
    settextjustify(draw.text_justify_horiz, draw.text_justify_vert);
    setcolor(draw.color);
    setfillstyle(draw.fill_pattern, draw.fill_color);
    setlinestyle(draw.linestyle, draw.upattern, draw.thickness);
}

} // namespace klarven
