// Console text drawn over the graphics screen: one 8 x 14 cell in screen coordinates.
#pragma once

#include <cstdint>

namespace klarven {

// Draws code page 437 character `ch` in the cell at column `col`, row `row` (0-based, 80 x 25
// cells of 8 x 14 pixels), glyph in `fg`, the rest of the cell in `bg`. Ignores the viewport.
void draw_console_cell(int col, int row, uint8_t ch, int fg, int bg);

}   // namespace klarven
