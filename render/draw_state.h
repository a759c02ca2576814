// The RIP drawing state: what the renderer remembers from command to command for the whole run.
//
// Written by render/. `color` is also written by the ANSI interpreter (bbs/) and by the driver's
// bottom line (app/). The records start at zero when the program starts and are never reset
// afterwards, not even between files: graphics start-up resets the device, not these.
#pragma once

#include <cstdint>
#include <vector>

namespace klarven {

struct DrawState {
    int16_t color = 0;
    int16_t fill_pattern = 0;
    int16_t fill_color = 0;
    int16_t linestyle = 0;
    uint16_t upattern = 0;
    int16_t thickness = 0;
    int16_t text_font = 0;
    int16_t text_direction = 0;
    int16_t text_size = 0;
    int16_t text_justify_horiz = 0;   // nothing sets these two: they stay left / bottom
    int16_t text_justify_vert = 0;
    void reset() { *this = DrawState{}; }
};
extern DrawState draw;

// The button style of the last RIP_BUTTON_STYLE; each flag word is its field masked with its
// own bit (0 or the bit's value). Read by the button listing (decode/) as well.
struct ButtonStyle {
    int16_t but_width = 0, but_hight = 0, but_orient = 0;
    uint16_t but_flag1_1 = 0, but_flag1_2 = 0, but_flag1_4 = 0, but_flag1_8 = 0, but_flag1_16 = 0,
             but_flag1_32 = 0, but_flag1_64 = 0, but_flag1_128 = 0, but_flag1_256 = 0,
             but_flag1_512 = 0, but_flag1_1024 = 0, but_flag1_2048 = 0, but_flag1_4096 = 0,
             but_flag1_8192 = 0, but_flag1_16384 = 0, but_flag1_32768 = 0;
    int16_t but_size = 0, but_dfore = 0, but_dback = 0, but_bright = 0, but_dark = 0,
            but_surface = 0, but_grp_no = 0;
    uint16_t but_flag2_1 = 0, but_flag2_2 = 0, but_flag2_4 = 0, but_flag2_8 = 0, but_flag2_16 = 0;
    int16_t but_uline_col = 0, but_corner_col = 0, but_reserved = 0;
    void reset() { *this = ButtonStyle{}; }
};
extern ButtonStyle button;

// The 21 button flags: the flag word of the record, the field it comes from (1: `flags`,
// 2: `flags2`) and its bit, what the flag means as the listing shows it, and the TABs that
// stand in the echo file where the console moves to the value's column.
struct ButtonFlag {
    uint16_t ButtonStyle::*word;
    int8_t field;
    uint16_t bit;
    const char* meaning;
    const char* tabs;
};
inline constexpr ButtonFlag kButtonFlags[21] = {
    {&ButtonStyle::but_flag1_1, 1, 1, "Button is a \"Clipboard Button\"", "\t\t"},
    {&ButtonStyle::but_flag1_2, 1, 2, "Button is \"invertable\"", "\t\t\t"},
    {&ButtonStyle::but_flag1_4, 1, 4, "Reset screen after button click", "\t\t"},
    {&ButtonStyle::but_flag1_8, 1, 8, "Display Chisel special effect", "\t\t"},
    {&ButtonStyle::but_flag1_16, 1, 16, "Display Recessed special effect", "\t\t"},
    {&ButtonStyle::but_flag1_32, 1, 32, "Dropshadow the label (if any)", "\t\t"},
    {&ButtonStyle::but_flag1_64, 1, 64, "Auto-stamp image onto Clipboard", "\t\t"},
    {&ButtonStyle::but_flag1_128, 1, 128, "Button is an \"Icon Button\"", "\t\t"},
    {&ButtonStyle::but_flag1_256, 1, 256, "Button is a \"Plain Button\"", "\t\t"},
    {&ButtonStyle::but_flag1_512, 1, 512, "Display Bevel special effect", "\t\t"},
    {&ButtonStyle::but_flag1_1024, 1, 1024, "Button is a Mouse Button", "\t\t"},
    {&ButtonStyle::but_flag1_2048, 1, 2048, "Underline hot-key in label", "\t\t"},
    {&ButtonStyle::but_flag1_4096, 1, 4096, "Make Icon Button use Hot Icons", "\t\t"},
    {&ButtonStyle::but_flag1_8192, 1, 8192, "Adjust vert. centering of label", "\t\t"},
    {&ButtonStyle::but_flag1_16384, 1, 16384, "Button belongs to a Radio Group", "\t\t"},
    {&ButtonStyle::but_flag1_32768, 1, 32768, "Display Sunken special effect", "\t\t"},
    {&ButtonStyle::but_flag2_1, 2, 1, "Button is in a Ckeckbox Group", "\t\t"},
    {&ButtonStyle::but_flag2_2, 2, 2, "Hilight Hotkey character", "\t\t"},
    {&ButtonStyle::but_flag2_4, 2, 4, "Explode (Zoom Out when clicked)", "\t\t"},
    {&ButtonStyle::but_flag2_8, 2, 8, "Left Justify Label (top/cent/bot)", "\t"},
    {&ButtonStyle::but_flag2_16, 2, 16, "Right Justify Label", "\t\t\t"},
};

// Work buffers of the dispatcher: the user fill pattern and the polygon vertex list.
constexpr int kPolyWords = 1600;   // 800 x, y pairs
struct RenderBuffers {
    char user_fill_pattern[16] = {};
    int16_t polypoints[kPolyWords] = {};
    void reset() { *this = RenderBuffers{}; }
};
extern RenderBuffers buffers;

// The region text of the extended command set: the rectangle of the last RIP_BEGIN_TEXT, in
// viewport coordinates, and the top of its next line, while the block is open.
struct TextBlock {
    bool open = false;
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int16_t next_top = 0;
    void reset() { *this = TextBlock{}; }
};
extern TextBlock text_block;

// The clipboard `image`: one image block (device layout), empty until the first capture or
// icon. Shared by the RIP clipboard commands and the driver's end-of-file status box; whoever
// stores a new block releases the old one first.
struct Clipboard {
    std::vector<uint8_t> image;
    void reset() { image = {}; }
};
extern Clipboard clipboard;

}   // namespace klarven
