// The graphics device's own state and the few routines every primitive uses: viewport to
// screen coordinates, the clip rectangle, the write mode, the single-pixel writer, clipped
// horizontal spans and the thin and thick line walkers. For device/ alone.
#pragma once

#include <cstdint>
#include <string>

#include "device/graphics.h"

namespace klarven {

struct GfxState {
    bool open = false;
    int error = grOk;
    std::string open_failure;   // the presenter's reason when initgraph failed

    int color = 15;
    int bkcolor = 0;
    int fill_style = 1;
    int fill_color = 15;
    uint8_t user_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int line_style = 0;
    unsigned upattern = 0xFFFF;   // the user pattern given with style 4
    int thickness = 1;
    int write_mode = 0;
    int font = 0;
    int direction = 0;
    int charsize = 1;
    int mult_x = 1, div_x = 1, mult_y = 1, div_y = 1;
    int horiz = 0;
    int vert = 2;
    viewporttype view = {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1};
    int cpx = 0, cpy = 0;

    void reset() { *this = GfxState{}; }
};
extern GfxState gfx;
// The measuring tools' observer (graphics.h), empty unless one installed it.
extern DrawObserver draw_observer;

// The default EGA palette.
extern const uint8_t kDefaultPalette[16];
// The eight rows of fill styles 0 to 11.
extern const uint8_t kFillPatterns[12][8];

// The rectangle that may be written, in screen coordinates, both edges included: the viewport
// when its clip flag is on, the screen otherwise.
struct ClipRect {
    int left, top, right, bottom;
};
inline ClipRect clip_rect()
{
    if (gfx.view.clip) {
        return {gfx.view.left, gfx.view.top, gfx.view.right, gfx.view.bottom};
    }
    return {0, 0, kScreenWidth - 1, kScreenHeight - 1};
}

// A point of the viewport in screen coordinates. 64-bit, so that no int coordinate overflows
// on the way; the caller clips the result.
struct ScreenPoint {
    long long x, y;
};
inline ScreenPoint to_screen(long long x, long long y)
{
    return {x + gfx.view.left, y + gfx.view.top};
}

// Whether a primitive that honours the write mode (`xor_ok`: lines only) XORs its pixels.
inline bool xor_writes(bool xor_ok)
{
    return xor_ok && gfx.write_mode == 1;
}

// What a pixel becomes when `color` is written over it: XORed with it, or replacing it.
inline uint8_t written_pixel(uint8_t pixel, int color, bool xor_mode)
{
    return static_cast<uint8_t>((xor_mode ? pixel ^ color : color) & 15);
}

// Writes one pixel given in viewport coordinates, clipped, with the write mode when `xor_ok`
// (lines only).
inline void plot(long long x, long long y, int color, bool xor_ok = false)
{
    const ClipRect c = clip_rect();
    const ScreenPoint s = to_screen(x, y);
    if (s.x < c.left || s.x > c.right || s.y < c.top || s.y > c.bottom) {
        return;
    }
    Framebuffer& fb = framebuffer();
    uint8_t& p = fb.pixels[s.y][s.x];
    p = written_pixel(p, color, xor_writes(xor_ok));
    fb.dirty = true;
}

// The current fill pattern's eight rows.
const uint8_t* fill_rows();

// Fills the screen row `y` from `x0` to `x1` (screen coordinates, both included) with the
// current fill pattern, clipped to `c`.
void fill_span(const ClipRect& c, long long y, long long x0, long long x1);

// Scan-line fill (even-odd) of the closed polygon of `npoints` vertices, viewport coordinates,
// with the current fill pattern.
void fill_polygon(int npoints, const long long* xs, const long long* ys);

// A line in viewport coordinates with the given pattern (bit 0 first), thickness 1 or 3, in
// the drawing colour; `xor_ok` lets the write mode apply.
void draw_line(long long x0, long long y0, long long x1, long long y1, unsigned pattern,
               int thickness, bool xor_ok);
// The current line style's pattern.
unsigned line_pattern();

// The table point at `angle` degrees on radius r: r x sin (or cos) as the sine table gives it.
int sin_scaled(int angle, int r);
int cos_scaled(int angle, int r);

}   // namespace klarven
