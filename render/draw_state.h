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
    int16_t color              = 0;
    int16_t fill_pattern       = 0;
    int16_t fill_color         = 0;
    int16_t linestyle          = 0;
    uint16_t upattern          = 0;
    int16_t thickness          = 0;
    int16_t text_font          = 0;
    int16_t text_direction     = 0;
    int16_t text_size          = 0;
    int16_t text_justify_horiz = 0;   // nothing sets these two: they stay left / bottom
    int16_t text_justify_vert  = 0;
    void reset() { *this = DrawState{}; }
};
extern DrawState draw;

// The button style of the last RIP_BUTTON_STYLE; each flag word is its field masked with its
// own bit (0 or the bit's value). Read by the button listing (decode/) as well.
struct ButtonStyle {
    int16_t but_width = 0, but_hight = 0, but_orient = 0;
    uint16_t but_flag1_1 = 0, but_flag1_2 = 0, but_flag1_4 = 0, but_flag1_8 = 0,
             but_flag1_16 = 0, but_flag1_32 = 0, but_flag1_64 = 0, but_flag1_128 = 0,
             but_flag1_256 = 0, but_flag1_512 = 0, but_flag1_1024 = 0, but_flag1_2048 = 0,
             but_flag1_4096 = 0, but_flag1_8192 = 0, but_flag1_16384 = 0, but_flag1_32768 = 0;
    int16_t but_size = 0, but_dfore = 0, but_dback = 0, but_bright = 0, but_dark = 0,
            but_surface = 0, but_grp_no = 0;
    uint16_t but_flag2_1 = 0, but_flag2_2 = 0, but_flag2_4 = 0, but_flag2_8 = 0,
             but_flag2_16 = 0;
    int16_t but_uline_col = 0, but_corner_col = 0, but_reserved = 0;
    void reset() { *this = ButtonStyle{}; }
};
extern ButtonStyle button;

// Work buffers of the dispatcher: the user fill pattern and the polygon vertex list.
constexpr int kPolyWords = 1600;   // 800 x, y pairs
struct RenderBuffers {
    char user_fill_pattern[16] = {};
    int16_t polypoints[kPolyWords] = {};
    void reset() { *this = RenderBuffers{}; }
};
extern RenderBuffers buffers;

// The clipboard `image`: one image block (device layout), empty until the first capture or
// icon. Shared by the RIP clipboard commands and the driver's end-of-file status box; whoever
// stores a new block releases the old one first.
struct Clipboard {
    std::vector<uint8_t> image;
    void reset() { image = {}; }
};
extern Clipboard clipboard;

} // namespace klarven
