// The picture a file is written from: the 640 x 350 framebuffer enlarged by whole pixels, and
// optionally stretched to the 4:3 shape it had on a monitor. PNG and GIF export read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/graphics.h"

namespace klarven {

constexpr int kMaxScale = 8;
constexpr int kAspectHeight = 480;   // rows of the 4:3 picture at scale 1

struct PictureShape {
    int scale = 1;         // every pixel repeated this many times across and down (1 to 8)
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
constexpr int kMixedColours = 256;

// Where one row of a picture stretched to 4:3 comes from: screen row `upper`, mixed with the
// row below, `lower`, by `mix` (0: upper alone; 1: two thirds upper; 2: one third upper).
struct PictureRow {
    int16_t upper, lower;
    uint8_t mix;
    bool operator==(const PictureRow&) const = default;
};

// Row y of a picture `height` rows high that shows the 350 screen rows: the row it lies on,
// and where it lies across two, the lower one with its share rounded to thirds. A picture
// lower than the screen takes the row it starts on. The window follows the same rule.
constexpr PictureRow stretched_row(int y, int height)
{
    // Picture row y covers screen rows [y * 350 / height, (y + 1) * 350 / height), in units
    // of 1/height.
    const int from = y * kScreenHeight;
    const int to = from + kScreenHeight;
    const int upper = from / height;
    const int edge = (upper + 1) * height;
    PictureRow row{static_cast<int16_t>(upper), static_cast<int16_t>(upper), 0};
    if (height < kScreenHeight || to <= edge || upper + 1 >= kScreenHeight) {
        return row;
    }
    const int thirds = (6 * (to - edge) + kScreenHeight) / (2 * kScreenHeight);
    if (thirds >= 3) {
        row.upper = row.lower = static_cast<int16_t>(upper + 1);
    } else if (thirds > 0) {
        row.lower = static_cast<int16_t>(upper + 1);
        row.mix = static_cast<uint8_t>(thirds);
    }
    return row;
}

// One channel of two colours mixed by `mix` as above.
constexpr uint8_t mixed_channel(uint8_t upper, uint8_t lower, int mix)
{
    return mix == 0   ? upper
           : mix == 1 ? static_cast<uint8_t>((2 * upper + lower + 1) / 3)
                      : static_cast<uint8_t>((upper + 2 * lower + 1) / 3);
}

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
    void render(const Framebuffer& fb, int first_row, int rows, int left, int columns, uint8_t* out,
                size_t stride) const;

    // Whether picture row y (above 0) shows the same pixels as the row above it.
    bool repeats_row_above(int y) const
    {
        return rows_[static_cast<size_t>(y - 1)] == rows_[static_cast<size_t>(y)];
    }

    // The picture rows that show screen rows [top, bottom]: [first, last].
    int first_row_of(int screen_row) const { return first_of_[static_cast<size_t>(screen_row)]; }
    int last_row_of(int screen_row) const { return last_of_[static_cast<size_t>(screen_row)]; }

private:
    PictureShape shape_;
    std::vector<PictureRow> rows_;
    std::vector<int> first_of_, last_of_;
};

}   // namespace klarven
