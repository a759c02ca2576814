// Plain text drawn into the text window, one character cell at a time.
//
// A run is opaque: every cell first paints its background in tw.bkcolor and then the glyph in
// the device's drawing colour, with the bitmap font scaled to the window's cell size. A run
// never wraps and never scrolls: CPX and CPY simply keep growing and the cells outside the
// window are clipped by the viewport. The cursor comes back only through a carriage return, an
// ANSI sequence or a new text window.
//
// The run borrows the viewport, fill and text style of the RIP renderer and gives them back;
// the justification (left / top) and the user character scale stay as the run left them.
#include <cstdint>

#include "bbs/bbs.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "state/file_usage.h"
#include "state/profile.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

constexpr int kDefaultFont = 0;   // the 8 x 8 bitmap font
constexpr int kHorizontal = 0;
constexpr int kUserSize = 0;   // size 0: the scale set with setusercharsize
constexpr int kLeftText = 0;
constexpr int kTopText = 2;
constexpr int kSolidFill = 1;

constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;

// Scales the 8 x 8 glyph to the cell of each size code: 8x8, 7x8, 8x14, 7x14, 16x14.
struct CharScale {
    int multx, divx, multy, divy;
};
constexpr CharScale kScales[] = {
    {1, 1, 1, 1}, {7, 8, 1, 1}, {1, 1, 14, 8}, {7, 8, 14, 8}, {16, 8, 14, 8},
};
constexpr int kScaleCount = static_cast<int>(sizeof kScales / sizeof kScales[0]);

int16_t add16(int16_t a, int16_t b)
{
    return static_cast<int16_t>(a + b);
}

void draw_cell(char c)
{
    moveto(tw.CPX, tw.CPY);
    // The fill colour keeps the low four bits, as every colour on this device does; only
    // WildCat! digits beyond 'F' give a background above 15.
    setfillstyle(kSolidFill, tw.bkcolor & 15);
    bar(tw.CPX, tw.CPY, tw.CPX + tw.TEXT_X - 1, tw.CPY + tw.TEXT_Y - 1);
    const char glyph[2] = {c, '\0'};
    outtext(glyph);
    tw.CPX = add16(tw.CPX, tw.TEXT_X);
}

}   // namespace

int text_run_length()
{
    return cmd.index < 0 ? 0 : cmd.index > kCommandMax ? kCommandMax : cmd.index;
}

void process_txt_command()
{
    const int length = text_run_length();
    cmd.command[length] = '\0';
    process_txt_range(0, length);
}

void process_txt_range(int from, int to)
{
    viewporttype view;
    getviewsettings(&view);
    const int x = getx();
    const int y = gety();
    fillsettingstype fill;
    getfillsettings(&fill);
    char user_pattern[8];
    getfillpattern(user_pattern);

    settextstyle(kDefaultFont, kHorizontal, kUserSize);
    settextjustify(kLeftText, kTopText);

    if (tw.TX2 > kLastColumn) {
        tw.TX2 = kLastColumn;
    }
    if (tw.TY2 > kLastRow) {
        tw.TY2 = kLastRow;
    }
    // A window the device refuses (right of left, bottom above top) leaves the viewport in
    // force, and the run is drawn and clipped there.
    setviewport(tw.TX1, tw.TY1, tw.TX2, tw.TY2, 1);
    moveto(tw.CPX, tw.CPY);

    if (tw.TEXT_SIZE >= 0 && tw.TEXT_SIZE < kScaleCount) {
        const CharScale& s = kScales[tw.TEXT_SIZE];
        setusercharsize(s.multx, s.divx, s.multy, s.divy);
    }

    for (int i = from; i < to; ++i) {
        const char c = cmd.command[i];
        serial_next_byte();   // each character is drawn as it comes in over the line
        switch (c) {
        case 0:    // NUL
        case 12:   // form feed: clears nothing
        case 26:   // the end-of-file mark
            break;
        case '\n': tw.CPY = add16(tw.CPY, tw.TEXT_Y); break;
        case '\r': tw.CPX = 0; break;
        default: draw_cell(c); break;
        }
    }

    settextstyle(draw.text_font, draw.text_direction, draw.text_size);
    setviewport(view.left, view.top, view.right, view.bottom, view.clip);
    // Putting the viewport back moves the graphics position to its origin; the classic
    // terminal of the extended profile keeps the position across text instead.
    if (rules().position_kept_after_text) {
        moveto(x, y);
    }
    if (x != 0 || y != 0) {
        usage.position_moved_by_text = true;
    }
    // A user pattern cannot be selected by number; it is put back with its own rows.
    if (fill.pattern == USER_FILL) {
        setfillpattern(user_pattern, fill.color);
    } else {
        setfillstyle(fill.pattern, fill.color);
    }
}

}   // namespace klarven
