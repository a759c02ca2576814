// The glyph interface between the text code and the fonts: a font hands out glyph bitmaps
// (font 0) or stroke lists (fonts 1 to 10) with their advances; it does not draw. And the
// fonts of the graphics session: which are registered, for settextstyle and closegraph.
#pragma once

#include <cstdint>

#include "device/private/font_data.h"

namespace klarven {

// The 8 x 8 rows of a code page 437 character.
inline const uint8_t* bitmap_glyph8(uint8_t ch)
{
    return kGlyphsBitmap8x8[ch];
}
inline const uint8_t* bitmap_glyph14(uint8_t ch)
{
    return kGlyphsConsole8x14[ch];
}

// Whether settextstyle may select `font`: 0 to 4 always, 5 to 10 once registered.
bool font_available(int font);
// Forgets the registered fonts when a graphics session ends.
void forget_registered_fonts();

}   // namespace klarven
