// Image blocks: saved screen rectangles in the four-plane layout (imagesize, getimage,
// putimage). A block is never read or written past the size its owner gives.
#include <algorithm>
#include <cstdlib>

#include "device/graphics.h"
#include "device/private/gfx.h"

namespace klarven {

namespace {

constexpr size_t kHeader = 4;

long long extent(int a, int b)
{
    return std::llabs((long long)b - a) + 1;
}

} // namespace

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
    const long long x0 = (long long)std::min(left, right) + gfx.view.left;
    const long long y0 = (long long)std::min(top, bottom) + gfx.view.top;
    const long long w  = extent(left, right);
    const long long h  = extent(top, bottom);
    block[0] = uint8_t((w - 1) & 0xFF);
    block[1] = uint8_t(((w - 1) >> 8) & 0xFF);
    block[2] = uint8_t((h - 1) & 0xFF);
    block[3] = uint8_t(((h - 1) >> 8) & 0xFF);
    const long long row_bytes = 4 * ((w + 7) / 8);
    const long long fit_rows  = (long long)(size - kHeader) / row_bytes;
    const long long rows      = std::min(h, fit_rows);
    const Framebuffer& fb     = framebuffer();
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
        for (long long c = c0; c < c1; ++c) {
            const uint8_t v   = fb.pixels[sy][x0 + c];
            const uint8_t bit = uint8_t(0x80 >> (c & 7));
            const long long byte = c >> 3;
            for (int plane = 0; plane < 4; ++plane) {
                // Planes are stored 3, 2, 1, 0.
                if ((v >> (3 - plane)) & 1) {
                    row[plane * plane_bytes + byte] |= bit;
                }
            }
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
    const long long sx = (long long)x + gfx.view.left;
    const long long sy = (long long)y + gfx.view.top;
    // A block that starts left of or above the screen, or reaches past its right edge, is not
    // drawn; one that reaches past the bottom is cut off there.
    if (sx < 0 || sy < 0 || sx + w > kScreenWidth || sy >= kScreenHeight) {
        return;
    }
    const long long plane_bytes = (w + 7) / 8;
    const long long row_bytes   = 4 * plane_bytes;
    long long rows = std::min(h, (long long)(size - kHeader) / row_bytes);
    rows           = std::min(rows, kScreenHeight - sy);
    Framebuffer& fb = framebuffer();
    for (long long r = 0; r < rows; ++r) {
        const uint8_t* row = block + kHeader + r * row_bytes;
        uint8_t* dst       = &fb.pixels[sy + r][sx];
        for (long long c = 0; c < w; ++c) {
            const long long byte = c >> 3;
            const int shift      = 7 - int(c & 7);
            const uint8_t v = uint8_t((((row[byte] >> shift) & 1) << 3) |
                                      (((row[plane_bytes + byte] >> shift) & 1) << 2) |
                                      (((row[2 * plane_bytes + byte] >> shift) & 1) << 1) |
                                      ((row[3 * plane_bytes + byte] >> shift) & 1));
            uint8_t& p = dst[c];
            switch (op) {
            case COPY_PUT: p = v; break;
            case XOR_PUT: p = uint8_t(p ^ v); break;
            case OR_PUT: p = uint8_t(p | v); break;
            case AND_PUT: p = uint8_t(p & v); break;
            default: p = uint8_t(15 - v); break;
            }
        }
    }
    if (rows > 0) {
        fb.dirty = true;
    }
}

} // namespace klarven
