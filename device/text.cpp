// Text: the bitmap font 0 and the stroked fonts 1 to 10, their sizes, justification and
// direction; outtext, outtextxy, textheight, textwidth, and the console cell drawn over the
// graphics screen.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "device/graphics.h"
#include "device/overlay.h"
#include "device/private/fonts.h"
#include "device/private/gfx.h"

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
    const int color = gfx.color;
    // Only the part of the glyph that can be seen is walked, so huge scales cost no more than
    // the screen.
    const ClipRect c = clip_rect();
    const auto [ox, oy] = to_screen(x, y);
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

// The stroked fonts by number, each from its glyph source (device/fonts/): design units, x from
// the pen and y up from the baseline. The text hangs below its reference point, its baseline
// textheight = trunc((cap line + descender) x scale) rows down; a design point (dx, dy) lands
// trunc(dx x scale) along the text and trunc(dy x scale) above the baseline, each truncated
// towards zero on its own, so a descender truncates upwards. Each glyph moves the pen on by its
// advance truncated on its own, while textwidth scales the sum of the advances once.
constexpr const StrokeFontData* kStrokeFonts[kLastFont + 1] = {
    nullptr,         &kGlyphsTriplex,  &kGlyphsSmall,   &kGlyphsSansSerif,
    &kGlyphsGothic,  &kGlyphsScript,   &kGlyphsSimplex, &kGlyphsTriplexScript,
    &kGlyphsComplex, &kGlyphsEuropean, &kGlyphsBold,
};

// The fonts settextstyle accepts in this graphics session, a bit per font number: 0 to 4
// always, 5 to 10 once registered.
constexpr unsigned kBuiltInFonts = 0x1F;
unsigned g_available_fonts = kBuiltInFonts;

// The glyph of `ch`; a character the font lacks is a space.
const StrokeGlyph& glyph_of(const StrokeFontData& f, uint8_t ch)
{
    const int i = int(ch) - f.first_char;
    if (i < 0 || i >= f.glyph_count) {
        return f.glyphs[' ' - f.first_char];
    }
    return f.glyphs[i];
}

long long scaled(long long v, Fraction f)
{
    return v * f.num / f.den;
}

// The pen along a line of text, in pixels from its start; and the width of the text so far,
// its advances in design units scaled once.
class Pen {
public:
    Pen(const StrokeFontData& f, Fraction sx) : f_(f), sx_(sx) {}
    long long at() const { return pixels_; }
    long long width() const { return scaled(units_, sx_); }
    void advance(uint8_t ch)
    {
        const long long w = glyph_of(f_, ch).advance;
        units_ += w;
        pixels_ += scaled(w, sx_);
    }

private:
    const StrokeFontData& f_;
    Fraction sx_;
    long long units_ = 0, pixels_ = 0;
};

int stroke_text_height(const StrokeFontData& f, Scale s)
{
    return int(scaled(f.cap_line + f.descender, s.y));
}

long long stroke_text_width(const StrokeFontData& f, const char* text, Scale s)
{
    Pen pen(f, s.x);
    for (const char* p = text; *p != '\0'; ++p) {
        pen.advance(uint8_t(*p));
    }
    return pen.width();
}

// A stroke of a glyph in pixels of the text's frame: along the text from the glyph's pen
// position, across it from the baseline, downwards positive.
struct Segment {
    long long u0, v0, u1, v1;
};

// The strokes of one glyph; a lone point is a stroke of no length.
void glyph_segments(const StrokeFontData& f, Scale s, uint8_t ch, std::vector<Segment>& out)
{
    out.clear();
    const StrokeGlyph& g = glyph_of(f, ch);
    const int8_t* pts = f.points + 2 * g.first;
    bool pen_down = false;
    long long pu = 0, pv = 0;
    for (int i = 0; i < g.count; ++i) {
        if (pts[2 * i] == kStrokePenUp) {
            pen_down = false;
            continue;
        }
        const long long u = scaled(pts[2 * i], s.x);
        const long long v = -scaled(pts[2 * i + 1], s.y);
        if (pen_down) {
            out.push_back({pu, pv, u, v});
        } else if (i + 1 >= g.count || pts[2 * (i + 1)] == kStrokePenUp) {
            out.push_back({u, v, u, v});
        }
        pu = u;
        pv = v;
        pen_down = true;
    }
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
    return stroke_text_width(*kStrokeFonts[gfx.font], text, current_scale());
}

int height_of()
{
    if (gfx.font == 0) {
        return bitmap_cell_height();
    }
    return stroke_text_height(*kStrokeFonts[gfx.font], current_scale());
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
    if (draw_observer.text != nullptr) {
        draw_observer.text(int(x), int(y), text);
    }
    const long long length = width_of(text);
    const long long height = height_of();
    const bool vertical = gfx.direction == 1;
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
    const StrokeFontData& f = *kStrokeFonts[gfx.font];
    const Scale s = current_scale();
    const long long base = stroke_text_height(f, s);
    static std::vector<Segment> segs;
    Pen pen(f, s.x);
    for (const char* p = text; *p != '\0'; ++p) {
        const long long at = pen.at();
        pen.advance(uint8_t(*p));
        glyph_segments(f, s, uint8_t(*p), segs);
        // The glyph's frame: along the text from its pen position, across it from the
        // baseline (downwards positive); its origin in viewport coordinates.
        const long long ox = vertical ? bx + base : bx + at;
        const long long oy = vertical ? by - at : by + base;
        auto view_x = [&](long long u, long long v) { return vertical ? ox + v : ox + u; };
        auto view_y = [&](long long u, long long v) { return vertical ? oy - u : oy + v; };
        for (const Segment& g : segs) {
            draw_line(view_x(g.u0, g.v0), view_y(g.u0, g.v0), view_x(g.u1, g.v1),
                      view_y(g.u1, g.v1), 0xFFFF, 1, false);
        }
    }
}

}   // namespace

int registerbgifont(BgiFontId font)
{
    const int n = static_cast<int>(font);
    if (n < 1 || n > kLastFont) {
        return grInvalidFontNum;
    }
    g_available_fonts |= 1u << n;
    return n;
}

int registerfarbgifont(BgiFontId font)
{
    return registerbgifont(font);
}

bool font_available(int font)
{
    return font >= 0 && font <= kLastFont && ((g_available_fonts >> font) & 1);
}

void forget_registered_fonts()
{
    g_available_fonts = kBuiltInFonts;
}

int textheight(const char* /*text*/)
{
    return height_of();
}

int capital_height()
{
    if (gfx.font == 0) {
        // The bitmap capitals fill the top seven of the cell's eight rows.
        return bitmap_cell_height() * 7 / 8;
    }
    return int(scaled(kStrokeFonts[gfx.font]->capital, current_scale().y));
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
    // Each glyph row is a bit pattern; its eight pixels make one word, the set bits in the text
    // colour and the rest in the background, written without a test per pixel or per row (the
    // bottom line of "/c" redraws two rows of cells for every command).
    struct Spread {
        uint64_t words[256];
    };
    static const Spread kSpread = [] {
        Spread spread{};
        for (int bits = 0; bits < 256; ++bits) {
            uint8_t bytes[8];
            for (int u = 0; u < 8; ++u) {
                bytes[u] = ((bits >> (7 - u)) & 1) ? 0xFF : 0x00;
            }
            std::memcpy(&spread.words[bits], bytes, sizeof bytes);
        }
        return spread;
    }();
    const uint64_t fg_word = 0x0101010101010101ull * uint64_t(fg & 15);
    const uint64_t bg_word = 0x0101010101010101ull * uint64_t(bg & 15);
    const uint8_t* rows = bitmap_glyph14(ch);
    Framebuffer& fb = framebuffer();
    uint8_t* top = &fb.pixels[row * 14][col * 8];
    [&]<size_t... V>(std::index_sequence<V...>)
    {
        (
            [&] {
                const uint64_t mask = kSpread.words[rows[V]];
                const uint64_t word = (mask & fg_word) | (~mask & bg_word);
                std::memcpy(top + V * sizeof fb.pixels[0], &word, sizeof word);
            }(),
            ...);
    }
    (std::make_index_sequence<14>{});
    fb.dirty = true;
}

}   // namespace klarven
