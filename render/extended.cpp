// The commands that only the extended command set knows and that draw: erasing the viewport
// and the text window, region text, and copying a band of the screen. The polyline and the
// oval arc are drawn by the dispatcher itself; the set's host, file and query commands draw
// nothing, and a file-writing command (RIP_WRITE_ICON) is never carried out: a viewer does not
// create the files a screen names.
#include <algorithm>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/extended.h"
#include "render/private/rip_args.h"
#include "state/text_window.h"

namespace klarven {

namespace {

constexpr int kSolidFill = 1;
constexpr int kLastColumn = kScreenWidth - 1;
constexpr int kLastRow = kScreenHeight - 1;

// The device's fill (a style or the user pattern's rows, and the colour) for the lifetime of
// the object; put back when it ends.
class SavedFill {
public:
    SavedFill()
    {
        getfillsettings(&fill_);
        getfillpattern(rows_);
    }
    ~SavedFill()
    {
        if (fill_.pattern == USER_FILL) {
            setfillpattern(rows_, fill_.color);
        } else {
            setfillstyle(fill_.pattern, fill_.color);
        }
    }
    SavedFill(const SavedFill&) = delete;
    SavedFill& operator=(const SavedFill&) = delete;

private:
    fillsettingstype fill_{};
    char rows_[8] = {};
};

// Screen coordinates for the lifetime of the object: the whole screen as the viewport, clipped
// there. The viewport and the current position are put back when it ends.
class ScreenCoordinates {
public:
    ScreenCoordinates() : x_(getx()), y_(gety())
    {
        getviewsettings(&view_);
        setviewport(0, 0, kLastColumn, kLastRow, 1);
    }
    ~ScreenCoordinates()
    {
        setviewport(view_.left, view_.top, view_.right, view_.bottom, view_.clip);
        moveto(x_, y_);
    }
    ScreenCoordinates(const ScreenCoordinates&) = delete;
    ScreenCoordinates& operator=(const ScreenCoordinates&) = delete;

private:
    viewporttype view_{};
    int x_, y_;
};

void clear_rectangle(int left, int top, int right, int bottom)
{
    SavedFill saved;
    setfillstyle(kSolidFill, 0);
    bar(left, top, right, bottom);
}

// Draws one line of region text from (x, y), left/top, with the spaces between its words
// widened so that it ends at `right` when `justify` is set and the line is narrower than that.
void draw_region_line(int x, int y, int right, const std::string& text, bool justify)
{
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) {
            words.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    const int width = textwidth(text.c_str());
    if (!justify || words.size() < 2 || width >= right - x) {
        outtextxy(x, y, text.c_str());
        return;
    }
    int inked = 0;
    for (const std::string& w : words) {
        inked += textwidth(w.c_str());
    }
    const int gaps = static_cast<int>(words.size()) - 1;
    const int space = right - x - inked;
    for (size_t k = 0; k < words.size(); ++k) {
        outtextxy(x, y, words[k].c_str());
        const int gap = space / gaps + (static_cast<int>(k) < space % gaps ? 1 : 0);
        x += textwidth(words[k].c_str()) + gap;
    }
}

}   // namespace

// RIP_ERASE_VIEW: the viewport cleared to colour 0 and the position at its origin; a disabled
// viewport (all edges 0) is left alone.
void erase_view()
{
    viewporttype view;
    getviewsettings(&view);
    if (view.left == 0 && view.top == 0 && view.right == 0 && view.bottom == 0) {
        return;
    }
    clear_rectangle(0, 0, view.right - view.left, view.bottom - view.top);
    moveto(0, 0);
}

// RIP_ERASE_WINDOW: the text window cleared to colour 0 wherever the viewport lies, and the
// text cursor back at its top-left cell. A window whose edges are all 0 is switched off and
// not touched.
void erase_window()
{
    if (tw.TX1 == 0 && tw.TY1 == 0 && tw.TX2 == 0 && tw.TY2 == 0) {
        return;
    }
    if (tw.TX1 <= tw.TX2 && tw.TY1 <= tw.TY2) {
        ScreenCoordinates screen;
        clear_rectangle(tw.TX1, tw.TY1, std::min<int>(tw.TX2, kLastColumn),
                        std::min<int>(tw.TY2, kLastRow));
    }
    tw.CPX = 0;
    tw.CPY = 0;
}

// RIP_BEGIN_TEXT: a text block in the rectangle; a block still open ends here.
void begin_region_text()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BEGIN_TEXT);
    text_block.open = true;
    text_block.x1 = rip_arg_at(info, 0);
    text_block.y1 = rip_arg_at(info, 1);
    text_block.x2 = rip_arg_at(info, 2);
    text_block.y2 = rip_arg_at(info, 3);
    text_block.next_top = text_block.y1;
}

// RIP_REGION_TEXT: one line of the open block, already wrapped by the sender, drawn
// horizontally in the current font, size, colour and write mode one text height below the
// last. A line that would reach below the block is dropped: the block never scrolls.
void region_text()
{
    if (!text_block.open) {
        return;
    }
    const RipCommandInfo& info = rip_info(RipId::RIP_REGION_TEXT);
    const bool justify = rip_arg_at(info, 0) == 1;
    const std::string text = rip_text_at(info, 1);

    textsettingstype saved;
    gettextsettings(&saved);
    settextstyle(saved.font, 0, saved.charsize);
    settextjustify(0, 2);
    const int top = text_block.next_top;
    const int height = textheight(text.c_str());
    if (top + height - 1 <= text_block.y2) {
        draw_region_line(text_block.x1, top, text_block.x2, text, justify);
    }
    text_block.next_top = static_cast<int16_t>(top + height);
    settextstyle(saved.font, saved.direction, saved.charsize);
    settextjustify(saved.horiz, saved.vert);
}

void end_region_text()
{
    text_block.open = false;
}

// RIP_COPY_REGION: rows y0 to y1 of the columns from x0 rounded down to a multiple of 8 to x1
// rounded up to one, copied so that row y0 lands on `dest_line`; the columns stay. Screen
// coordinates, whatever the viewport. Nothing is copied onto itself, and nothing when the
// band would reach off the screen.
void copy_region()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_COPY_REGION);
    const int left = rip_arg_at(info, 0) / 8 * 8;
    const int right = std::min((rip_arg_at(info, 2) + 7) / 8 * 8, kLastColumn);
    const int top = rip_arg_at(info, 1);
    const int bottom = rip_arg_at(info, 3);
    const int dest = rip_arg_at(info, 5);
    if (dest == top || bottom < top || left > right || bottom > kLastRow ||
        dest + (bottom - top) > kLastRow) {
        return;
    }
    ScreenCoordinates screen;
    // Row by row, starting at the end the destination lies beyond, so that a band that
    // overlaps its copy is read before it is overwritten.
    std::vector<uint8_t> row(imagesize(left, 0, right, 0));
    const int rows = bottom - top + 1;
    for (int k = 0; k < rows; ++k) {
        const int r = dest > top ? rows - 1 - k : k;
        getimage(left, top + r, right, top + r, row.data(), row.size());
        putimage(left, dest + r, row.data(), row.size(), COPY_PUT);
    }
}

}   // namespace klarven
