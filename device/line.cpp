// Lines: clipping, the Bresenham walker with line patterns and thickness, and the outline
// primitives built on it (line, lineto, linerel, rectangle, drawpoly).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "device/graphics.h"
#include "device/private/gfx.h"

namespace klarven {

namespace {

constexpr unsigned kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

enum : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

int outcode(long long x, long long y, const ClipRect& c)
{
    int code = 0;
    if (x < c.left) {
        code |= kLeft;
    } else if (x > c.right) {
        code |= kRight;
    }
    if (y < c.top) {
        code |= kTop;
    } else if (y > c.bottom) {
        code |= kBottom;
    }
    return code;
}

// Cohen-Sutherland: moves the outside end (the first if both are) onto the first edge it
// violates, left, right, top, bottom, until both ends are inside or the line is dropped.
bool clip_line(long long& x0, long long& y0, long long& x1, long long& y1, const ClipRect& c)
{
    for (int round = 0; round < 16; ++round) {
        const int c0 = outcode(x0, y0, c);
        const int c1 = outcode(x1, y1, c);
        if ((c0 | c1) == 0) {
            return true;
        }
        if ((c0 & c1) != 0) {
            return false;
        }
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        long long& x = first ? x0 : x1;
        long long& y = first ? y0 : y1;
        const long long dx = x1 - x0;
        const long long dy = y1 - y0;
        if (code & (kLeft | kRight)) {
            const long long edge = (code & kLeft) ? c.left : c.right;
            y += static_cast<long long>(static_cast<__int128>(edge - x) * dy / dx);
            x = edge;
        } else {
            const long long edge = (code & kTop) ? c.top : c.bottom;
            x += static_cast<long long>(static_cast<__int128>(edge - y) * dx / dy);
            y = edge;
        }
    }
    return false;
}

// Walks a clipped line downwards (or along its given direction when horizontal) and sets the
// pixels whose pattern bit is 1. Coordinates are on screen.
void walk_line(int x0, int y0, int x1, int y1, unsigned pattern, bool xor_ok)
{
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int dx = std::abs(x1 - x0);
    const int dy = y1 - y0;
    const int sx = x1 >= x0 ? 1 : -1;
    Framebuffer& fb = framebuffer();
    const uint8_t col = uint8_t(gfx.color & 15);
    const bool do_xor = xor_writes(xor_ok);
    pattern &= 0xFFFF;
    fb.dirty = true;
    if (dy == 0 && pattern == 0xFFFF && !do_xor) {
        // A solid horizontal line is one run of the colour.
        std::memset(&fb.pixels[y0][std::min(x0, x1)], col, size_t(dx + 1));
        return;
    }
    // The walk moves an offset into the framebuffer: one pixel along x, one row along y.
    uint8_t* const base = &fb.pixels[0][0];
    long p = long(y0) * kScreenWidth + x0;
    auto set = [&](int i) {
        if ((pattern >> (i & 15)) & 1) {
            base[p] = written_pixel(base[p], col, do_xor);
        }
    };
    if (dx >= dy) {
        const int a = dx, b = dy;
        int err = (a + 1) / 2;
        for (int i = 0; i <= a; ++i, p += sx) {
            set(i);
            err -= b;
            if (err <= 0) {
                p += kScreenWidth;
                err += a;
            }
        }
    } else {
        const int a = dy, b = dx;
        int err = (a + 1) / 2;
        for (int i = 0; i <= a; ++i, p += kScreenWidth) {
            set(i);
            err -= b;
            if (err <= 0) {
                p += sx;
                err += a;
            }
        }
    }
}

void thin_line(long long x0, long long y0, long long x1, long long y1, unsigned pattern,
               bool xor_ok)
{
    const ClipRect c = clip_rect();
    ScreenPoint a = to_screen(x0, y0);
    ScreenPoint b = to_screen(x1, y1);
    if (!clip_line(a.x, a.y, b.x, b.y, c)) {
        return;
    }
    walk_line(int(a.x), int(a.y), int(b.x), int(b.y), pattern, xor_ok);
}

}   // namespace

unsigned line_pattern()
{
    return gfx.line_style == 4 ? (gfx.upattern & 0xFFFF) : kLinePatterns[gfx.line_style];
}

void draw_line(long long x0, long long y0, long long x1, long long y1, unsigned pattern,
               int thickness, bool xor_ok)
{
    thin_line(x0, y0, x1, y1, pattern, xor_ok);
    if (thickness != 3) {
        return;
    }
    // Two parallel lines, one pixel to each side across the minor axis.
    const bool x_major = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    const int ox = x_major ? 0 : 1;
    const int oy = x_major ? 1 : 0;
    thin_line(x0 - ox, y0 - oy, x1 - ox, y1 - oy, pattern, xor_ok);
    thin_line(x0 + ox, y0 + oy, x1 + ox, y1 + oy, pattern, xor_ok);
}

void line(int x0, int y0, int x1, int y1)
{
    draw_line(x0, y0, x1, y1, line_pattern(), gfx.thickness, true);
}

void lineto(int x, int y)
{
    line(gfx.cpx, gfx.cpy, x, y);
    gfx.cpx = x;
    gfx.cpy = y;
}

void linerel(int dx, int dy)
{
    lineto(gfx.cpx + dx, gfx.cpy + dy);
}

void rectangle(int left, int top, int right, int bottom)
{
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
}

void drawpoly(int npoints, const int16_t* points)
{
    if (points == nullptr) {
        return;
    }
    for (int i = 0; i + 1 < npoints; ++i) {
        line(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3]);
    }
}

}   // namespace klarven
