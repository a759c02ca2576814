// Image blocks: saved screen rectangles in the four-plane layout (imagesize, getimage,
// putimage). A block is never read or written past the size its owner gives.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "device/graphics.h"
#include "device/private/gfx.h"

namespace klarven {

namespace {

constexpr size_t kHeader = 4;

// Eight pixels are handled at once as a little-endian 64-bit word: byte i is the pixel at the
// word's address + i, the leftmost pixel of a group being bit 7 of its plane bytes.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kLowBits = 0x0101010101010101ULL;

// A plane byte spread over eight pixel bytes: bit 7 - i of the index goes to bit 0 of byte i.
constexpr auto kSpread = [] {
    struct Table {
        uint64_t v[256];
    } t{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 8; ++i) {
            if ((b >> (7 - i)) & 1) {
                t.v[b] |= uint64_t(1) << (8 * i);
            }
        }
    }
    return t;
}();

// The plane byte of bit `bit` of eight pixels: the reverse of kSpread. The multiplication
// moves bit 8i of the masked word to bit 63 - i without any two products overlapping.
inline uint8_t gather_plane(uint64_t pixels, int bit)
{
    return uint8_t((((pixels >> bit) & kLowBits) * 0x8040201008040201ULL) >> 56);
}

long long extent(int a, int b)
{
    return std::llabs((long long)b - a) + 1;
}

// Writes one block row of `w` pixels to `dst`, eight at a time, combining each pixel with the
// one on the screen by `combine`.
template <typename Combine>
void put_row(uint8_t* dst, const uint8_t* row, long long w, long long plane_bytes, Combine combine)
{
    auto pixels = [&](long long byte) {
        return (kSpread.v[row[byte]] << 3) | (kSpread.v[row[plane_bytes + byte]] << 2) |
               (kSpread.v[row[2 * plane_bytes + byte]] << 1) |
               kSpread.v[row[3 * plane_bytes + byte]];
    };
    long long c = 0;
    for (; c + 8 <= w; c += 8) {
        uint64_t p;
        std::memcpy(&p, dst + c, 8);
        p = combine(p, pixels(c >> 3));
        std::memcpy(dst + c, &p, 8);
    }
    if (c < w) {
        const uint64_t v = pixels(c >> 3);
        for (int i = 0; c + i < w; ++i) {
            uint8_t& p = dst[c + i];
            p = uint8_t(combine(p, v >> (8 * i)));
        }
    }
}

}   // namespace

unsigned imagesize(int left, int top, int right, int bottom)
{
    const long long w = extent(left, right);
    const long long h = extent(top, bottom);
    const long long bytes_per_plane_row = (w + 7) / 8;
    // Both factors can reach 2^32: stop as soon as the block passes 64 KB.
    if (h >= 65536 || bytes_per_plane_row >= 65536) {
        return 0xFFFF;
    }
    const long long size = 6 + 4 * bytes_per_plane_row * h;
    return size >= 65536 ? 0xFFFFu : unsigned(size);
}

void getimage(int left, int top, int right, int bottom, uint8_t* block, size_t size)
{
    if (block == nullptr || size < kHeader) {
        return;
    }
    const auto [x0, y0] = to_screen(std::min(left, right), std::min(top, bottom));
    const long long w = extent(left, right);
    const long long h = extent(top, bottom);
    block[0] = uint8_t((w - 1) & 0xFF);
    block[1] = uint8_t(((w - 1) >> 8) & 0xFF);
    block[2] = uint8_t((h - 1) & 0xFF);
    block[3] = uint8_t(((h - 1) >> 8) & 0xFF);
    const long long row_bytes = 4 * ((w + 7) / 8);
    const long long fit_rows = (long long)(size - kHeader) / row_bytes;
    const long long rows = std::min(h, fit_rows);
    const Framebuffer& fb = framebuffer();
    const long long plane_bytes = row_bytes / 4;
    for (long long r = 0; r < rows; ++r) {
        uint8_t* row = block + kHeader + r * row_bytes;
        std::fill(row, row + row_bytes, uint8_t(0));
        const long long sy = y0 + r;
        if (sy < 0 || sy >= kScreenHeight) {
            continue;
        }
        // Only the columns on the screen hold pixels; the rest stay 0.
        const long long c0 = std::max<long long>(0, -x0);
        const long long c1 = std::min<long long>(w, kScreenWidth - x0);
        // Indexed as x0 + c, which is on the screen for every c in [c0, c1): a pointer moved by
        // x0 alone would point outside the row whenever the rectangle starts off the screen.
        const uint8_t* src = fb.pixels[sy];
        for (long long c = c0; c < c1;) {
            const long long byte = c >> 3;
            if ((c & 7) == 0 && c + 8 <= c1) {
                // A whole group of eight on the screen.
                uint64_t px;
                std::memcpy(&px, src + x0 + c, 8);
                for (int plane = 0; plane < 4; ++plane) {
                    // Planes are stored 3, 2, 1, 0.
                    row[plane * plane_bytes + byte] = gather_plane(px, 3 - plane);
                }
                c += 8;
                continue;
            }
            const uint8_t v = src[x0 + c];
            const uint8_t bit = uint8_t(0x80 >> (c & 7));
            for (int plane = 0; plane < 4; ++plane) {
                if ((v >> (3 - plane)) & 1) {
                    row[plane * plane_bytes + byte] |= bit;
                }
            }
            ++c;
        }
    }
    // The two spare bytes, when the block has room for them.
    const size_t end = kHeader + size_t(rows * row_bytes);
    for (size_t i = end; i < end + 2 && i < size && rows == h; ++i) {
        block[i] = 0;
    }
}

void putimage(int x, int y, const uint8_t* block, size_t size, int op)
{
    if (block == nullptr || size < kHeader || op < COPY_PUT || op > NOT_PUT) {
        return;
    }
    const long long w = (long long)(block[0] | (block[1] << 8)) + 1;
    const long long h = (long long)(block[2] | (block[3] << 8)) + 1;
    const auto [sx, sy] = to_screen(x, y);
    // A block that starts left of or above the screen, or reaches past its right edge, is not
    // drawn; one that reaches past the bottom is cut off there.
    if (sx < 0 || sy < 0 || sx + w > kScreenWidth || sy >= kScreenHeight) {
        return;
    }
    const long long plane_bytes = (w + 7) / 8;
    const long long row_bytes = 4 * plane_bytes;
    long long rows = std::min(h, (long long)(size - kHeader) / row_bytes);
    rows = std::min(rows, kScreenHeight - sy);
    Framebuffer& fb = framebuffer();
    for (long long r = 0; r < rows; ++r) {
        const uint8_t* row = block + kHeader + r * row_bytes;
        uint8_t* dst = &fb.pixels[sy + r][sx];
        switch (op) {
        case COPY_PUT:
            put_row(dst, row, w, plane_bytes, [](uint64_t, uint64_t v) { return v; });
            break;
        case XOR_PUT:
            put_row(dst, row, w, plane_bytes, [](uint64_t p, uint64_t v) { return p ^ v; });
            break;
        case OR_PUT:
            put_row(dst, row, w, plane_bytes, [](uint64_t p, uint64_t v) { return p | v; });
            break;
        case AND_PUT:
            put_row(dst, row, w, plane_bytes, [](uint64_t p, uint64_t v) { return p & v; });
            break;
        default:
            put_row(dst, row, w, plane_bytes,
                    [](uint64_t, uint64_t v) { return v ^ (15 * kLowBits); });
            break;
        }
    }
    if (rows > 0) {
        fb.dirty = true;
    }
}

}   // namespace klarven
