// Circles, arcs, ellipses, pie slices and sectors: one integer stepping over a quadrant,
// mirrored, with a sine table for angles and end points.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "device/graphics.h"
#include "device/private/gfx.h"

namespace klarven {

namespace {

// sin(k degrees) x 32768, truncated, for k = 0..90.
struct SineTable {
    int v[91];
    SineTable()
    {
        for (int k = 0; k <= 90; ++k) {
            // The small bias keeps exact values (sin 30 = 16384) from falling below themselves.
            v[k] = int(std::floor(std::sin(k * M_PI / 180.0) * 32768.0 + 1e-6));
        }
    }
};
const SineTable kSine;

int sine_of(long long angle)
{
    int t = int(((angle % 360) + 360) % 360);
    if (t <= 90) {
        return kSine.v[t];
    }
    if (t <= 180) {
        return kSine.v[180 - t];
    }
    if (t <= 270) {
        return -kSine.v[t - 180];
    }
    return -kSine.v[360 - t];
}

// table value x 2 x r / 65536, rounded towards minus infinity.
long long table_point(int value, long long r)
{
    const long long p = (long long)value * 2 * r;
    return p >= 0 ? p / 65536 : -((-p + 65535) / 65536);
}

// Radii past this are not drawn: the stepping would take too long, and no screen file can
// give one.
constexpr long long kMaxRadius = 1LL << 20;

struct Point {
    long long x, y;
};

// The points of one quadrant in stepping order, offsets from the centre, both >= 0.
std::vector<Point> quadrant_points(long long a, long long b)
{
    a = a == 0 ? 1 : a;
    b = b == 0 ? 1 : b;
    std::vector<Point> pts;
    pts.reserve(size_t(a + b + 2));
    const long long m = std::max(a, b);
    const long long n = 100 * m * m;
    const long long wx = n / a / a;
    const long long wy = n / b / b;
    long long x = 0, y = b;
    long long e = wy * b * b - n;
    do {
        pts.push_back({x, y});
        const long long ix = wx * (2 * x + 1);
        const long long ty = wy * (2 * y - 1);
        if (2 * e + 2 * ix >= ty) {
            --y;
            e -= ty;
        }
        ++x;
        e += ix;
    } while (wx * x < wy * y);
    while (y >= 0) {
        pts.push_back({x, y});
        const long long ix = wx * (2 * x + 1);
        const long long ty = wy * (2 * y - 1);
        if (ix / 2 + e <= ty) {
            ++x;
            e += ix;
        }
        --y;
        e -= ty;
    }
    return pts;
}

// Position numbers, growing anticlockwise round the outline, for the pixel of quadrant q (0 upper
// right, 1 upper left, 2 lower left, 3 lower right) of a point; an arc keeps the pixels whose
// number lies between those of its start and end angles (angle_position). Within a quadrant the
// number runs between -radius and radius (y - x or x - y, both offsets >= 0), so the quadrants
// get bands 2000 apart: 0, 2000, 4000, 6000. Screen files were made to look right with this
// numbering, so it stays, although above a radius of 1000 the bands overlap and an arc also
// keeps some pixels of the next quadrant.
long long position(int q, const Point& p)
{
    switch (q) {
    case 0: return p.y - p.x;
    case 1: return p.x - p.y + 2000;
    case 2: return p.y - p.x + 4000;
    default: return p.x - p.y + 6000;
    }
}

// Offsets of a point's pixel in quadrant q; y grows downwards.
Point mirrored(int q, const Point& p)
{
    switch (q) {
    case 0: return {p.x, -p.y};
    case 1: return {-p.x, -p.y};
    case 2: return {-p.x, p.y};
    default: return {p.x, p.y};
    }
}

// The table point of an angle on radii (a, b), with y counted upwards.
Point angle_point(long long angle, long long a, long long b)
{
    return {table_point(sine_of(angle + 90), a), table_point(sine_of(angle), b)};
}

long long angle_position(long long angle, long long a, long long b)
{
    const Point p = angle_point(angle, a, b);
    if (p.x >= 0 && p.y >= 0) {
        return p.y - p.x;
    }
    if (p.x < 0 && p.y >= 0) {
        return -p.x + 2000 - p.y;
    }
    if (p.x < 0) {
        return p.x + 4000 - p.y;
    }
    return p.x + 6000 + p.y;
}

bool kept(long long n, long long s, long long e)
{
    return e > s ? (n >= s && n <= e) : (n >= s || n <= e);
}

bool radii_ok(long long a, long long b)
{
    return a <= kMaxRadius && b <= kMaxRadius;
}

// A thin outline: the kept pixels of the stepping in the drawing colour.
void thin_arc(long long cx, long long cy, long long start, long long end, long long a, long long b)
{
    const long long s = angle_position(start, a, b);
    const long long e = angle_position(end, a, b);
    const std::vector<Point> pts = quadrant_points(a, b);
    for (const Point& p : pts) {
        for (int q = 0; q < 4; ++q) {
            if (kept(position(q, p), s, e)) {
                const Point m = mirrored(q, p);
                plot(cx + m.x, cy + m.y, gfx.color);
            }
        }
    }
}

// A thick outline: solid thick lines through the table points of every whole degree.
void thick_arc(long long cx, long long cy, long long start, long long end, long long a, long long b)
{
    if (start >= end) {
        end += 360;
    }
    // Going round more than twice adds nothing.
    end = std::min(end, start + 720);
    Point cur = angle_point(start, a, b);
    bool drew_line = false, dot_done = false;
    for (long long t = start + 1; t <= end; ++t) {
        const Point next = angle_point(t, a, b);
        if (next.x != cur.x || next.y != cur.y) {
            draw_line(cx + cur.x, cy - cur.y, cx + next.x, cy - next.y, 0xFFFF, 3, false);
            drew_line = true;
            dot_done = false;
        } else if (drew_line && !dot_done) {
            draw_line(cx + cur.x, cy - cur.y, cx + cur.x, cy - cur.y, 0xFFFF, 3, false);
            dot_done = true;
        }
        cur = next;
    }
}

void outline(long long cx, long long cy, long long start, long long end, long long a, long long b)
{
    if (gfx.thickness == 3) {
        thick_arc(cx, cy, start, end, a, b);
    } else {
        thin_arc(cx, cy, start, end, a, b);
    }
}

long long aspect_radius(long long r)
{
    return r * 7750 / 10000;
}

long long floor_div(long long v, long long d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// Pie slices and sectors: each quarter of the span filled as a polygon of its kept outline
// pixels and the centre, its pixels joined by lines, then the two radii.
void slice(long long cx, long long cy, long long start, long long end, long long a, long long b)
{
    if (start > end) {
        std::swap(start, end);
    }
    if (start == end) {
        plot(cx, cy, gfx.color);
        return;
    }
    end = std::min(end, start + 360);
    const std::vector<Point> pts = quadrant_points(a, b);
    const unsigned pattern = line_pattern();
    std::vector<long long> xs, ys;
    long long from = start;
    while (from < end) {
        const long long to = std::min(end, (floor_div(from, 90) + 1) * 90);
        if (to - from >= 2) {
            const int q = int(((floor_div(from, 90) % 4) + 4) % 4);
            const long long s = angle_position(from, a, b);
            const long long e = angle_position(to, a, b);
            xs.clear();
            ys.clear();
            for (const Point& p : pts) {
                if (kept(position(q, p), s, e)) {
                    const Point m = mirrored(q, p);
                    xs.push_back(cx + m.x);
                    ys.push_back(cy + m.y);
                }
            }
            if (!xs.empty()) {
                const size_t kept_count = xs.size();
                xs.push_back(cx);
                ys.push_back(cy);
                fill_polygon(int(xs.size()), xs.data(), ys.data());
                for (size_t i = 0; i + 1 < kept_count; ++i) {
                    draw_line(xs[i], ys[i], xs[i + 1], ys[i + 1], pattern, gfx.thickness, false);
                }
            }
        }
        from = to;
    }
    const Point ps = angle_point(start, a, b);
    const Point pe = angle_point(end, a, b);
    draw_line(cx, cy, cx + ps.x, cy - ps.y, pattern, gfx.thickness, false);
    draw_line(cx, cy, cx + pe.x, cy - pe.y, pattern, gfx.thickness, false);
}

}   // namespace

int sin_scaled(int angle, int r)
{
    return int(table_point(sine_of(angle), r));
}

int cos_scaled(int angle, int r)
{
    return int(table_point(sine_of((long long)angle + 90), r));
}

void circle(int x, int y, int radius)
{
    const long long r = std::llabs(radius);
    if (radii_ok(r, r)) {
        outline(x, y, 0, 360, r, aspect_radius(r));
    }
}

void arc(int x, int y, int start_angle, int end_angle, int radius)
{
    const long long r = std::llabs(radius);
    if (radii_ok(r, r)) {
        outline(x, y, start_angle, end_angle, r, aspect_radius(r));
    }
}

void ellipse(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    const long long a = std::llabs(x_radius), b = std::llabs(y_radius);
    if (radii_ok(a, b)) {
        outline(x, y, start_angle, end_angle, a, b);
    }
}

void fillellipse(int x, int y, int x_radius, int y_radius)
{
    const long long a = std::llabs(x_radius), b = std::llabs(y_radius);
    if (!radii_ok(a, b)) {
        return;
    }
    const ClipRect c = clip_rect();
    const ScreenPoint o = to_screen(x, y);
    for (const Point& p : quadrant_points(a, b)) {
        fill_span(c, o.y - p.y, o.x - p.x, o.x + p.x);
        if (p.y != 0) {
            fill_span(c, o.y + p.y, o.x - p.x, o.x + p.x);
        }
    }
    outline(x, y, 0, 360, a, b);
}

void pieslice(int x, int y, int start_angle, int end_angle, int radius)
{
    const long long r = std::llabs(radius);
    if (radii_ok(r, r)) {
        slice(x, y, start_angle, end_angle, r, aspect_radius(r));
    }
}

void sector(int x, int y, int start_angle, int end_angle, int x_radius, int y_radius)
{
    const long long a = std::llabs(x_radius), b = std::llabs(y_radius);
    if (radii_ok(a, b)) {
        slice(x, y, start_angle, end_angle, a, b);
    }
}

}   // namespace klarven
