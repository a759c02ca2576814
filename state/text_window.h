// The text window: where plain text, ANSI sequences and WildCat! macros are drawn.
//
// Written by graphics start-up (app/), by RIP_TEXT_WINDOW (render/), and by text runs, ANSI
// sequences and WildCat! codes (bbs/). 16-bit values, all 0 when the program starts; graphics
// start-up sets the window, cell size and cursor anew for every file, and nothing resets
// TEXT_SIZE, bkcolor, BOLD or the saved cursor.
#pragma once

#include <cstdint>

namespace klarven {

struct TextWindow {
    int16_t TX1 = 0, TY1 = 0, TX2 = 0, TY2 = 0;   // window edges, screen pixels
    int16_t TEXT_SIZE = 0;                        // size code 0..4
    int16_t TEXT_X = 0, TEXT_Y = 0;               // cell width and height, pixels
    int16_t CPX = 0, CPY = 0;                     // cursor, pixels from (TX1, TY1)
    int16_t save_CPX = 0, save_CPY = 0;           // the ANSI saved cursor
    int16_t bkcolor = 0;                          // cell background colour
    int16_t BOLD = 0;                             // ANSI bold, ON or OFF
    void reset() { *this = TextWindow{}; }
};
extern TextWindow tw;

}   // namespace klarven
