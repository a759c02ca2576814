// The RIP listing: one block per command, chosen by the command table.
#include "decode/block.h"
#include "decode/listing.h"
#include "stream/command_state.h"
#include "stream/command_table.h"

namespace klarven {

namespace {

// Colour 12 is light red and 9 light blue in kColorNames, so an unsupported block stands apart
// from the 7, 14 and 2 of known commands.
constexpr int kUnsupportedLabel = 12;
constexpr int kUnsupportedText = 9;

// Closes its block itself, because the caller returns right after it; a second finish() there
// would write another separator.
void list_unsupported()
{
    block::both(kUnsupportedLabel, "Symbol : ");
    block::both(kUnsupportedText, "KLARVEN - Unsupported command?\n\r");
    block::both(kUnsupportedLabel, "Command: ");
    block::both(kUnsupportedText, cmd.command);
    block::both(kUnsupportedText, "\n\r");
    block::finish();
}

// The parameter lines of a known command, after its symbol and command lines.
void list_parameters(const RipCommandInfo& info)
{
    // There is no default: an id without a case here would get its symbol and command lines but no
    // parameter lines.
    switch (info.id) {
    case RipId::RIP_NO_MORE:
    case RipId::RIP_RESET_WINDOW:
    case RipId::RIP_KILL_MOUSE_FIELDS: break;
    case RipId::RIP_HOME:
    case RipId::RIP_ERASE_EOL: block::both(block::kValue, "\n\r"); break;
    case RipId::RIP_VIEWPORT:
    case RipId::RIP_LINE:
    case RipId::RIP_RECTANGLE:
    case RipId::RIP_BAR:
    case RipId::RIP_CIRCLE:
    case RipId::RIP_FILLED_OVAL:
    case RipId::RIP_OVAL:
    case RipId::RIP_ARC:
    case RipId::RIP_OVAL_PIE_SLICE:
    case RipId::RIP_PIE_SLICE:
    case RipId::RIP_PIXEL:
    case RipId::RIP_FILL:
    case RipId::RIP_MOVE:
    case RipId::RIP_GOTOXY:
    case RipId::RIP_ONE_PALETTE: list_simple_fields(info, " "); break;
    // The last value gets no trailing space here, unlike the group above; list_simple_fields adds
    // the line end in both cases.
    case RipId::RIP_BEZIER: list_simple_fields(info, ""); break;
    case RipId::RIP_POLYGON:
    case RipId::RIP_FILL_POLY: list_polygon(info); break;
    case RipId::RIP_TEXT_WINDOW: list_text_window(info); break;
    case RipId::RIP_FONT_STYLE: list_font_style(info); break;
    case RipId::RIP_TEXT_XY: list_text_xy(info); break;
    case RipId::RIP_TEXT: list_text(info); break;
    case RipId::RIP_COLOR: list_color(info); break;
    case RipId::RIP_FILL_STYLE: list_fill_style(info); break;
    case RipId::RIP_LINE_STYLE: list_line_style(info); break;
    case RipId::RIP_WRITE_MODE: list_write_mode(info); break;
    case RipId::RIP_SET_PALETTE: list_set_palette(info); break;
    case RipId::RIP_FILL_PATTERN: list_fill_pattern(info); break;
    // PLAIN_RIP_ENGLISH takes this id before it gets here; the case only completes the switch.
    case RipId::RIP_BUTTON_STYLE: break;   // listed whole by list_button_style
    case RipId::RIP_BUTTON: list_button(info); break;
    case RipId::RIP_LOAD_ICON: list_load_icon(info); break;
    case RipId::RIP_GET_IMAGE:
    case RipId::RIP_PUT_IMAGE: list_image(info); break;
    case RipId::RIP_MOUSE: list_mouse(info); break;
    // list_extended switches on the id again, so an id added to this group also needs a case
    // there, or it falls to that default and prints nothing.
    case RipId::RIP_POLYLINE:
    case RipId::RIP_OVAL_ARC:
    case RipId::RIP_ERASE_VIEW:
    case RipId::RIP_ERASE_WINDOW:
    case RipId::RIP_BEGIN_TEXT:
    case RipId::RIP_REGION_TEXT:
    case RipId::RIP_END_TEXT:
    case RipId::RIP_COPY_REGION:
    case RipId::RIP_WRITE_ICON:
    case RipId::RIP_DEFINE:
    case RipId::RIP_QUERY:
    case RipId::RIP_READ_SCENE:
    case RipId::RIP_FILE_QUERY: list_extended(info); break;
    }
}

}   // namespace

void PLAIN_RIP_ENGLISH()
{
    // Must come before the block: the first call clears the screen and writes the heading straight
    // to the echo file, while block text is held back until later.
    listing_begin();
    block::begin();
    const RipCommandInfo* info = rip_identify(cmd.command);
    if (info == nullptr) {
        list_unsupported();
        return;
    }
    // list_button_style calls heading_lines itself, so calling it here too would print those lines
    // twice. Esc at its pause exits the program, and finish() below is then not reached.
    if (info->id == RipId::RIP_BUTTON_STYLE) {
        // Parses the style first and may pause for a key inside its block.
        list_button_style(*info);
    } else {
        block::heading_lines(*info);
        list_parameters(*info);
    }
    // The fill-pattern chart keeps an empty line before the separator on the console only.
    block::finish(info->id == RipId::RIP_FILL_PATTERN);
}

}   // namespace klarven
