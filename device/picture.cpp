// The framebuffer mapped onto a scaled and, if asked, 4:3 picture.
#include "device/picture.h"

#include <algorithm>
#include <cstring>

namespace klarven {

namespace {

// kMix[m][a][b]: the index of upper colour a mixed with lower colour b by m (0: a alone,
// 1: 2a + b, 2: a + 2b, in thirds). Pair a < b has indexes 16 + 2p (a two thirds) and
// 16 + 2p + 1 (a one third), p counting the pairs in order.
struct MixTable {
    uint8_t index[3][16][16];
    uint8_t major[kMixedColours];   // the colour with two thirds of each index
    uint8_t minor[kMixedColours];   // the colour with one third
    MixTable()
    {
        for (int i = 0; i < kPaletteColours; ++i) {
            major[i] = minor[i] = static_cast<uint8_t>(i);
        }
        int next = kPaletteColours;
        for (int a = 0; a < 16; ++a) {
            index[0][a][a] = index[1][a][a] = index[2][a][a] = static_cast<uint8_t>(a);
            for (int b = a + 1; b < 16; ++b) {
                const auto more_a = static_cast<uint8_t>(next++);
                const auto more_b = static_cast<uint8_t>(next++);
                major[more_a] = minor[more_b] = static_cast<uint8_t>(a);
                major[more_b] = minor[more_a] = static_cast<uint8_t>(b);
                index[0][a][b] = static_cast<uint8_t>(a);
                index[0][b][a] = static_cast<uint8_t>(b);
                index[1][a][b] = index[2][b][a] = more_a;
                index[2][a][b] = index[1][b][a] = more_b;
            }
        }
    }
};
const MixTable kMix;

// `scale` copies of `index`: the scales that are powers of two in one store.
inline void repeat(uint8_t* dst, uint8_t index, int scale)
{
    switch (scale) {
    case 2: {
        const uint16_t v = static_cast<uint16_t>(index * 0x0101u);
        std::memcpy(dst, &v, 2);
        break;
    }
    case 4: {
        const uint32_t v = index * 0x01010101u;
        std::memcpy(dst, &v, 4);
        break;
    }
    case 8: {
        const uint64_t v = index * 0x0101010101010101ull;
        std::memcpy(dst, &v, 8);
        break;
    }
    default:
        for (int k = 0; k < scale; ++k) {
            dst[k] = index;
        }
        break;
    }
}

}   // namespace

Picture::Picture(const PictureShape& shape) : shape_(shape)
{
    const int height = shape_.height();
    rows_.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<int16_t>(y / shape_.scale);
        rows_[static_cast<size_t>(y)] =
            shape_.aspect ? stretched_row(y, height) : PictureRow{row, row, 0};
    }
    first_of_.assign(kScreenHeight, height);
    last_of_.assign(kScreenHeight, -1);
    for (int y = 0; y < height; ++y) {
        for (const int16_t r :
             {rows_[static_cast<size_t>(y)].upper, rows_[static_cast<size_t>(y)].lower}) {
            first_of_[static_cast<size_t>(r)] = std::min(first_of_[static_cast<size_t>(r)], y);
            last_of_[static_cast<size_t>(r)] = std::max(last_of_[static_cast<size_t>(r)], y);
        }
    }
}

void Picture::palette(const uint8_t ega[16], Rgb* out) const
{
    for (int i = 0; i < colours(); ++i) {
        const Rgb a = ega_to_rgb(ega[kMix.major[i]]);
        const Rgb b = ega_to_rgb(ega[kMix.minor[i]]);
        const int mix = i < kPaletteColours ? 0 : 1;   // the major colour has two thirds
        out[i] = {mixed_channel(a.r, b.r, mix), mixed_channel(a.g, b.g, mix),
                  mixed_channel(a.b, b.b, mix)};
    }
}

void Picture::render(const Framebuffer& fb, int first_row, int rows, int left, int columns,
                     uint8_t* out, size_t stride) const
{
    const int scale = shape_.scale;
    const auto width = static_cast<size_t>(columns * scale);
    for (int y = first_row; y < first_row + rows; ++y, out += stride) {
        if (y > first_row && repeats_row_above(y)) {
            std::memcpy(out, out - stride, width);
            continue;
        }
        const PictureRow& s = rows_[static_cast<size_t>(y)];
        const uint8_t* upper = fb.pixels[s.upper] + left;
        const uint8_t* lower = fb.pixels[s.lower] + left;
        const auto& mix = kMix.index[s.mix];
        uint8_t* dst = out;
        if (scale == 1) {
            if (s.mix == 0) {
                std::memcpy(dst, upper, width);   // the framebuffer holds indexes 0..15 only
            } else {
                for (int x = 0; x < columns; ++x) {
                    dst[x] = mix[upper[x] & 15][lower[x] & 15];
                }
            }
            continue;
        }
        for (int x = 0; x < columns; ++x) {
            repeat(dst, mix[upper[x] & 15][lower[x] & 15], scale);
            dst += scale;
        }
    }
}

}   // namespace klarven
