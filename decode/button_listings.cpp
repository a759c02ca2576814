// Listings of the level-1 commands: button style with its flag table and pause, buttons,
// icons, clipboard images and mouse fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "console/waits.h"
#include "decode/block.h"
#include "decode/listing.h"
#include "render/draw_state.h"
#include "render/render.h"
#include "state/options.h"
#include "stream/command_table.h"

namespace klarven {

namespace {

constexpr int kFlagTitle = 13;
constexpr int kFlagValue = 10;
constexpr int kFlagColumn = 45;

void line_end()
{
    block::both(block::kValue, "\n\r");
}

// Label of a colour field, then its name in the colour it names, on a line of its own.
void color_field(const RipCommandInfo& info, int index)
{
    const int16_t value = block::value(info, index);
    block::label(info, index);
    block::colored(value, megacolor(value));
    block::colored(value, "\n\r");
}

// The pause before the flag table (console only): the run's pacing first, then a waiting key
// is looked at, which may hold the listing (p) or end the program (Esc).
void button_style_pause()
{
    if (opt.EGAVGA_MODE == OFF) {
        if (opt.STEP_MODE != OFF) {
            getch();
        }
        if (opt.DELAY_MODE != OFF) {
            delay(opt.DELAY);
        }
    }
    if (kbhit()) {
        const int key = getch();
        if (key == 27) {
            abort_listing();
        }
        if (key == 'p') {
            getch();
        }
    }
}

// One text of the button text: the run from `*at` up to the next '<' or '>' (or the end).
std::string take_run(const char*& at)
{
    const size_t n = std::strcspn(at, "<>");
    std::string run(at, n);
    at += n;
    return run;
}

void skip_separators(const char*& at)
{
    at += std::strspn(at, "<>");
}

}   // namespace

void list_button_style(const RipCommandInfo& info)
{
    RIP_BUTTON_STYLE();
    block::heading_lines(info);

    block::field(info, 0, "   ");   // wid
    block::field(info, 1, "   ");   // hgt
    block::field(info, 2, "   ");   // orient
    block::label(info, 3);          // flags, a 16-bit set shown unsigned
    block::number(static_cast<uint16_t>(block::value(info, 3)), "   ");
    block::field(info, 4, "\n\r");   // size

    for (int i = 5; i <= 9; ++i) {   // dfore, dback, bright, dark, surface
        color_field(info, i);
    }
    block::field(info, 10, "  ");   // grp_no
    block::field(info, 11, "  ");   // flags2
    color_field(info, 12);          // uline_col
    color_field(info, 13);          // corner_col

    block::label(info, 14);
    for (int i = 14; i <= 17; ++i) {
        block::number(block::value(info, i), " ");
    }

    block::show();   // the lines so far stand on the console while it waits
    button_style_pause();

    block::both(kFlagTitle, "\n\r            -= FLAG VALUES =-\n\r");
    for (const ButtonFlag& f : kButtonFlags) {
        block::both(block::kValue, "\n\r");
        block::both(block::kValue, f.meaning);
        block::echo(f.tabs);
        block::console_column(kFlagColumn);
        block::both(kFlagValue, button.*f.word != 0 ? "TRUE" : "FALSE");
    }
    line_end();
}

void list_button(const RipCommandInfo& info)
{
    block::field(info, 0, " ");
    block::field(info, 1, " ");
    block::field(info, 2, " ");
    block::field(info, 3, "\n\r");
    block::field(info, 4, " ");   // hotkey
    block::field(info, 5, " ");   // flags
    block::field(info, 6, "\n\r");

    // The button text: the icon name up to the first '<' or '>', then the label and the host
    // command, each a run between separators; a run of separators counts as one.
    const char* at = block::text_from(block::param(info, 7).pos);
    const std::string icon = take_run(at);
    skip_separators(at);
    const bool has_label = *at != '\0';
    const std::string label = take_run(at);
    skip_separators(at);
    const bool has_host = *at != '\0';
    const std::string host = take_run(at);

    block::label("icon:");
    block::both(block::kValue, icon.c_str());
    line_end();
    block::label("label:");
    block::both(block::kValue, has_label ? label.c_str() : "(null)");
    line_end();
    block::label("host_cmd:");
    block::both(block::kValue, has_host ? host.c_str() : "(null)");
    line_end();
}

void list_load_icon(const RipCommandInfo& info)
{
    block::field(info, 0, " ");      // x2
    block::field(info, 1, " ");      // y2
    block::field(info, 2, " ");      // mode
    block::field(info, 3, " ");      // clipboard
    block::field(info, 4, "\n\r");   // res
    // The file name is shown whole, however long.
    block::label(info, 5);
    block::both(block::kValue, block::text_from(block::param(info, 5).pos));
    line_end();
}

void list_image(const RipCommandInfo& info)
{
    const int last = static_cast<int>(info.params.size()) - 1;
    block::fields(info, 0, last + 1, "\n\r");   // the last is res
}

void list_mouse(const RipCommandInfo& info)
{
    block::fields(info, 0, 7, " ");   // num, x0, y0, x1, y1, clk, clr
    block::label(info, 7);
    for (int i = 7; i <= 11; ++i) {   // the five res digits
        block::number(block::value(info, i), " ");
    }
    block::label(info, 12);
    block::both(block::kValue, block::text_from(block::param(info, 12).pos));
    block::both(block::kValue, " ");
    line_end();
}

}   // namespace klarven
