// The picture a file is written from: the 640 x 350 framebuffer enlarged by whole pixels, and
// optionally stretched to the 4:3 shape it had on a monitor. PNG and GIF export read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/graphics.h"

namespace klarven {

constexpr int kMaxScale     = 8;
constexpr int kAspectHeight = 480;   // rows of the 4:3 picture at scale 1

struct PictureShape {
    int scale   = 1;       // every pixel repeated this many times across and down (1 to 8)
    bool aspect = false;   // rows resampled so the picture is 4:3
    int width() const { return kScreenWidth * scale; }
    int height() const { return (aspect ? kAspectHeight : kScreenHeight) * scale; }
    bool operator==(const PictureShape&) const = default;
};

// At 4:3 a picture row covers less than one screen row, so some picture rows lie across two
// screen rows. Such a row shows the two colours mixed, by whichever of 2:1 or 1:2 is nearer
// the rows' shares, which keeps every one-pixel line of the art visible: each screen row has
// at least two thirds of some picture row. The colours then are the 16 of the palette followed
// by every pair of them mixed 2:1 and 1:2, 256 in all.
constexpr int kPaletteColours = 16;
constexpr int kMixedColours   = 256;

// Maps the framebuffer onto a picture of one shape. Picture pixels are colour indexes into
// palette(): the framebuffer's own indexes, and with `aspect` the mixed ones above 15.
class Picture {
public:
    explicit Picture(const PictureShape& shape = {});
    const PictureShape& shape() const { return shape_; }
    int width() const { return shape_.width(); }
    int height() const { return shape_.height(); }
    int colours() const { return shape_.aspect ? kMixedColours : kPaletteColours; }

    // The colour of every index, from the framebuffer's 6-bit EGA palette; colours() entries.
    void palette(const uint8_t ega[16], Rgb* out) const;

    // Picture rows [first_row, first_row + rows) over the picture columns that screen columns
    // [left, left + columns) become, one index a byte, `stride` bytes from row to row.
    void render(const Framebuffer& fb, int first_row, int rows, int left, int columns,
                uint8_t* out, size_t stride) const;

    // Whether picture row y (above 0) shows the same pixels as the row above it.
    bool repeats_row_above(int y) const
    {
        const Source& a = rows_[static_cast<size_t>(y - 1)];
        const Source& b = rows_[static_cast<size_t>(y)];
        return a.upper == b.upper && a.lower == b.lower && a.mix == b.mix;
    }

    // The picture rows that show screen rows [top, bottom]: [first, last].
    int first_row_of(int screen_row) const { return first_of_[static_cast<size_t>(screen_row)]; }
    int last_row_of(int screen_row) const { return last_of_[static_cast<size_t>(screen_row)]; }

private:
    // Where one picture row comes from: screen row `upper`, mixed with `lower` by `mix`
    // (0: upper alone; 1: two thirds upper; 2: one third upper).
    struct Source {
        int16_t upper, lower;
        uint8_t mix;
    };
    PictureShape shape_;
    std::vector<Source> rows_;
    std::vector<int> first_of_, last_of_;
};

} // namespace klarven
