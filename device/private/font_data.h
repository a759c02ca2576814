// Font data made at build time by tools/fontconv from the glyph sources in device/fonts/
// (see cmake/fonts.cmake and device/fonts/README.md).
#pragma once

#include <cstdint>

namespace klarven {

// Code page 437 bitmap glyphs, one byte per row, bit 7 the leftmost pixel.
extern const uint8_t kGlyphsBitmap8x8[256][8];      // font 0
extern const uint8_t kGlyphsConsole8x14[256][14];   // the console's cells over the picture

// A stroked font in its design units: x from the pen, y up from the baseline. A glyph is its
// advance and its points, from `first` in the font's point list; a point of (kStrokePenUp, any)
// lifts the pen. The metrics say where the text lies: the cap line and the descender, above and
// below the baseline, and the height of a capital.
constexpr int8_t kStrokePenUp = -128;
struct StrokeGlyph {
    int16_t advance;
    uint16_t first, count;
};
struct StrokeFontData {
    const StrokeGlyph* glyphs;   // from first_char on; a character past them has none
    int first_char;
    int glyph_count;
    const int8_t* points;   // x, y pairs
    int cap_line, descender, capital;
};
// The stroked fonts, each from the source file of its name.
extern const StrokeFontData kGlyphsTriplex;
extern const StrokeFontData kGlyphsSmall;
extern const StrokeFontData kGlyphsSansSerif;
extern const StrokeFontData kGlyphsGothic;
extern const StrokeFontData kGlyphsScript;
extern const StrokeFontData kGlyphsSimplex;
extern const StrokeFontData kGlyphsTriplexScript;
extern const StrokeFontData kGlyphsComplex;
extern const StrokeFontData kGlyphsEuropean;
extern const StrokeFontData kGlyphsBold;

}   // namespace klarven
