// The RIP dispatcher: one command from cmd.command, identified through the command table and
// carried out on the graphics device.
//
// The drawing-state record is not a mirror of the device. It holds what the screen file last
// asked for; buttons and icon placeholders put it back on the device after they changed the
// device's settings, and RIP_NO_MORE / RIP_FILL_PATTERN change the device without touching it.
// Values the device rejects leave the device as it was while the record still takes them.
#include "render/render.h"

#include "device/console.h"
#include "device/graphics.h"
#include "render/draw_state.h"
#include "render/private/rip_args.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/meganum.h"

namespace klarven {

namespace {

// Vertices a polygon may read: the vertex list holds 800 pairs, one of them the closing copy
// of the first vertex.
constexpr int kMaxPolyVertices = kPolyWords / 2 - 1;

constexpr size_t kRipIdCount = static_cast<size_t>(RipId::RIP_BUTTON) + 1;

// A 2-digit value at a computed position; positions past the command buffer read as 0.
int16_t mega2_at(int position)
{
    return position < kCommandSize ? mega(static_cast<int16_t>(position), 2) : 0;
}

// RIP_POLYGON and RIP_FILL_POLY: the vertices go into `polypoints` at cmd.index, the first one
// is appended once more to close the figure, and the device gets what was stored.
void polygon(const RipCommandInfo& info, bool filled)
{
    int n = rip_arg_at(info, 0);
    if (n > kMaxPolyVertices) {
        n = kMaxPolyVertices;
    }
    int16_t* points = buffers.polypoints;
    for (int k = 0; k < n; ++k) {
        points[cmd.index++] = mega2_at(rip_poly_x_pos(k));
        points[cmd.index++] = mega2_at(rip_poly_y_pos(k));
    }
    points[cmd.index] = points[0];
    points[cmd.index + 1] = points[1];
    cmd.index = static_cast<int16_t>(cmd.index + 2);
    if (filled) {
        fillpoly(n + 1, points);
    } else {
        drawpoly(n + 1, points);
    }
}

// RIP_FILL_PATTERN: eight row bytes into `user_fill_pattern`, then the device's user fill in the
// command's colour. The record's fill style stays, so the next button restores the last
// RIP_FILL_STYLE.
void fill_pattern(const RipCommandInfo& info)
{
    for (size_t row = 0; row < 8; ++row) {
        buffers.user_fill_pattern[cmd.index++] = static_cast<char>(rip_arg_at(info, row) & 0xFF);
    }
    setfillpattern(buffers.user_fill_pattern, rip_arg_at(info, 8));
}

void level1(const RipCommandInfo& info)
{
    switch (info.id) {
    case RipId::RIP_BUTTON_STYLE: RIP_BUTTON_STYLE(); break;
    case RipId::RIP_GET_IMAGE: RIP_GET_IMAGE(); break;
    case RipId::RIP_LOAD_ICON: RIP_LOAD_ICON(); break;
    case RipId::RIP_PUT_IMAGE: RIP_PUT_IMAGE(); break;
    case RipId::RIP_BUTTON: RIP_BUTTON(); break;
    default: break;   // mouse fields are not drawn
    }
}

} // namespace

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
    const RipCommandInfo& info = *found;
    auto arg = [&info](size_t i) { return rip_arg_at(info, i); };

    switch (info.id) {
    case RipId::RIP_NO_MORE: setcolor(7); break;
    case RipId::RIP_RESET_WINDOW: cleardevice(); break;
    case RipId::RIP_LINE_STYLE: RIP_LINE_STYLE(); break;
    case RipId::RIP_ERASE_EOL: clreol(); break;
    case RipId::RIP_TEXT_XY: outtextxy(arg(0), arg(1), rip_text_at(info, 2)); break;
    case RipId::RIP_ARC: arc(arg(0), arg(1), arg(2), arg(3), arg(4)); break;
    case RipId::RIP_BAR: bar(arg(0), arg(1), arg(2), arg(3)); break;
    case RipId::RIP_CIRCLE: circle(arg(0), arg(1), arg(2)); break;
    case RipId::RIP_FILL: floodfill(arg(0), arg(1), arg(2)); break;
    case RipId::RIP_HOME: gotoxy(0, 0); break;
    case RipId::RIP_PIE_SLICE: pieslice(arg(0), arg(1), arg(2), arg(3), arg(4)); break;
    case RipId::RIP_LINE: line(arg(0), arg(1), arg(2), arg(3)); break;
    case RipId::RIP_OVAL: ellipse(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)); break;
    case RipId::RIP_POLYGON: polygon(info, false); break;
    case RipId::RIP_SET_PALETTE:
        for (size_t k = 0; k < 16; ++k) {
            setpalette(static_cast<int>(k), arg(k));
        }
        break;
    case RipId::RIP_RECTANGLE: rectangle(arg(0), arg(1), arg(2), arg(3)); break;
    case RipId::RIP_FILL_STYLE:
        draw.fill_color = arg(1);
        draw.fill_pattern = arg(0);
        setfillstyle(draw.fill_pattern, draw.fill_color);
        break;
    case RipId::RIP_TEXT: outtext(rip_text_at(info, 0)); break;
    case RipId::RIP_WRITE_MODE: setwritemode(arg(0)); break;
    case RipId::RIP_PIXEL: putpixel(arg(0), arg(1), draw.color); break;
    case RipId::RIP_FONT_STYLE:
        draw.text_size = arg(2);
        draw.text_direction = arg(1);
        draw.text_font = arg(0);
        settextstyle(draw.text_font, draw.text_direction, draw.text_size);
        break;
    case RipId::RIP_BEZIER: RIP_BEZIER_CURVE(); break;
    case RipId::RIP_ONE_PALETTE: setpalette(arg(0), arg(1)); break;
    case RipId::RIP_COLOR:
        draw.color = arg(0);
        setcolor(draw.color);
        break;
    case RipId::RIP_GOTOXY: gotoxy(arg(0), arg(1)); break;
    case RipId::RIP_OVAL_PIE_SLICE: sector(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)); break;
    case RipId::RIP_MOVE: moveto(arg(0), arg(1)); break;
    case RipId::RIP_FILLED_OVAL: fillellipse(arg(0), arg(1), arg(2), arg(3)); break;
    case RipId::RIP_FILL_POLY: polygon(info, true); break;
    case RipId::RIP_FILL_PATTERN: fill_pattern(info); break;
    case RipId::RIP_VIEWPORT: setviewport(arg(0), arg(1), arg(2), arg(3), 0); break;
    case RipId::RIP_TEXT_WINDOW: show_text_box(); break;
    default: level1(info); break;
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

} // namespace klarven
