// Text: the bitmap font 0 and the stroked fonts 1 to 4, their sizes, justification and
// direction; outtext, outtextxy, textheight, textwidth, and the console cell drawn over the
// graphics screen.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "device/graphics.h"
#include "device/private/fonts.h"
#include "device/private/gfx.h"
#include "device/private/overlay.h"

namespace klarven {

namespace {

// The scale of sizes 1 to 10 as fractions of the font's design size (size 4).
struct Fraction {
    int num, den;
};
constexpr Fraction kSizeScale[11] = {{1, 1}, {3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                     {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

struct Scale {
    Fraction x, y;
};

Scale current_scale()
{
    if (gfx.charsize == 0) {
        return {{gfx.mult_x, gfx.div_x}, {gfx.mult_y, gfx.div_y}};
    }
    const Fraction f = kSizeScale[gfx.charsize];
    return {f, f};
}

// ---- font 0 ----

// The cell of one bitmap character: 8n x 8n at size n, or 8 x 8 scaled by the user factors.
int bitmap_cell_width()
{
    if (gfx.charsize == 0) {
        return int(8LL * gfx.mult_x / gfx.div_x);
    }
    return 8 * gfx.charsize;
}

int bitmap_cell_height()
{
    if (gfx.charsize == 0) {
        return int(8LL * gfx.mult_y / gfx.div_y);
    }
    return 8 * gfx.charsize;
}

// Draws one bitmap glyph scaled to w x h. Horizontal: its top-left corner at (x, y).
// Vertical: turned a quarter anticlockwise, its bottom-left corner at (x, y).
void draw_bitmap_glyph(long long x, long long y, uint8_t ch, int w, int h, bool vertical)
{
    const uint8_t* rows = bitmap_glyph8(ch);
    const int color     = gfx.color;
    // Only the part of the glyph that can be seen is walked, so huge scales cost no more than
    // the screen.
    const ClipRect c   = clip_rect();
    const long long ox = x + gfx.view.left;
    const long long oy = y + gfx.view.top;
    long long u0, u1, v0, v1;
    if (!vertical) {
        u0 = c.left - ox, u1 = c.right - ox;
        v0 = c.top - oy, v1 = c.bottom - oy;
    } else {
        u0 = oy - c.bottom, u1 = oy - c.top;
        v0 = c.left - ox, v1 = c.right - ox;
    }
    u0 = std::max<long long>(u0, 0);
    v0 = std::max<long long>(v0, 0);
    u1 = std::min<long long>(u1, w - 1);
    v1 = std::min<long long>(v1, h - 1);
    for (long long v = v0; v <= v1; ++v) {
        const uint8_t bits = rows[v * 8 / h];
        if (bits == 0) {
            continue;
        }
        for (long long u = u0; u <= u1; ++u) {
            if (!((bits >> (7 - u * 8 / w)) & 1)) {
                continue;
            }
            if (vertical) {
                plot(x + v, y - u, color);
            } else {
                plot(x + u, y + v, color);
            }
        }
    }
}

// ---- stroked fonts ----

// Design metrics: capital height and descender (textheight); where a capital's top and the
// baseline fall below the reference point of left/top text at scale s, fitted to the classic
// device as floor(top x s + top_add) and floor(base x s + base_add); and `advance`, design
// units per source unit along the text. The Hershey small face is much narrower than the
// classic small font for its height, so its advance is fitted on its own to the widths of
// whole lines of real art at sizes 4 to 6; the other faces keep the proportions of their
// vertical fit.
struct StrokeFit {
    int cap, descender;
    double top, top_add, base, base_add;
    double advance;
};
constexpr StrokeFit kStrokeFit[5] = {
    {0, 0, 0, 0, 0, 0, 0},
    {24, 7, 9.5, 0.47, 31.0, 0.0, (27.26 - 9.5) / 21},      // triplex
    {7, 2, 3.05, 0.47, 9.0, 0.1, 0.3458},                   // small
    {25, 7, 10.9, 0.47, 29.4, 1.85, (29.4 - 10.9) / 21},    // sans-serif
    {25, 7, 10.9, 0.47, 29.4, 1.85, (29.4 - 10.9) / 21},    // gothic
};
// The source fonts' capitals run from -12 to the baseline at 9.
constexpr int kSourceCapTop  = -12;
constexpr int kSourceBase    = 9;
constexpr int kSourceCapSize = kSourceBase - kSourceCapTop;

const StrokeFontData* font_data(int font)
{
    switch (font) {
    case 1: return &kStrokeTriplex;
    case 2: return &kStrokeSmall;
    case 3: return &kStrokeSansSerif;
    case 4: return &kStrokeGothic;
    default: return nullptr;
    }
}

const StrokeGlyph* glyph_of(const StrokeFontData* f, uint8_t ch)
{
    const int i = int(ch) - f->first_char;
    if (i < 0 || i >= f->glyph_count) {
        return nullptr;
    }
    return &f->glyphs[i];
}

// Design units per source unit along the text.
double source_to_design(int font)
{
    return kStrokeFit[font].advance;
}

// Advance of a character in whole design units; a character the font lacks advances as a space.
int design_advance(int font, uint8_t ch)
{
    const StrokeFontData* f = font_data(font);
    const StrokeGlyph* g    = glyph_of(f, ch);
    if (g == nullptr) {
        g = glyph_of(f, ' ');
    }
    return int(std::lround((g->right - g->left) * source_to_design(font)));
}

long long scaled(long long v, Fraction f)
{
    return v * f.num / f.den;
}

// Draws one stroked glyph. (ox, oy) is the glyph's left edge on the baseline, in the text's own
// frame; `map` turns frame offsets into screen positions.
template <typename Map>
void draw_stroke_glyph(int font, uint8_t ch, double sx, double ky, const Map& map)
{
    const StrokeFontData* f = font_data(font);
    const StrokeGlyph* g    = glyph_of(f, ch);
    if (g == nullptr) {
        return;
    }
    const double k = source_to_design(font);
    bool pen_down  = false;
    long long px = 0, py = 0;
    for (int i = 0; i < g->count; ++i) {
        const int8_t hx = f->points[2 * (g->first + i)];
        const int8_t hy = f->points[2 * (g->first + i) + 1];
        if (hx == -128) {
            pen_down = false;
            continue;
        }
        const long long x = std::lround((hx - g->left) * k * sx);
        const long long y = std::lround((hy - kSourceBase) * ky);
        if (pen_down) {
            map(px, py, x, y);
        } else if (i + 1 >= g->count || f->points[2 * (g->first + i + 1)] == -128) {
            map(x, y, x, y);   // a lone point
        }
        px = x;
        py = y;
        pen_down = true;
    }
}

int stroke_text_height(int font, Scale s)
{
    const int units = kStrokeFit[font].cap + kStrokeFit[font].descender;
    return int(scaled(units, s.y));
}

long long stroke_text_width(int font, const char* text, Scale s)
{
    long long units = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        units += design_advance(font, uint8_t(*p));
    }
    return scaled(units, s.x);
}

long long text_length(const char* text)
{
    return (long long)std::strlen(text);
}

long long width_of(const char* text)
{
    if (gfx.font == 0) {
        return bitmap_cell_width() * text_length(text);
    }
    return stroke_text_width(gfx.font, text, current_scale());
}

int height_of()
{
    if (gfx.font == 0) {
        return bitmap_cell_height();
    }
    return stroke_text_height(gfx.font, current_scale());
}

// Offsets of the justification: along the text (left 0, centre, right) and across it
// (top 0, centre, bottom).
long long along_offset(long long length)
{
    return gfx.horiz == 1 ? length / 2 : (gfx.horiz == 2 ? length : 0);
}

long long across_offset(long long height)
{
    return gfx.vert == 1 ? height / 2 : (gfx.vert == 0 ? height : 0);
}

void draw_text(long long x, long long y, const char* text)
{
    const long long length = width_of(text);
    const long long height = height_of();
    const bool vertical    = gfx.direction == 1;
    // The text box's origin: its top-left corner for horizontal text; for vertical text the
    // bottom-left corner, the box lying to the left of the reference point for top
    // justification and reaching down from it for left justification.
    long long bx, by;
    if (!vertical) {
        bx = x - along_offset(length);
        by = y - across_offset(height);
    } else {
        bx = x - height + across_offset(height);
        by = y + length - 1 - along_offset(length);
    }
    if (gfx.font == 0) {
        const int w = bitmap_cell_width();
        const int h = bitmap_cell_height();
        if (w <= 0 || h <= 0) {
            return;
        }
        long long pos = 0;
        for (const char* p = text; *p != '\0'; ++p, pos += w) {
            if (vertical) {
                draw_bitmap_glyph(bx, by - pos, uint8_t(*p), w, h, true);
            } else {
                draw_bitmap_glyph(bx + pos, by, uint8_t(*p), w, h, false);
            }
        }
        return;
    }
    const int font  = gfx.font;
    const Scale s   = current_scale();
    const double sx = double(s.x.num) / s.x.den;
    const double sy = double(s.y.num) / s.y.den;
    // Capitals run from `top` to `base` below the reference point; the source's capital height
    // is stretched between them.
    const StrokeFit& fit = kStrokeFit[font];
    const long long top  = (long long)std::floor(fit.top * sy + fit.top_add);
    const long long base = (long long)std::floor(fit.base * sy + fit.base_add);
    const double ky      = double(base - top) / kSourceCapSize;
    long long units = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const long long pen = scaled(units, s.x);
        units += design_advance(font, uint8_t(*p));
        auto map = [&](long long x0, long long y0, long long x1, long long y1) {
            // Frame offsets: along the text from the glyph's left edge, across it from the
            // baseline (downwards positive).
            if (!vertical) {
                draw_line(bx + pen + x0, by + base + y0, bx + pen + x1, by + base + y1, 0xFFFF, 1,
                          false);
            } else {
                draw_line(bx + base + y0, by - pen - x0, bx + base + y1, by - pen - x1, 0xFFFF, 1,
                          false);
            }
        };
        draw_stroke_glyph(font, uint8_t(*p), sx, ky, map);
    }
}

} // namespace

int textheight(const char* /*text*/)
{
    return height_of();
}

int textwidth(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    const long long w = width_of(text);
    return w > 0x7FFFFFFF ? 0x7FFFFFFF : int(w);
}

void outtextxy(int x, int y, const char* text)
{
    if (text == nullptr) {
        return;
    }
    draw_text(x, y, text);
}

void outtext(const char* text)
{
    if (text == nullptr) {
        return;
    }
    draw_text(gfx.cpx, gfx.cpy, text);
    if (gfx.horiz == 0 && gfx.direction == 0) {
        gfx.cpx = int(gfx.cpx + width_of(text));
    }
}

void draw_console_cell(int col, int row, uint8_t ch, int fg, int bg)
{
    if (col < 0 || col >= kScreenWidth / 8 || row < 0 || row * 14 + 14 > kScreenHeight) {
        return;
    }
    const uint8_t* rows = bitmap_glyph14(ch);
    Framebuffer& fb     = framebuffer();
    for (int v = 0; v < 14; ++v) {
        uint8_t* p = &fb.pixels[row * 14 + v][col * 8];
        for (int u = 0; u < 8; ++u) {
            p[u] = uint8_t(((rows[v] >> (7 - u)) & 1) ? (fg & 15) : (bg & 15));
        }
    }
    fb.dirty = true;
}

} // namespace klarven
