// The RIP dispatcher: one command from cmd.command, identified through the command table and
// carried out on the graphics device by the handler that the run's profile has for it.
//
// The drawing-state record is not a mirror of the device. It holds what the screen file last
// asked for; buttons and icon placeholders put it back on the device after they changed the
// device's settings, and RIP_NO_MORE / RIP_FILL_PATTERN change the device without touching it.
// Values the device rejects leave the device as it was while the record still takes them.
#include "render/render.h"

#include <array>

#include "console/console.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/extended.h"
#include "render/private/rip_args.h"
#include "state/profile.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

// Vertices a polygon may read: the vertex list holds 800 pairs, one of them the closing copy
// of the first vertex.
constexpr int kMaxPolyVertices = kPolyWords / 2 - 1;

constexpr size_t kRipIdCount = static_cast<size_t>(RipId::RIP_FILE_QUERY) + 1;

// A 2-digit value at a computed position; positions past the command buffer read as 0.
int16_t mega2_at(int position)
{
    return position < kCommandCapacity ? mega(static_cast<int16_t>(position), 2) : 0;
}

int16_t arg(const RipCommandInfo& info, size_t i)
{
    return rip_arg_at(info, i);
}

// The vertices of a polygon command into `polypoints` at cmd.index, at most `limit` of them;
// their count.
int read_vertices(const RipCommandInfo& info, int limit)
{
    int n = arg(info, 0);
    if (n > limit) {
        n = limit;
    }
    int16_t* points = buffers.polypoints;
    for (int k = 0; k < n; ++k) {
        points[cmd.index++] = mega2_at(rip_poly_x_pos(k));
        points[cmd.index++] = mega2_at(rip_poly_y_pos(k));
    }
    return n;
}

// RIP_POLYGON and RIP_FILL_POLY: the first vertex is appended once more to close the figure,
// and the device gets what was stored.
void polygon(const RipCommandInfo& info, bool filled)
{
    const int n = read_vertices(info, kMaxPolyVertices);
    int16_t* points = buffers.polypoints;
    points[cmd.index] = points[0];
    points[cmd.index + 1] = points[1];
    cmd.index = static_cast<int16_t>(cmd.index + 2);
    if (filled) {
        fillpoly(n + 1, points);
    } else {
        drawpoly(n + 1, points);
    }
}

// RIP_POLYLINE: the segments from each vertex to the next, without the closing one. The
// position is not moved.
void polyline(const RipCommandInfo& info)
{
    constexpr int kMaxPolylineVertices = 512;
    const int n = read_vertices(info, kMaxPolylineVertices);
    if (n >= 2) {
        drawpoly(n, buffers.polypoints);
    }
}

// RIP_FILL_PATTERN: eight row bytes into `user_fill_pattern`, then the device's user fill in the
// command's colour. The record's fill style stays, so the next button restores the last
// RIP_FILL_STYLE.
void fill_pattern(const RipCommandInfo& info)
{
    for (size_t row = 0; row < 8; ++row) {
        buffers.user_fill_pattern[cmd.index++] = static_cast<char>(arg(info, row) & 0xFF);
    }
    setfillpattern(buffers.user_fill_pattern, arg(info, 8));
}

void set_palette(const RipCommandInfo& info)
{
    for (size_t k = 0; k < 16; ++k) {
        setpalette(static_cast<int>(k), arg(info, k));
    }
}

void fill_style(const RipCommandInfo& info)
{
    draw.fill_color = arg(info, 1);
    draw.fill_pattern = arg(info, 0);
    setfillstyle(draw.fill_pattern, draw.fill_color);
}

void font_style(const RipCommandInfo& info)
{
    draw.text_size = arg(info, 2);
    draw.text_direction = arg(info, 1);
    draw.text_font = arg(info, 0);
    settextstyle(draw.text_font, draw.text_direction, draw.text_size);
}

void color(const RipCommandInfo& info)
{
    draw.color = arg(info, 0);
    setcolor(draw.color);
}

// Arcs and ovals of the extended set draw nothing when the start and end angles are equal;
// the device would draw the whole figure.
void arc_unless_empty(const RipCommandInfo& info)
{
    if (arg(info, 2) != arg(info, 3)) {
        arc(arg(info, 0), arg(info, 1), arg(info, 2), arg(info, 3), arg(info, 4));
    }
}

void oval_unless_empty(const RipCommandInfo& info)
{
    if (arg(info, 2) != arg(info, 3)) {
        ellipse(arg(info, 0), arg(info, 1), arg(info, 2), arg(info, 3), arg(info, 4), arg(info, 5));
    }
}

// What a command does, by its id; a null handler does nothing (mouse fields, and the
// extended set's commands that only talk to a host or to files).
using Handler = void (*)(const RipCommandInfo&);
using HandlerTable = std::array<Handler, kRipIdCount>;

struct Entry {
    RipId id;
    Handler handler;
};

constexpr HandlerTable with(HandlerTable table, std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries) {
        table[static_cast<size_t>(e.id)] = e.handler;
    }
    return table;
}

using I = const RipCommandInfo&;

// clang-format off
constexpr HandlerTable kDefaultHandlers = with({}, {
    {RipId::RIP_NO_MORE, [](I) { setcolor(7); }},
    {RipId::RIP_RESET_WINDOW, [](I) { cleardevice(); }},
    {RipId::RIP_LINE_STYLE, [](I) { RIP_LINE_STYLE(); }},
    {RipId::RIP_ERASE_EOL, [](I) { clreol(); }},
    {RipId::RIP_TEXT_XY, [](I i) { outtextxy(arg(i, 0), arg(i, 1), rip_text_at(i, 2)); }},
    {RipId::RIP_ARC, [](I i) { arc(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), arg(i, 4)); }},
    {RipId::RIP_BAR, [](I i) { bar(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3)); }},
    {RipId::RIP_CIRCLE, [](I i) { circle(arg(i, 0), arg(i, 1), arg(i, 2)); }},
    {RipId::RIP_FILL, [](I i) { floodfill(arg(i, 0), arg(i, 1), arg(i, 2)); }},
    {RipId::RIP_HOME, [](I) { gotoxy(0, 0); }},
    {RipId::RIP_PIE_SLICE,
     [](I i) { pieslice(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), arg(i, 4)); }},
    {RipId::RIP_LINE, [](I i) { line(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3)); }},
    {RipId::RIP_OVAL,
     [](I i) { ellipse(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), arg(i, 4), arg(i, 5)); }},
    {RipId::RIP_POLYGON, [](I i) { polygon(i, false); }},
    {RipId::RIP_SET_PALETTE, set_palette},
    {RipId::RIP_RECTANGLE, [](I i) { rectangle(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3)); }},
    {RipId::RIP_FILL_STYLE, fill_style},
    {RipId::RIP_TEXT, [](I i) { outtext(rip_text_at(i, 0)); }},
    {RipId::RIP_WRITE_MODE, [](I i) { setwritemode(arg(i, 0)); }},
    {RipId::RIP_PIXEL, [](I i) { putpixel(arg(i, 0), arg(i, 1), draw.color); }},
    {RipId::RIP_FONT_STYLE, font_style},
    {RipId::RIP_BEZIER, [](I) { RIP_BEZIER_CURVE(); }},
    {RipId::RIP_ONE_PALETTE, [](I i) { setpalette(arg(i, 0), arg(i, 1)); }},
    {RipId::RIP_COLOR, color},
    {RipId::RIP_GOTOXY, [](I i) { gotoxy(arg(i, 0), arg(i, 1)); }},
    {RipId::RIP_OVAL_PIE_SLICE,
     [](I i) { sector(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), arg(i, 4), arg(i, 5)); }},
    {RipId::RIP_MOVE, [](I i) { moveto(arg(i, 0), arg(i, 1)); }},
    {RipId::RIP_FILLED_OVAL, [](I i) { fillellipse(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3)); }},
    {RipId::RIP_FILL_POLY, [](I i) { polygon(i, true); }},
    {RipId::RIP_FILL_PATTERN, fill_pattern},
    {RipId::RIP_VIEWPORT,
     [](I i) { setviewport(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), 0); }},
    {RipId::RIP_TEXT_WINDOW, [](I) { show_text_box(); }},
    {RipId::RIP_BUTTON_STYLE, [](I) { RIP_BUTTON_STYLE(); }},
    {RipId::RIP_GET_IMAGE, [](I) { RIP_GET_IMAGE(); }},
    {RipId::RIP_LOAD_ICON, [](I) { RIP_LOAD_ICON(); }},
    {RipId::RIP_PUT_IMAGE, [](I) { RIP_PUT_IMAGE(); }},
    {RipId::RIP_BUTTON, [](I) { RIP_BUTTON(); }},
});
// clang-format on

// The extended profile: the commands only its set knows, and the known commands that the
// classic terminal of the 1.54 edition drew its own way (viewports clip, equal angles draw
// nothing, buttons, icons that stay off the clipboard when asked, curves of counted steps).
// clang-format off
constexpr HandlerTable kExtendedHandlers = with(kDefaultHandlers, {
    {RipId::RIP_ARC, arc_unless_empty},
    {RipId::RIP_OVAL, oval_unless_empty},
    {RipId::RIP_VIEWPORT,
     [](I i) { setviewport(arg(i, 0), arg(i, 1), arg(i, 2), arg(i, 3), 1); }},
    {RipId::RIP_LOAD_ICON, [](I) { extended_load_icon(); }},
    {RipId::RIP_BEZIER, [](I) { extended_bezier(); }},
    {RipId::RIP_BUTTON, [](I) { extended_button(); }},
    {RipId::RIP_POLYLINE, polyline},
    {RipId::RIP_OVAL_ARC, oval_unless_empty},
    {RipId::RIP_ERASE_VIEW, [](I) { erase_view(); }},
    {RipId::RIP_ERASE_WINDOW, [](I) { erase_window(); }},
    {RipId::RIP_BEGIN_TEXT, [](I) { begin_region_text(); }},
    {RipId::RIP_REGION_TEXT, [](I) { region_text(); }},
    {RipId::RIP_END_TEXT, [](I) { end_region_text(); }},
    {RipId::RIP_COPY_REGION, [](I) { copy_region(); }},
});
// clang-format on

// The handler tables by HandlersId: the profile's record names the one its commands are drawn
// by.
constexpr const HandlerTable* kHandlerTables[] = {&kDefaultHandlers, &kExtendedHandlers};

const HandlerTable& handlers()
{
    return *kHandlerTables[static_cast<size_t>(rules().handlers)];
}

}   // namespace

bool drawn_by_extended_set_only(RipId id)
{
    const auto k = static_cast<size_t>(id);
    return k < kRipIdCount && kDefaultHandlers[k] == nullptr && kExtendedHandlers[k] != nullptr;
}

const RipCommandInfo& rip_info(RipId id)
{
    // Looked up once: the table is constant for the whole run.
    static const RipCommandInfo* by_id[kRipIdCount] = {};
    static bool filled = false;
    if (!filled) {
        for (const RipCommandInfo& entry : rip_commands()) {
            const auto k = static_cast<size_t>(entry.id);
            if (k < kRipIdCount && by_id[k] == nullptr) {
                by_id[k] = &entry;
            }
        }
        filled = true;
    }
    static const RipCommandInfo kNone{RipId::RIP_NO_MORE, 0, '\0', "", {}};
    const auto k = static_cast<size_t>(id);
    return k < kRipIdCount && by_id[k] != nullptr ? *by_id[k] : kNone;
}

int16_t process_rip_command()
{
    cmd.index = 0;
    const RipCommandInfo* found = rip_identify(cmd.command);
    if (found == nullptr) {
        return 1;
    }
    if (const Handler handler = handlers()[static_cast<size_t>(found->id)]) {
        handler(*found);
    }
    return 1;
}

void RIP_LINE_STYLE()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_LINE_STYLE);
    draw.thickness = rip_arg_at(info, 2);
    draw.upattern = static_cast<uint16_t>(rip_arg_at(info, 1));
    draw.linestyle = rip_arg_at(info, 0);
    setlinestyle(draw.linestyle, draw.upattern, draw.thickness);
}

void show_text_box()
{
    const RipCommandInfo& info = rip_info(RipId::RIP_TEXT_WINDOW);
    // Cell width and height of the five text sizes; any other size code gives a 0 x 0 cell.
    static constexpr int16_t kCells[5][2] = {{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}};
    tw.TEXT_SIZE = rip_arg_at(info, 5);
    const bool known = tw.TEXT_SIZE >= 0 && tw.TEXT_SIZE <= 4;
    tw.TEXT_X = known ? kCells[tw.TEXT_SIZE][0] : 0;
    tw.TEXT_Y = known ? kCells[tw.TEXT_SIZE][1] : 0;
    // Corners come in character cells and are kept in pixels, as 16-bit products.
    tw.TX1 = static_cast<int16_t>(tw.TEXT_X * rip_arg_at(info, 0));
    tw.TY1 = static_cast<int16_t>(tw.TEXT_Y * rip_arg_at(info, 1));
    tw.TX2 = static_cast<int16_t>(tw.TEXT_X * rip_arg_at(info, 2));
    tw.TY2 = static_cast<int16_t>(tw.TEXT_Y * rip_arg_at(info, 3));
    tw.CPX = 0;
    tw.CPY = 0;
}

}   // namespace klarven
