// Filled areas: fill patterns and spans, bar, the scan-line polygon fill and the flood fill.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/scan.h"
#include "device/graphics.h"
#include "device/private/gfx.h"

namespace klarven {

const uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},   // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},   // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},   // light slash
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},   // slash
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},   // backslash
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},   // light backslash
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},   // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},   // cross-hatch
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},   // interleave
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},   // wide dot
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},   // close dot
};

const uint8_t* fill_rows()
{
    return gfx.fill_style == USER_FILL ? gfx.user_pattern : kFillPatterns[gfx.fill_style];
}

namespace {

// Writes screen row y from x0 to x1 (already clipped) with one pattern row: colour where a
// bit is 1, colour 0 where it is 0. The pattern is anchored to the screen.
inline void write_span(int y, int x0, int x1, uint8_t row, uint8_t color)
{
    uint8_t* p = &framebuffer().pixels[y][0];
    if (row == 0xFF || color == 0 || row == 0) {
        std::memset(p + x0, row == 0 ? 0 : color, size_t(x1 - x0 + 1));
        return;
    }
    uint8_t cycle[8];
    for (int i = 0; i < 8; ++i) {
        cycle[i] = ((row >> (7 - i)) & 1) ? color : 0;
    }
    // Up to the first column that is a multiple of 8 pixel by pixel, then eight at a time.
    int x = x0;
    for (; x <= x1 && (x & 7) != 0; ++x) {
        p[x] = cycle[x & 7];
    }
    for (; x + 7 <= x1; x += 8) {
        std::memcpy(p + x, cycle, 8);
    }
    for (; x <= x1; ++x) {
        p[x] = cycle[x & 7];
    }
}

}   // namespace

void fill_span(const ClipRect& c, long long y, long long x0, long long x1)
{
    if (y < c.top || y > c.bottom) {
        return;
    }
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    x0 = std::max<long long>(x0, c.left);
    x1 = std::min<long long>(x1, c.right);
    if (x0 > x1) {
        return;
    }
    write_span(int(y), int(x0), int(x1), fill_rows()[y & 7], uint8_t(gfx.fill_color & 15));
    framebuffer().dirty = true;
}

void bar(int left, int top, int right, int bottom)
{
    const ClipRect c = clip_rect();
    const ScreenPoint from = to_screen(std::min(left, right), std::min(top, bottom));
    const ScreenPoint to = to_screen(std::max(left, right), std::max(top, bottom));
    const long long l = std::max<long long>(from.x, c.left);
    const long long r = std::min<long long>(to.x, c.right);
    const long long t = std::max<long long>(from.y, c.top);
    const long long b = std::min<long long>(to.y, c.bottom);
    if (l > r || t > b) {
        return;
    }
    const uint8_t* rows = fill_rows();
    const uint8_t color = uint8_t(gfx.fill_color & 15);
    for (long long y = t; y <= b; ++y) {
        write_span(int(y), int(l), int(r), rows[y & 7], color);
    }
    framebuffer().dirty = true;
}

// Scan-line fill of a closed polygon (viewport coordinates), even-odd rule. An edge crosses row
// y when y0 <= y < y1, so horizontal edges and the lowest row get no fill of their own. Its
// crossing is x0 + (y - y0) * (x1 - x0) / (y1 - y0), rounded toward zero.
//
// The edges are sorted by their top row and taken into an active list when the scan reaches
// it, and dropped after their last row, so each row looks only at the edges that cross it.
// An active edge steps its crossing from row to row by whole and remainder parts, which gives
// the rounded quotient exactly; the list stays ordered by crossing, so a row's sort finds it
// nearly sorted already.
namespace {

struct PolygonEdge {
    long long y0, y1;        // y0 < y1
    long long x0, dy;        // dy = y1 - y0
    long long step, rest;    // |x1 - x0| = step * dy + rest
    long long whole, part;   // (y - y0) * |x1 - x0| = whole * dy + part, for the current row
    int sign;                // of x1 - x0
    long long x() const { return x0 + sign * whole; }
    // Puts the edge on row y.
    void start(long long y)
    {
        const long long num = (y - y0) * (step * dy + rest);
        whole = num / dy;
        part = num % dy;
    }
    void advance()
    {
        whole += step;
        part += rest;
        if (part >= dy) {
            part -= dy;
            ++whole;
        }
    }
};

}   // namespace

void fill_polygon(int npoints, const long long* xs, const long long* ys)
{
    if (npoints < 2) {
        return;
    }
    const ClipRect c = clip_rect();
    // Only the rows that can be seen are scanned (viewport rows, as the points are).
    const long long origin = to_screen(0, 0).y;
    const long long top = c.top - origin;
    const long long bottom = c.bottom - origin;
    // Kept between fills, so a run of polygons allocates once.
    static std::vector<PolygonEdge> edges;
    static std::vector<PolygonEdge*> active;
    edges.clear();
    for (int i = 0; i < npoints; ++i) {
        const int j = (i + 1) % npoints;
        long long x0 = xs[i], y0 = ys[i], x1 = xs[j], y1 = ys[j];
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (y0 == y1 || y1 <= top || y0 > bottom) {
            continue;
        }
        const long long dy = y1 - y0, dx = x1 > x0 ? x1 - x0 : x0 - x1;
        edges.push_back({y0, y1, x0, dy, dx / dy, dx % dy, 0, 0, x1 < x0 ? -1 : 1});
    }
    std::sort(edges.begin(), edges.end(),
              [](const PolygonEdge& a, const PolygonEdge& b) { return a.y0 < b.y0; });
    active.clear();
    size_t next = 0;
    for (long long y = top; y <= bottom; ++y) {
        if (active.empty()) {
            if (next == edges.size()) {
                break;
            }
            y = std::max(y, edges[next].y0);   // no row above the next edge has a crossing
        }
        for (; next < edges.size() && edges[next].y0 <= y; ++next) {
            edges[next].start(y);
            active.push_back(&edges[next]);
        }
        // Insertion sort by crossing: new edges are at the end, the rest mostly in order.
        for (size_t k = 1; k < active.size(); ++k) {
            PolygonEdge* e = active[k];
            const long long x = e->x();
            size_t m = k;
            for (; m > 0 && active[m - 1]->x() > x; --m) {
                active[m] = active[m - 1];
            }
            active[m] = e;
        }
        for (size_t k = 0; k + 1 < active.size(); k += 2) {
            const ScreenPoint from = to_screen(active[k]->x(), y);
            fill_span(c, from.y, from.x, to_screen(active[k + 1]->x(), y).x);
        }
        // On to the next row: edges whose last row this was leave the list, in order.
        size_t kept = 0;
        for (PolygonEdge* e : active) {
            if (e->y1 > y + 1) {
                e->advance();
                active[kept++] = e;
            }
        }
        active.resize(kept);
    }
}

void fillpoly(int npoints, const int16_t* points)
{
    if (points == nullptr || npoints < 1) {
        return;
    }
    std::vector<long long> xs(static_cast<size_t>(npoints)), ys(static_cast<size_t>(npoints));
    for (int i = 0; i < npoints; ++i) {
        xs[size_t(i)] = points[2 * i];
        ys[size_t(i)] = points[2 * i + 1];
    }
    fill_polygon(npoints, xs.data(), ys.data());
    if (gfx.color == 0) {
        return;
    }
    for (int i = 0; i < npoints; ++i) {
        const int j = (i + 1) % npoints;
        const bool closing = j == 0 && npoints > 1;
        // A list that already repeats its first vertex is not closed a second time.
        if (closing && points[2 * i] == points[0] && points[2 * i + 1] == points[1]) {
            break;
        }
        line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1]);
    }
}

// ---- flood fill ----
//
// Works in horizontal runs from seeds kept on an explicit stack. A run paints from its seed to
// the right and from the pixel left of it to the left, up to the border colour or the
// viewport's edge. The rows above and below are then searched over the run's columns (never
// the viewport's first and last columns) for stretches of non-border pixels; each stretch gives
// one seed at its first pixel that does not yet show the colour the fill would give it. Where
// that test cannot tell (a pattern row of all 0 bits, or fill colour 0) the seed is made at the
// stretch's first pixel and carries a direction: it spreads on only that way. Every pixel starts
// at most one run of each kind (undirected, up, down), so the fill ends on every input.

namespace {

struct Seed {
    int16_t x, y;
    int8_t dir;           // -1 up, 0 undirected, +1 down
    int8_t parent_side;   // -1 parent run above, +1 below, 0 none
    int16_t px0, px1;     // the parent run's columns
};

constexpr size_t kMaxSeeds = size_t(1) << 20;

// Rows are scanned eight pixels at a time as 64-bit words (scan::load8): byte i of a word is
// the pixel at the word's address + i, whatever the machine's byte order.

// The first column in [from, to] whose pixel is `value`, or to + 1.
int find_eq(const uint8_t* row, int from, int to, uint8_t value)
{
    const uint64_t pat = scan::repeat8(value);
    int c = from;
    for (; c + 15 <= to; c += 16) {
        if (const uint32_t m = scan::equal16(row + c, pat)) {
            return c + std::countr_zero(m);
        }
    }
    for (; c + 7 <= to; c += 8) {
        const uint64_t z = scan::zero_bytes(scan::load8(row + c) ^ pat);
        if (z != 0) {
            return c + std::countr_zero(z) / 8;
        }
    }
    for (; c <= to && row[c] != value; ++c) {
    }
    return c;
}

// The first column in [from, to] whose pixel is not `value`, or to + 1.
int find_ne(const uint8_t* row, int from, int to, uint8_t value)
{
    const uint64_t pat = scan::repeat8(value);
    int c = from;
    for (; c + 15 <= to; c += 16) {
        if (const uint32_t m = scan::equal16(row + c, pat) ^ 0xFFFFu) {
            return c + std::countr_zero(m);
        }
    }
    for (; c + 7 <= to; c += 8) {
        const uint64_t d = scan::load8(row + c) ^ pat;
        if (d != 0) {
            return c + std::countr_zero(d) / 8;
        }
    }
    for (; c <= to && row[c] == value; ++c) {
    }
    return c;
}

// The last column in [to, from] whose pixel is `value`, searching down from `from`, or to - 1.
int rfind_eq(const uint8_t* row, int from, int to, uint8_t value)
{
    const uint64_t pat = scan::repeat8(value);
    int c = from;
    for (; c - 15 >= to; c -= 16) {
        if (const uint32_t m = scan::equal16(row + c - 15, pat)) {
            return c - 15 + (31 - std::countl_zero(m));
        }
    }
    for (; c - 7 >= to; c -= 8) {
        const uint64_t z = scan::zero_bytes(scan::load8(row + c - 7) ^ pat);
        if (z != 0) {
            return c - 7 + (63 - std::countl_zero(z)) / 8;
        }
    }
    for (; c >= to && row[c] != value; --c) {
    }
    return c;
}

// The first column in [from, to] that holds `border` or differs from the pattern row `cycle`,
// or to + 1: where a stretch ends or its seed lies, in one pass.
int find_border_or_mismatch(const uint8_t* row, int from, int to, uint8_t border, uint64_t cycle)
{
    int c = from;
    if (c + 15 <= to) {
        // The pattern row as the sixteen bytes from column c see it.
        const uint64_t b8 = scan::repeat8(border);
        const uint64_t p8 = std::rotr(cycle, 8 * (c & 7));
        for (; c + 15 <= to; c += 16) {
            const uint32_t m = scan::equal16(row + c, b8) | (scan::equal16(row + c, p8) ^ 0xFFFFu);
            if (m != 0) {
                return c + std::countr_zero(m);
            }
        }
    }
    for (; c <= to && row[c] != border && row[c] == uint8_t(cycle >> (8 * (c & 7))); ++c) {
    }
    return c;
}

// Which kinds of run (undirected, up, down) each pixel has started, one bit a pixel and row.
constexpr int kMaskWords = (kScreenWidth + 63) / 64;
uint64_t g_flood_mask[3][kScreenHeight][kMaskWords];

inline bool mask_test(const uint64_t* bits, int x)
{
    return (bits[x >> 6] >> (x & 63)) & 1;
}

void mask_set(uint64_t* bits, int x0, int x1)
{
    const int w0 = x0 >> 6, w1 = x1 >> 6;
    const uint64_t first = ~uint64_t(0) << (x0 & 63);
    const uint64_t last = ~uint64_t(0) >> (63 - (x1 & 63));
    if (w0 == w1) {
        bits[w0] |= first & last;
        return;
    }
    bits[w0] |= first;
    for (int w = w0 + 1; w < w1; ++w) {
        bits[w] = ~uint64_t(0);
    }
    bits[w1] |= last;
}

std::vector<Seed>& seed_stack()
{
    static std::vector<Seed> stack;
    return stack;
}

}   // namespace

void floodfill(int x, int y, int border)
{
    if (draw_observer.fill != nullptr) {
        draw_observer.fill(x, y, border);
    }
    const viewporttype& v = gfx.view;
    const auto [sx, sy] = to_screen(x, y);
    if (sx < v.left || sx > v.right || sy < v.top || sy > v.bottom) {
        return;
    }
    const uint8_t bcol = uint8_t(border & 15);
    Framebuffer& fb = framebuffer();
    if (fb.pixels[sy][sx] == bcol) {
        return;
    }
    const uint8_t* rows = fill_rows();
    const uint8_t color = uint8_t(gfx.fill_color & 15);
    // Each pattern row as the word of pixels it paints over columns 8k to 8k + 7.
    uint64_t cycles[8];
    for (int r = 0; r < 8; ++r) {
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i) {
            if ((rows[r] >> (7 - i)) & 1) {
                w |= uint64_t(color) << (8 * i);
            }
        }
        cycles[r] = w;
    }
    auto test_works = [&](int py) { return color != 0 && rows[py & 7] != 0; };

    // Only the rows a run was painted in carry mask bits, and only those are cleared at the end.
    int mask_top = int(sy), mask_bottom = int(sy);
    std::vector<Seed>& stack = seed_stack();
    stack.clear();
    stack.push_back({int16_t(sx), int16_t(sy), 0, 0, 0, 0});
    bool directed_made = false;

    // Searches row `ry` over columns c0..c1 and pushes one seed per stretch.
    auto search = [&](int ry, int c0, int c1, int side, int rx0, int rx1) {
        const bool works = test_works(ry);
        const uint64_t cycle = cycles[ry & 7];
        const uint8_t* row = fb.pixels[ry];
        int c = c0;
        while (c <= c1) {
            c = find_ne(row, c, c1, bcol);
            if (c > c1) {
                break;
            }
            int end = 0, seed_at = c;   // one past the stretch; its first pixel needing fill
            if (works) {
                seed_at = find_border_or_mismatch(row, c, c1, bcol, cycle);
                end = seed_at;
                if (seed_at <= c1 && row[seed_at] != bcol) {
                    end = find_eq(row, seed_at + 1, c1, bcol);
                }
            } else {
                end = find_eq(row, c, c1, bcol);
            }
            c = end;
            if (seed_at < end && stack.size() < kMaxSeeds) {
                const int8_t dir = works ? 0 : int8_t(side);
                directed_made = directed_made || dir != 0;
                stack.push_back({int16_t(seed_at), int16_t(ry), dir, int8_t(-side), int16_t(rx0),
                                 int16_t(rx1)});
            }
        }
    };

    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        uint8_t* row = fb.pixels[s.y];
        const int kind = s.dir == 0 ? 0 : (s.dir < 0 ? 1 : 2);
        uint64_t* mask = g_flood_mask[kind][s.y];
        if (row[s.x] == bcol || mask_test(mask, s.x)) {
            continue;
        }
        // The run is the stretch of non-border pixels around the seed, found before painting.
        const int x0 = rfind_eq(row, s.x - 1, v.left, bcol) + 1;
        const int x1 = find_eq(row, s.x, v.right, bcol) - 1;
        write_span(s.y, x0, x1, rows[s.y & 7], color);
        mask_set(mask, x0, x1);
        mask_top = std::min(mask_top, int(s.y));
        mask_bottom = std::max(mask_bottom, int(s.y));
        // The viewport's first and last columns are never searched.
        const int c0 = std::max(x0, v.left + 1);
        const int c1 = std::min(x1, v.right - 1);
        const bool within_parent = s.parent_side != 0 && x0 >= s.px0 && x1 <= s.px1;
        bool up = s.dir <= 0;
        bool down = s.dir >= 0;
        if (s.dir == 0 && within_parent && !directed_made) {
            up = up && s.parent_side != -1;
            down = down && s.parent_side != 1;
        }
        // Above first, so that the seeds of the row below are taken first.
        if (up && s.y - 1 >= v.top && c0 <= c1) {
            search(s.y - 1, c0, c1, -1, x0, x1);
        }
        if (down && s.y + 1 <= v.bottom && c0 <= c1) {
            search(s.y + 1, c0, c1, 1, x0, x1);
        }
    }
    for (auto& plane : g_flood_mask) {
        std::memset(plane[mask_top], 0, sizeof plane[0] * size_t(mask_bottom - mask_top + 1));
    }
    fb.dirty = true;
}

}   // namespace klarven
