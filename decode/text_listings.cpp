// Listings of the text, style and palette commands, with their tables of value texts.
#include <cstdint>
#include <cstdio>

#include "decode/block.h"
#include "decode/listing.h"
#include "stream/command_table.h"

namespace klarven {

namespace {

// Prints one command's parameters as labels and values, turning coded numbers into words where a
// table exists. Each listing function reads its parameters by position through the block helpers,
// so the literal indexes must agree with the parameter order that `info` describes. The small
// helpers map a number to its text and give an empty string for a value they don't know, so the
// label still appears with nothing after it. No state is kept here between calls.
const char* text_window_size(int value)
{
    static constexpr const char* kSizes[5] = {"8 x 8  ", "7 x 8  ", "8 x 14 ", "7 x 14 ",
                                              "16 x 14"};
    return value >= 0 && value < 5 ? kSizes[value] : "";
}

const char* font_direction(int value)
{
    switch (value) {
    case 0: return "Horizontal";
    case 1: return "Vertical  ";
    default: return "";
    }
}

const char* write_mode(int value)
{
    switch (value) {
    case 0: return "Overwrite";
    case 1: return "XOR/Complimentary";
    default: return "";
    }
}

// A colour value shown by its name, on the console in the colour it names.
void color_name(int16_t value)
{
    block::colored(value, megacolor(value));
    // The separating space goes out under the same colour value as the name, not as ordinary value
    // text.
    block::colored(value, " ");
}

void line_end()
{
    // The line feed moves down and the carriage return then goes back to column 1; on the console
    // a line feed in coloured text keeps the column.
    block::both(block::kValue, "\n\r");
}

}   // namespace

void list_text_window(const RipCommandInfo& info)
{
    block::fields(info, 0, 4, " ");
    block::label(info, 4);
    // Only 0 means truncation; every other value, not just 1, is listed as "Wrap".
    block::both(block::kValue, block::value(info, 4) == 0 ? "Truncate" : "Wrap");
    block::label("\n\r");
    block::label(info, 5);
    block::both(block::kValue, text_window_size(block::value(info, 5)));
    line_end();
}

void list_font_style(const RipCommandInfo& info)
{
    static constexpr const char* kFonts[5] = {
        "Default 8x8 font (bit-mapped)", "Triplex Font (scalable)  ", "Small Font (scalable)  ",
        "Sans Serif Font (scalable)  ",  "Gothic Font (scalable)  ",
    };
    // Shared by both formatted texts below. The longer one, with two 11-character numbers, takes
    // 47 characters and the terminator.
    char text[64];
    const int font = block::value(info, 0);
    block::label(info, 0);
    if (font >= 0 && font < 5) {
        block::both(block::kValue, kFonts[font]);
    } else {
        // Unlike the other tables, an unknown font keeps its number visible: 7 gives "Unknown Font
        // #7".
        std::snprintf(text, sizeof text, "Unknown Font #%d", font);
        block::both(block::kValue, text);
    }

    block::label("\n\r");
    block::label(info, 1);
    block::both(block::kValue, font_direction(block::value(info, 1)));

    const int size = block::value(info, 2);
    block::label("\n\r");
    block::label(info, 2);
    std::snprintf(text, sizeof text, "Magnification factor %d (x%d)", size, size);
    block::both(block::kValue, text);

    block::label("\n\r");
    block::field(info, 3, " ");
    line_end();
}

void list_text_xy(const RipCommandInfo& info)
{
    block::fields(info, 0, 2, " ");
    // The text follows the two coordinates, hence index 2; list_text has none before it and passes
    // 0.
    list_text_field(info, 2);
}

void list_text(const RipCommandInfo& info)
{
    list_text_field(info, 0);
}

void list_text_field(const RipCommandInfo& info, int index)
{
    // The text is shown as it stands; nothing in it is interpreted.
    block::label(info, index);
    block::both(block::kValue, block::text_from(block::param(info, index).pos));
    block::both(block::kValue, " ");
    line_end();
}

void list_color(const RipCommandInfo& info)
{
    block::label(info, 0);
    color_name(block::value(info, 0));
    line_end();
}

void list_fill_style(const RipCommandInfo& info)
{
    block::field(info, 0, " ");
    block::label(info, 1);
    color_name(block::value(info, 1));
    line_end();
}

void list_line_style(const RipCommandInfo& info)
{
    block::field(info, 0, " ");
    // The user pattern is a 16-bit bit field, shown unsigned.
    block::label(info, 1);
    // Without the cast a pattern with its top bit set could print as negative: -1 becomes 65535.
    block::number(static_cast<uint16_t>(block::value(info, 1)), " ");
    block::field(info, 2, " ");
    line_end();
}

void list_write_mode(const RipCommandInfo& info)
{
    block::label(info, 0, ": ");
    block::both(block::kValue, write_mode(block::value(info, 0)));
    line_end();
}

void list_set_palette(const RipCommandInfo& info)
{
    char text[32];
    for (int k = 0; k < 16; ++k) {
        const int16_t entry = block::value(info, k);
        block::label(info, k);
        std::snprintf(text, sizeof text, "%d\n\r", entry);
        // The colour comes from the entry's value, not from its slot `k`. The text carries its own
        // line end, so the call after the loop adds a blank line.
        block::colored(entry, text);
    }
    line_end();
}

void list_fill_pattern(const RipCommandInfo& info)
{
    // Code page 437: DB is the full block, DA the corner and B4 the right tee.
    block::label("bit:  7 6 5 4 3 2 1 0\n\r");
    block::label("     \xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\xDA\xB4\n\r");
    // Two characters for each of the eight bits, and the terminator.
    char cells[17];
    for (int k = 0; k < 8; ++k) {
        const int row = block::value(info, k);
        block::label(info, k, ":  ");
        // The highest bit is leftmost, matching the header: bit 7 fills cells 0 and 1, bit 0 cells
        // 14 and 15. A row of 0x81 therefore shows a block at each edge, and bits above 7 are
        // ignored.
        for (int bit = 7; bit >= 0; --bit) {
            const char c = (row >> bit) & 1 ? '\xDB' : ' ';
            cells[2 * (7 - bit)] = c;
            cells[2 * (7 - bit) + 1] = c;
        }
        cells[16] = '\0';
        block::both(block::kValue, cells);
        line_end();
    }
}

}   // namespace klarven
