// Flood fills, polygon fills and image blocks on busy random scenes, where the runs, stretches
// and groups of eight pixels start and end at every column: each result is checked pixel by
// pixel against a plain one-pixel-at-a-time working of the same rules.
#include "tests/test_fixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "device/private/gfx.h"

namespace klarven::test {
namespace {

using Screen = std::vector<uint8_t>;   // kScreenHeight rows of kScreenWidth pixels

Screen snapshot()
{
    const Framebuffer& fb = framebuffer();
    return Screen(&fb.pixels[0][0], &fb.pixels[0][0] + sizeof fb.pixels);
}

// The flood fill's rules, one pixel at a time, on a copy of the screen.
void reference_fill(Screen& px, int x, int y, int border)
{
    const viewporttype v = gfx.view;
    const int sx = x + v.left, sy = y + v.top;
    if (sx < v.left || sx > v.right || sy < v.top || sy > v.bottom) {
        return;
    }
    auto at = [&](int cx, int cy) -> uint8_t& {
        return px[size_t(cy) * kScreenWidth + size_t(cx)];
    };
    border = border & 15;
    if (at(sx, sy) == border) {
        return;
    }
    const uint8_t* rows = fill_rows();
    const uint8_t color = uint8_t(gfx.fill_color & 15);
    auto paint = [&](int cx, int cy) -> uint8_t {
        return ((rows[cy & 7] >> (7 - (cx & 7))) & 1) ? color : 0;
    };
    struct Seed {
        int x, y, dir, parent_side, px0, px1;
    };
    std::vector<uint8_t> done(px.size(), 0);
    std::vector<Seed> stack{{sx, sy, 0, 0, 0, 0}};
    bool directed_made = false;
    auto search = [&](int ry, int c0, int c1, int side, int rx0, int rx1) {
        const bool works = color != 0 && rows[ry & 7] != 0;
        for (int c = c0; c <= c1;) {
            if (at(c, ry) == border) {
                ++c;
                continue;
            }
            int seed_at = -1;
            for (; c <= c1 && at(c, ry) != border; ++c) {
                if (seed_at < 0 && (!works || at(c, ry) != paint(c, ry))) {
                    seed_at = c;
                }
            }
            if (seed_at >= 0) {
                const int dir = works ? 0 : side;
                directed_made = directed_made || dir != 0;
                stack.push_back({seed_at, ry, dir, -side, rx0, rx1});
            }
        }
    };
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        const uint8_t kind = uint8_t(s.dir == 0 ? 1 : (s.dir < 0 ? 2 : 4));
        if (at(s.x, s.y) == border || (done[size_t(s.y) * kScreenWidth + size_t(s.x)] & kind)) {
            continue;
        }
        int r = s.x;
        for (; r <= v.right && at(r, s.y) != border; ++r) {
            at(r, s.y) = paint(r, s.y);
            done[size_t(s.y) * kScreenWidth + size_t(r)] |= kind;
        }
        int l = s.x - 1;
        for (; l >= v.left && at(l, s.y) != border; --l) {
            at(l, s.y) = paint(l, s.y);
            done[size_t(s.y) * kScreenWidth + size_t(l)] |= kind;
        }
        const int x0 = l + 1, x1 = r - 1;
        const int c0 = std::max(x0, v.left + 1), c1 = std::min(x1, v.right - 1);
        const bool within_parent = s.parent_side != 0 && x0 >= s.px0 && x1 <= s.px1;
        bool up = s.dir <= 0, down = s.dir >= 0;
        if (s.dir == 0 && within_parent && !directed_made) {
            up = up && s.parent_side != -1;
            down = down && s.parent_side != 1;
        }
        if (up && s.y - 1 >= v.top && c0 <= c1) {
            search(s.y - 1, c0, c1, -1, x0, x1);
        }
        if (down && s.y + 1 <= v.bottom && c0 <= c1) {
            search(s.y + 1, c0, c1, 1, x0, x1);
        }
    }
}

// A scene of outlines in a few colours over patterned areas, some of them painted the way a
// fill would paint them, so that seeds are both found and skipped.
void draw_scene(std::mt19937& rng)
{
    auto any = [&](int n) { return int(rng() % unsigned(n)); };
    cleardevice();
    for (int i = 0; i < 6; ++i) {
        setfillstyle(any(12), any(16));
        bar(any(640), any(350), any(640), any(350));
    }
    for (int i = 0; i < 25; ++i) {
        setcolor(any(4) + 1);
        setlinestyle(0, 0, any(2) * 2 + 1);
        switch (any(3)) {
        case 0: line(any(640), any(350), any(640), any(350)); break;
        case 1: rectangle(any(640), any(350), any(640), any(350)); break;
        default: circle(any(640), any(350), any(120) + 1); break;
        }
    }
}

TEST_F(GraphicsTest, FloodFillMatchesThePixelByPixelRules)
{
    std::mt19937 rng(1234);
    auto any = [&](int n) { return int(rng() % unsigned(n)); };
    for (int scene = 0; scene < 150; ++scene) {
        draw_scene(rng);
        if (any(3) == 0) {
            const int l = any(600), t = any(300);
            setviewport(l, t, l + any(640 - l), t + any(350 - t), 1);
        } else {
            setviewport(0, 0, 639, 349, 1);
        }
        // Now and then a user pattern with rows of 0 bits, or fill colour 0: directed seeds.
        if (any(4) == 0) {
            char rows[8];
            for (char& r : rows) {
                r = any(3) == 0 ? 0 : char(rng());
            }
            setfillpattern(rows, any(16));
        } else {
            setfillstyle(any(12), any(5) == 0 ? 0 : any(16));
        }
        const int x = any(700) - 30, y = any(400) - 25, border = any(5) + 1;
        Screen expected = snapshot();
        reference_fill(expected, x, y, border);
        floodfill(x, y, border);
        ASSERT_EQ(snapshot(), expected) << "scene " << scene << " seed " << x << "," << y;
    }
}

// The polygon fill's rules, one pixel at a time: every screen row tests every edge for a
// crossing (an edge crosses row y when y0 <= y < y1, at x0 + (y - y0) * (x1 - x0) / (y1 - y0)
// rounded toward zero), and the sorted crossings pair off into spans painted with the pattern.
void reference_polygon(Screen& px, const std::vector<int16_t>& pts)
{
    const viewporttype v = gfx.view;
    const int left = v.clip ? v.left : 0, right = v.clip ? v.right : kScreenWidth - 1;
    const int top = v.clip ? v.top : 0, bottom = v.clip ? v.bottom : kScreenHeight - 1;
    const uint8_t* rows = fill_rows();
    const uint8_t color = uint8_t(gfx.fill_color & 15);
    const size_t n = pts.size() / 2;
    for (int sy = top; sy <= bottom; ++sy) {
        const long long y = sy - v.top;
        std::vector<long long> cross;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            long long x0 = pts[2 * i], y0 = pts[2 * i + 1], x1 = pts[2 * j], y1 = pts[2 * j + 1];
            if (y0 > y1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            if (y0 != y1 && y >= y0 && y < y1) {
                cross.push_back(x0 + (y - y0) * (x1 - x0) / (y1 - y0));
            }
        }
        std::sort(cross.begin(), cross.end());
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            for (long long x = cross[k] + v.left; x <= cross[k + 1] + v.left; ++x) {
                if (x >= left && x <= right) {
                    const bool on = (rows[sy & 7] >> (7 - (x & 7))) & 1;
                    px[size_t(sy) * kScreenWidth + size_t(x)] = on ? color : 0;
                }
            }
        }
    }
}

// Polygons of 2 to 60 points, convex, star-shaped and self-crossing, inside the screen and far
// beyond it, with horizontal edges and repeated points, in viewports with and without clipping.
TEST_F(GraphicsTest, PolygonFillMatchesThePixelByPixelRules)
{
    std::mt19937 rng(4321);
    auto any = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 400; ++round) {
        draw_scene(rng);
        if (any(3) == 0) {
            const int l = any(600), t = any(300);
            setviewport(l, t, l + any(640 - l), t + any(350 - t), any(2));
        } else {
            setviewport(0, 0, 639, 349, 1);
        }
        setfillstyle(any(12), any(16));
        setcolor(0);   // no outline: the fill alone is compared
        const int n = 2 + any(any(4) == 0 ? 59 : 8);
        const int span = any(4) == 0 ? 3000 : 700;   // now and then mostly off the screen
        std::vector<int16_t> pts;
        for (int i = 0; i < n; ++i) {
            const bool repeat = i > 0 && any(8) == 0;   // the last point's x or y again
            pts.push_back(int16_t(repeat && any(2) ? pts[pts.size() - 2] : any(span) - span / 4));
            pts.push_back(int16_t(repeat ? pts[pts.size() - 2] : any(span / 2) - span / 8));
        }
        Screen expected = snapshot();
        reference_polygon(expected, pts);
        fillpoly(n, pts.data());
        ASSERT_EQ(snapshot(), expected) << "round " << round << " with " << n << " points";
    }
}

// Blocks of every width up to a few groups of eight, read from any column (partly off the
// screen too) and put back with every operation at any column.
TEST_F(GraphicsTest, ImageBlocksRoundTripAtAnyColumnAndWidth)
{
    std::mt19937 rng(99);
    Framebuffer& fb = framebuffer();
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            fb.pixels[y][x] = uint8_t(rng() & 15);
        }
    }
    for (int round = 0; round < 400; ++round) {
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 4);
        const int gx = int(rng() % 680) - 20, gy = int(rng() % 340);
        std::vector<uint8_t> block(imagesize(0, 0, w - 1, h - 1));
        getimage(gx, gy, gx + w - 1, gy + h - 1, block.data(), block.size());
        const int op = int(rng() % 5);
        const int px = int(rng() % unsigned(kScreenWidth - w + 1)), py = int(rng() % 340);
        Screen expected = snapshot();
        const Screen source = expected;
        for (int r = 0; r < h && py + r < kScreenHeight; ++r) {
            for (int c = 0; c < w; ++c) {
                const int sx = gx + c, sy = gy + r;
                const bool on = sx >= 0 && sx < kScreenWidth && sy < kScreenHeight;
                const uint8_t v = on ? source[size_t(sy) * kScreenWidth + size_t(sx)] : 0;
                uint8_t& d = expected[size_t(py + r) * kScreenWidth + size_t(px + c)];
                switch (op) {
                case COPY_PUT: d = v; break;
                case XOR_PUT: d = uint8_t(d ^ v); break;
                case OR_PUT: d = uint8_t(d | v); break;
                case AND_PUT: d = uint8_t(d & v); break;
                default: d = uint8_t(15 - v); break;
                }
            }
        }
        putimage(px, py, block.data(), block.size(), op);
        ASSERT_EQ(snapshot(), expected) << "round " << round << " width " << w << " from " << gx
                                        << " to " << px << " op " << op;
    }
}

}   // namespace
}   // namespace klarven::test
