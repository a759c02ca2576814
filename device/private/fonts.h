// The glyph interface between the text code and the fonts: a font hands out glyph bitmaps
// (font 0) or stroke lists (fonts 1 to 4) with their advances; it does not draw.
#pragma once

#include <cstdint>

#include "device/private/font_data.h"

namespace klarven {

// The 8 x 8 rows of a code page 437 character.
inline const uint8_t* bitmap_glyph8(uint8_t ch)
{
    return kFont8x8[ch];
}
inline const uint8_t* bitmap_glyph14(uint8_t ch)
{
    return kFont8x14[ch];
}

} // namespace klarven
