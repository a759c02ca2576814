// Font data converted at build time by tools/fontconv (see cmake/fonts.cmake).
#pragma once

#include <cstdint>

namespace klarven {

// Code page 437 bitmap glyphs, one byte per row, bit 7 the leftmost pixel.
extern const uint8_t kFont8x8[256][8];
extern const uint8_t kFont8x14[256][14];

// A stroked glyph: side bearings, the extent of its ink across (the bearings for a glyph
// without points) and its points, in the face's units (y grows downwards, the baseline of
// capitals at 9, their top at -12). A point of (-128, -128) lifts the pen.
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
};
// The Hershey faces the stroked fonts are drawn with, named after their files.
extern const StrokeFontData kFaceRowmant;
extern const StrokeFontData kFaceFutural;
extern const StrokeFontData kFaceRowmans;
extern const StrokeFontData kFaceGothiceng;
extern const StrokeFontData kFaceCursive;
extern const StrokeFontData kFaceTimesib;
extern const StrokeFontData kFaceTimesr;
extern const StrokeFontData kFaceFuturam;

}   // namespace klarven
