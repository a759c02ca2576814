// Buttons: RIP_BUTTON_STYLE stores a style, RIP_BUTTON draws one button in it (surface, the
// chisel, recessed, bevel and sunken borders, and a label with an optional drop shadow).
// Nothing else comes of a button: no mouse field, hot key or host command.
//
// The extended profile draws buttons as the classic terminal of the 1.54 edition did: only
// clipboard, icon and plain buttons; an icon or the clipboard stamped in place of the surface
// and setting the button's size; surfaces without their right and bottom edges; a bevel band
// just outside the surface; a chisel inset that grows with the button's height; a label in any
// of five places, centred by its capitals and by its whole width, with its hot key marked.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/extended.h"
#include "render/private/icons.h"
#include "render/private/rip_args.h"
#include "render/render.h"
#include "stream/command_state.h"

namespace klarven {

namespace {

// Flag bits of the style that change the drawing.
constexpr uint16_t kClipboardButton = 1;
constexpr uint16_t kChisel = 8;
constexpr uint16_t kRecessed = 16;
constexpr uint16_t kShadow = 32;
constexpr uint16_t kIconButton = 128;
constexpr uint16_t kPlainButton = 256;
constexpr uint16_t kBevel = 512;
constexpr uint16_t kMouseButton = 1024;
constexpr uint16_t kUnderlineHotKey = 2048;
constexpr uint16_t kDescenderCentre = 8192;
constexpr uint16_t kSunken = 32768;
// ... and of the second flags field.
constexpr uint16_t kHighlightHotKey = 2;
constexpr uint16_t kLabelLeft = 8;
constexpr uint16_t kLabelRight = 16;

// Per font (rows 0..10) and size (columns 1..10): the amount by which the label's reference
// point is lowered from textheight() so that the label sits on the button's middle row.
// clang-format off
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
// clang-format on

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

}   // namespace

void RIP_BUTTON_STYLE()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BUTTON_STYLE);
    auto arg = [&info](size_t i) { return rip_arg_at(info, i); };
    button.but_width = arg(0);
    button.but_hight = arg(1);
    button.but_orient = arg(2);
    button.but_size = arg(4);
    button.but_dfore = arg(5);
    button.but_dback = arg(6);
    button.but_bright = arg(7);
    button.but_dark = arg(8);
    button.but_surface = arg(9);
    button.but_grp_no = arg(10);
    const auto flags = static_cast<uint16_t>(arg(3));
    const auto flags2 = static_cast<uint16_t>(arg(11));
    for (const ButtonFlag& f : kButtonFlags) {
        button.*f.word = (f.field == 1 ? flags : flags2) & f.bit;
    }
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

// ---- the extended profile's buttons ----

namespace {

constexpr int kLeftText = 0;
constexpr int kTopText = 2;

// Per font 0 to 10: the cap line T of the font's design (its height above the baseline, in
// the units that `textheight` scales; 8 pixels a size step for the bitmap font), and P, the
// space above a label's glyphs at scale 1; they place a label above or right of its button.
constexpr int kCapLine[11] = {8, 24, 7, 25, 25, 25, 28, 24, 28, 45, 53};
constexpr int kLabelPad[11] = {0, 10, 3, 11, 11, 16, 14, 9, 13, 12, 19};

// The scale of sizes 1 to 10 of the stroked fonts, as the device scales them; size 0, the user
// scale, counts as 1 here.
struct Scale {
    int num, den;
};
constexpr Scale kSizeScale[11] = {{1, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                  {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

// Chisel insets by the button's height: the first row whose height it reaches.
struct ChiselInset {
    int height, x, y;
};
constexpr ChiselInset kChiselInsets[] = {{300, 13, 9}, {250, 11, 8}, {200, 10, 7}, {150, 8, 6},
                                         {75, 7, 5},   {40, 6, 5},   {25, 4, 3},   {12, 3, 2}};

ChiselInset chisel_inset(int height)
{
    for (const ChiselInset& row : kChiselInsets) {
        if (height >= row.height) {
            return row;
        }
    }
    return {0, 1, 1};
}

// Halves rounded upwards, and downwards.
int half_up(int value)
{
    return value >= 0 ? (value + 1) / 2 : -((-value) / 2);
}
int floor_half(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

bool descends(char c)
{
    return c == 'g' || c == 'j' || c == 'p' || c == 'q' || c == 'y';
}

// Per font 0 to 10: rows below its capitals that a centred label of the font counts when it is
// centred. Triplex and small-font labels stand a row higher than those of the other faces, at
// every size measured (triplex 1 and 3, small 4 to 6).
constexpr int kLabelRowsBelow[11] = {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0};

// Metrics of the label in the device's current text style.
struct LabelMetrics {
    int width;    // textwidth
    int height;   // textheight: cap line to the lowest descender
    int cap;      // the cap line's height, or the full height for a label that descends
                  // when the style asks for that
    int pad;      // the space above the glyphs
    // The rows a centred label is centred by, from `block_top` rows below its reference point:
    // its capitals, or the whole text height for a label that descends when the style asks
    // for that.
    int block_top, block;
    bool stroked;
};

LabelMetrics label_metrics(const char* label, bool descender_centre)
{
    textsettingstype text{};
    gettextsettings(&text);
    const int font = text.font >= 0 && text.font <= 10 ? text.font : 0;
    LabelMetrics m{};
    m.width = textwidth(label);
    m.height = textheight(label);
    m.stroked = font != 0;
    const int capital = capital_height();
    if (font == 0) {
        const int size = text.charsize >= 1 ? text.charsize : 1;
        m.cap = kCapLine[0] * size;
        m.pad = 0;
        m.block_top = 0;
    } else {
        const Scale s = kSizeScale[text.charsize >= 0 && text.charsize <= 10 ? text.charsize : 0];
        m.cap = kCapLine[font] * s.num / s.den;
        m.pad = (2 * kLabelPad[font] * s.num + s.den) / (2 * s.den);
        m.block_top = m.height - capital;
    }
    m.block = capital + kLabelRowsBelow[font];
    bool has_descender = false;
    for (const char* c = label; *c != '\0'; ++c) {
        has_descender = has_descender || descends(*c);
    }
    if (descender_centre && has_descender) {
        m.cap = m.height;
        m.block_top = 0;
        m.block = m.height;
    }
    return m;
}

// The button's corners after its size rule, and its bevel size.
struct Box {
    int x0, y0, x1, y1;   // x1, y1: one past the surface
    int s;
};

void hline(int color, int x0, int x1, int y)
{
    setcolor(color);
    line(x0, y, x1, y);
}

void vline(int color, int x, int y0, int y1)
{
    setcolor(color);
    line(x, y0, x, y1);
}

void bevel(const Box& b, const ButtonStyle& st)
{
    for (int k = 1; k <= b.s; ++k) {
        const int l = b.x0 - k, t = b.y0 - k, r = b.x1 + k - 1, bt = b.y1 + k - 1;
        hline(st.but_bright, l, r, t);
        vline(st.but_bright, l, t, bt);
        hline(st.but_dark, l, r, bt);
        vline(st.but_dark, r, t, bt);
        putpixel(l, t, st.but_corner_col);
        putpixel(r, t, st.but_corner_col);
        putpixel(l, bt, st.but_corner_col);
        putpixel(r, bt, st.but_corner_col);
    }
}

void recess(const Box& b, const ButtonStyle& st)
{
    const int s = st.but_flag1_512 ? b.s : 0;
    const int l = b.x0 - s - 2, t = b.y0 - s - 2, r = b.x1 + s + 1, bt = b.y1 + s + 1;
    hline(st.but_dark, l + 1, r - 1, t);
    vline(st.but_dark, l, t + 1, bt - 1);
    vline(st.but_bright, r, t + 1, bt - 1);
    hline(st.but_bright, l + 1, r - 1, bt);
    putpixel(l, t, st.but_corner_col);
    putpixel(r, t, st.but_corner_col);
    putpixel(l, bt, st.but_corner_col);
    putpixel(r, bt, st.but_corner_col);
    setcolor(0);
    rectangle(l + 1, t + 1, r - 1, bt - 1);
}

void sunken(const Box& b, const ButtonStyle& st)
{
    const int r = b.x1 - 1, bt = b.y1 - 1;
    hline(st.but_dark, b.x0, r, b.y0);
    vline(st.but_dark, b.x0, b.y0, bt);
    vline(st.but_bright, r, b.y0, bt);
    hline(st.but_bright, b.x0, r, bt);
    putpixel(b.x0, b.y0, st.but_corner_col);
    putpixel(r, b.y0, st.but_corner_col);
    putpixel(b.x0, bt, st.but_corner_col);
    putpixel(r, bt, st.but_corner_col);
}

void chisel(const Box& b, const ButtonStyle& st)
{
    const ChiselInset in = chisel_inset(b.y1 - b.y0);
    const int l = b.x0 + in.x, t = b.y0 + in.y, r = b.x1 - in.x - 2, bt = b.y1 - in.y - 2;
    hline(st.but_dark, l, r + 1, t);
    vline(st.but_dark, r, t, bt);
    hline(st.but_dark, l, r, bt);
    vline(st.but_dark, l, t, bt + 1);
    setcolor(st.but_bright);
    rectangle(l + 1, t + 1, r + 1, bt + 1);
}

// The label's left/top reference point for the style's orientation; false for an orientation
// that has no label.
bool label_place(const Box& b, const ButtonStyle& st, const LabelMetrics& m, bool image, int& x,
                 int& y)
{
    // An image's surface counts from the row below its top.
    const int top = b.y0 + (image ? 1 : 0);
    const int h = b.y1 - b.y0;
    const int cy = top + half_up(h);
    // The label centred on the surface's columns, a half column left over going to its right.
    const int centred_x = b.x0 + floor_half(b.x1 - b.x0 - m.width);
    // The label's block centred on the surface's rows, a half row left over going below the
    // block of a stroked font and above a bitmap one.
    const int centred_y = top + floor_half(h - m.block + (m.stroked ? 1 : 0)) - m.block_top;
    switch (st.but_orient) {
    case 0:   // above
        x = centred_x;
        y = b.y0 - 2 * m.cap + 2;
        break;
    case 1:   // left
        x = b.x0 - b.s - m.width - 8;
        y = centred_y;
        break;
    case 2:   // centred
        x = centred_x;
        y = centred_y;
        break;
    case 3:   // right
        x = b.x1 + b.s + 7;
        y = cy - half_up(m.cap + (m.cap - m.height)) - m.pad;
        break;
    case 4:   // below
        x = centred_x;
        y = b.y1 - 2;
        break;
    default: return false;
    }
    if (st.but_flag2_8 & kLabelLeft) {
        x = b.x0 + 7;
    } else if (st.but_flag2_16 & kLabelRight) {
        x = b.x1 - m.width - 7;
    }
    return true;
}

// The label, its shadow and its hot key: the first occurrence of the hot-key character,
// matched without regard to case, underlined and/or redrawn in the underline colour.
void draw_label(const char* label, const Box& b, const ButtonStyle& st, bool image, int hotkey)
{
    const LabelMetrics m = label_metrics(label, st.but_flag1_8192 & kDescenderCentre);
    int x = 0, y = 0;
    if (!label_place(b, st, m, image, x, y)) {
        return;
    }
    settextjustify(kLeftText, kTopText);
    if (st.but_flag1_32 & kShadow) {
        setcolor(st.but_dback);
        outtextxy(x + 1, y + 1, label);
    }
    setcolor(st.but_dfore);
    outtextxy(x, y, label);

    const bool underline = st.but_flag1_2048 & kUnderlineHotKey;
    const bool highlight = st.but_flag2_2 & kHighlightHotKey;
    if (!(st.but_flag1_1024 & kMouseButton) || !(underline || highlight) || hotkey <= 0) {
        return;
    }
    const char* at = label;
    while (*at != '\0' &&
           std::toupper(static_cast<unsigned char>(*at)) != std::toupper(hotkey & 0xFF)) {
        ++at;
    }
    if (*at == '\0') {
        return;
    }
    const std::string before(label, at);
    const int hx = x + textwidth(before.c_str());
    const char glyph[2] = {*at, '\0'};
    setcolor(st.but_uline_col);
    if (highlight) {
        outtextxy(hx, y, glyph);
    }
    if (underline) {
        outtextxy(hx, y + (descends(*at) ? 3 : 2), "_");
    }
}

}   // namespace

std::string button_icon_name()
{
    const char* text = rip_text_at(rip_info(RipId::RIP_BUTTON), 7);
    return std::string(text, std::strcspn(text, "<>"));
}

bool button_is_icon_button()
{
    return (button.but_flag1_1 & kClipboardButton) == 0 &&
           (button.but_flag1_128 & kIconButton) != 0;
}

void extended_button()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BUTTON);
    const ButtonStyle& st = button;
    const bool from_clipboard = st.but_flag1_1 & kClipboardButton;
    const bool from_icon = button_is_icon_button();
    const bool plain = !from_clipboard && !from_icon && (st.but_flag1_256 & kPlainButton);
    if (!from_clipboard && !from_icon && !plain) {
        return;
    }
    if (from_clipboard && clipboard.image.empty()) {
        return;
    }

    Box b{rip_arg_at(info, 0), rip_arg_at(info, 1), rip_arg_at(info, 2), rip_arg_at(info, 3),
          st.but_size};
    if (b.s == 0 && (st.but_flag1_512 & kBevel)) {
        b.s = 1;
    }
    if (st.but_width > 0 && st.but_hight > 0) {
        b.x1 = b.x0 + st.but_width;
        b.y1 = b.y0 + st.but_hight;
    }

    // The image in place of the surface: the clipboard, or the icon named by the first part of
    // the button text. It sets the button's size.
    std::vector<uint8_t> icon;
    const std::vector<uint8_t>* image = nullptr;
    if (from_clipboard) {
        image = &clipboard.image;
    } else if (from_icon) {
        if (read_icon_file(button_icon_name(), icon) && icon.size() >= 4) {
            image = &icon;
        }
    }
    if (image != nullptr) {
        const std::vector<uint8_t>& block = *image;
        b.x1 = b.x0 + block[0] + 256 * block[1] + 1;
        b.y1 = b.y0 + block[2] + 256 * block[3] + 1;
    }

    setlinestyle(0, 0, 1);
    if (st.but_flag1_512 & kBevel) {
        bevel(b, st);
    }
    if (st.but_flag1_16 & kRecessed) {
        recess(b, st);
    }
    if (image != nullptr) {
        putimage(b.x0, b.y0, image->data(), image->size(), COPY_PUT);
    } else if (plain && b.x1 > b.x0 && b.y1 > b.y0) {
        setfillstyle(1, st.but_surface);
        bar(b.x0, b.y0, b.x1 - 1, b.y1 - 1);
    }
    if (st.but_flag1_32768 & kSunken) {
        sunken(b, st);
    }
    if (st.but_flag1_8 & kChisel) {
        chisel(b, st);
    }
    if (const char* label = cut_label(); label != nullptr) {
        draw_label(label, b, st, !plain, rip_arg_at(info, 4));
    }

    // Back to the record, whose justification is the device's left/top start-up value.
    settextjustify(draw.text_justify_horiz, kTopText);
    setcolor(draw.color);
    setfillstyle(draw.fill_pattern, draw.fill_color);
    setlinestyle(draw.linestyle, draw.upattern, draw.thickness);
}

}   // namespace klarven
