// Font data made at build time by tools/fontconv from the glyph sources in device/fonts/
// (see cmake/fonts.cmake and device/fonts/README.md).
#pragma once

#include <cstdint>

namespace klarven {

// Code page 437 bitmap glyphs, one byte per row, bit 7 the leftmost pixel.
extern const uint8_t kGlyphsBitmap8x8[256][8];      // font 0
extern const uint8_t kGlyphsConsole8x14[256][14];   // the console's cells over the picture

// A stroked glyph: side bearings, the extent of its ink across (the bearings for a glyph
// without points) and its points, in the face's units (y grows downwards, the baseline of
// capitals at 9, their top at -12). A point of (-128, -128) lifts the pen. In a font of
// design units the points are the font's own design points (x from the pen, y up from the
// baseline), the left bearing is 0 and the right one the glyph's advance.
struct StrokeGlyph {
    int8_t left, right;
    int8_t ink_left, ink_right;
    uint16_t first, count;
};
struct StrokeFontData {
    const StrokeGlyph* glyphs;
    int first_char;
    int glyph_count;
    const int8_t* points;   // x, y pairs
    bool design_units;
};
// The stroked fonts, each from the source file of its name.
extern const StrokeFontData kGlyphsTriplex;
extern const StrokeFontData kGlyphsSmall;
extern const StrokeFontData kGlyphsSansSerif;
extern const StrokeFontData kGlyphsSansSerifSingle;
extern const StrokeFontData kGlyphsGothic;
extern const StrokeFontData kGlyphsScript;
extern const StrokeFontData kGlyphsSimplex;
extern const StrokeFontData kGlyphsTriplexScript;
extern const StrokeFontData kGlyphsComplex;
extern const StrokeFontData kGlyphsEuropean;
extern const StrokeFontData kGlyphsBold;

}   // namespace klarven
