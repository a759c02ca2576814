// The one table of RIP commands: letters, symbol names and parameter layouts, used by the
// renderer (render/) and by the command-only listing (decode/) alike. The run's profile names
// the command set (state/profile.h): the default one, or the extended one with the further
// commands of the format's 1.54 edition.
#pragma once

#include <cstdint>
#include <span>

#include "stream/command_state.h"

namespace klarven {

// clang-format off
enum class RipId : uint8_t {
    // level 0
    RIP_NO_MORE, RIP_RESET_WINDOW, RIP_LINE_STYLE, RIP_ERASE_EOL, RIP_TEXT_XY, RIP_ARC, RIP_BAR,
    RIP_CIRCLE, RIP_FILL, RIP_HOME, RIP_PIE_SLICE, RIP_LINE, RIP_OVAL, RIP_POLYGON,
    RIP_SET_PALETTE, RIP_RECTANGLE, RIP_FILL_STYLE, RIP_TEXT, RIP_WRITE_MODE, RIP_PIXEL,
    RIP_FONT_STYLE, RIP_BEZIER, RIP_ONE_PALETTE, RIP_COLOR, RIP_GOTOXY, RIP_OVAL_PIE_SLICE,
    RIP_MOVE, RIP_FILLED_OVAL, RIP_FILL_POLY, RIP_FILL_PATTERN, RIP_VIEWPORT, RIP_TEXT_WINDOW,
    // level 1
    RIP_BUTTON_STYLE, RIP_GET_IMAGE, RIP_LOAD_ICON, RIP_KILL_MOUSE_FIELDS, RIP_MOUSE,
    RIP_PUT_IMAGE, RIP_BUTTON,
    // the extended set only: level 0
    RIP_POLYLINE, RIP_OVAL_ARC, RIP_ERASE_VIEW, RIP_ERASE_WINDOW,
    // level 1
    RIP_BEGIN_TEXT, RIP_REGION_TEXT, RIP_END_TEXT, RIP_COPY_REGION, RIP_WRITE_ICON, RIP_DEFINE,
    RIP_QUERY, RIP_READ_SCENE, RIP_FILE_QUERY,
};
// clang-format on

// One field of a command: its name, its first position in the command text and its width in
// MegaNum digits; width 0 marks a text field that runs to the end of the command.
struct RipParam {
    const char* name;
    int16_t pos;
    int16_t width;
};

struct RipCommandInfo {
    RipId id;
    int8_t level;                       // 0 or 1
    char letter;                        // the identifying letter (position 0, or 1 at level 1)
    const char* symbol;                 // the name shown in the listing, e.g. "RIP_LINE"
    std::span<const RipParam> params;   // in command order; polygons list only `npoints`
};

// The command in `command` (a RIP command text, NUL-terminated), or nullptr when the run's
// command set does not know it (unknown letter, a level other than 0 or 1, an empty text).
const RipCommandInfo* rip_identify(const char* command);
// The same in the command set `command_set`, whatever the profile.
const RipCommandInfo* rip_identify(const char* command, CommandSetId command_set);

// Every entry: the 32 level-0 commands first, then the 7 of level 1, then the 13 that only
// the extended set knows (4 of level 0, 9 of level 1).
std::span<const RipCommandInfo> rip_commands();

// mega() of a numeric field of the command in cmd.command.
int16_t rip_arg(const RipParam& param);

// Positions of the coordinates of polygon vertex k (counted from 0): x at 4k + 3, y at 4k + 5.
constexpr int16_t rip_poly_x_pos(int k)
{
    return static_cast<int16_t>(4 * k + 3);
}
constexpr int16_t rip_poly_y_pos(int k)
{
    return static_cast<int16_t>(4 * k + 5);
}

}   // namespace klarven
