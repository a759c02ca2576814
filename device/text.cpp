// Text: the bitmap font 0 and the stroked fonts 1 to 10, their sizes, justification and
// direction; outtext, outtextxy, textheight, textwidth, and the console cell drawn over the
// graphics screen.
#include <algorithm>
#include <cmath>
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

// The faces' capitals run from -12 down to the baseline at 9 (y grows downwards).
constexpr int kSourceCapTop = -12;
constexpr int kSourceBase = 9;
constexpr int kSourceCapSize = kSourceBase - kSourceCapTop;

// Fonts 1 to 4 as fitted to the classic device on real art: the row of a capital's top below
// the reference point of left/top text at scale s, floor(top x s + top_add), and `advance`,
// design units per face unit along the text. The Hershey small face is much narrower than the
// classic small font for its height, so its advance is fitted on its own to the widths of
// whole lines of real art at sizes 4 to 6; the other faces keep the proportions of their
// vertical fit.
struct FittedRows {
    double top, top_add;
    double advance;
};
constexpr FittedRows kFittedTriplex = {9.5, 0.47, (27.26 - 9.5) / 21};
constexpr FittedRows kFittedSmall = {3.05, 0.47, 0.3458};
constexpr FittedRows kFittedSans = {10.9, 0.47, (29.4 - 10.9) / 21};

// A stroked font: the face it is drawn with and its design metrics, in design units. The text
// hangs below the reference point, its baseline textheight = trunc((cap_line + descender) x
// scale) rows down. Laid out on its fitted rows, a font stretches its capitals from the fitted
// top to the baseline, and carries the fractions of its advances along a line. Laid out on its
// design metrics, a face point becomes a whole design point (dx, dy) and lands at trunc(dx x
// scale) along, trunc(dy x scale) above the baseline, so a capital is trunc(capital x scale)
// rows high; a glyph's ink starts at the pen, and it advances by its ink's width, a share of
// each of the face's side bearings and a spacing of its own, truncated on its own. Either way
// textwidth is the sum of the advances in design units, scaled once.
struct StrokeFont {
    const StrokeFontData* face;
    int cap_line, descender;    // design units above and below the baseline
    int capital;                // the height of a capital
    int left_halves;            // halves of the face's left side bearing kept between glyphs
    int right_halves;           // ... and of its right side bearing
    int spacing;                // face units added between one glyph's ink and the next
    int space;                  // face units a space advances; 0 for the face's own width
    int width_permille;         // widths against an upright copy of the face at that height
    const FittedRows* fitted;   // for the fitted layout; null when there is none
    const StrokeFontData* design_face = nullptr;   // the face of the design layout, when
                                                   // it is another
};

// The faces come closest to the classic ones: triplex, gothic, triplex script and complex are
// the very shapes of the classic glyphs, and so is the double-stroke face the design layout
// draws sans-serif with; the spacings were measured glyph by glyph on screenshots of real art.
// The fitted layout keeps the single-stroke sans-serif face its rows were fitted to. The
// classic small font is wider than the Hershey face for its height, by as much as its fitted
// advance says. No face is hollow like the classic bold: it is made by thickening a
// double-stroke face and keeping the outline, so that a fill started inside a letter stays
// there.
// clang-format off
constexpr StrokeFont kStrokeFonts[kLastFont + 1] = {
    {},
    {&kGlyphsTriplex, 24, 7, 21, 0, 2, 0, 0, 1000, &kFittedTriplex},         // 1 triplex
    {&kGlyphsSmall, 7, 2, 6, 2, 2, -2, 0, 1210, &kFittedSmall},              // 2 small
    {&kGlyphsSansSerifSingle, 25, 7, 21, 1, 0, 3, 0, 1000, &kFittedSans,            // 3 sans-serif
     &kGlyphsSansSerif},
    {&kGlyphsGothic, 25, 7, 21, 0, 2, 0, 0, 1000, &kFittedSans},             // 4 gothic
    {&kGlyphsScript, 25, 12, 21, 0, 0, 2, 0, 1000, nullptr},                 // 5 script
    {&kGlyphsSimplex, 28, 7, 21, 0, 0, 2, 0, 1000, nullptr},                 // 6 simplex
    {&kGlyphsTriplexScript, 24, 7, 21, 0, 0, 2, 0, 1000, nullptr},           // 7 triplex script
    {&kGlyphsComplex, 28, 7, 21, 0, 0, 5, 18, 1000, nullptr},                // 8 complex
    {&kGlyphsEuropean, 45, 10, 42, 0, 0, 2, 0, 1000, nullptr},               // 9 european
    {&kGlyphsBold, 53, 7, 40, 0, 0, 2, 0, 1000, nullptr},                     // 10 bold
};
// clang-format on

// The fonts of this graphics session, a bit per font number: those settextstyle accepts (0 to 4
// always, 5 to 10 once registered) and those laid out on their design metrics.
constexpr unsigned kBuiltInFonts = 0x1F;
struct FontRegistry {
    unsigned available = kBuiltInFonts;
    unsigned design = 0;
};
FontRegistry g_fonts;

// Font `font` as this session lays it out.
StrokeFont stroke_font(int font)
{
    StrokeFont f = kStrokeFonts[font];
    // A font drawn in design units has no fitted layout.
    if (((g_fonts.design >> font) & 1) || f.face->design_units) {
        f.fitted = nullptr;
        if (f.design_face != nullptr) {
            f.face = f.design_face;
        }
    }
    return f;
}

const StrokeGlyph* glyph_of(const StrokeFontData* f, uint8_t ch)
{
    const int i = int(ch) - f->first_char;
    if (i < 0 || i >= f->glyph_count) {
        return nullptr;
    }
    return &f->glyphs[i];
}

long long scaled(long long v, Fraction f)
{
    return v * f.num / f.den;
}

// A length along the text in face units as whole design units.
long long design_width(const StrokeFont& f, double face_units)
{
    if (f.fitted != nullptr) {
        return std::lround(face_units * f.fitted->advance);
    }
    return std::lround(face_units * f.capital * f.width_permille / (kSourceCapSize * 1000.0));
}

// A height in face units above the baseline as whole design units.
long long design_height(const StrokeFont& f, int face_units)
{
    return std::lround(double(face_units) * f.capital / kSourceCapSize);
}

// Where a glyph's points are measured from along the text.
int glyph_origin(const StrokeFont& f, const StrokeGlyph& g)
{
    return f.fitted != nullptr || f.face->design_units ? g.left : g.ink_left;
}

// Advance of a character in design units; a character the font lacks advances as a space.
long long design_advance(const StrokeFont& f, uint8_t ch)
{
    const StrokeGlyph* g = glyph_of(f.face, ch);
    if (g == nullptr) {
        g = glyph_of(f.face, ' ');
    }
    if (f.face->design_units) {
        return g->right - g->left;
    }
    if (f.fitted != nullptr || g->count == 0) {
        return design_width(f, f.fitted == nullptr && f.space != 0 ? f.space : g->right - g->left);
    }
    const int ink = g->ink_right - g->ink_left;
    const int left = g->ink_left - g->left;
    const int right = g->right - g->ink_right;
    return design_width(f, ink + (left * f.left_halves + right * f.right_halves) / 2.0 + f.spacing);
}

// The pen along a line of text, in pixels from its start; and the width of the text so far,
// its advances in design units scaled once.
class Pen {
public:
    Pen(const StrokeFont& f, Fraction sx) : f_(f), sx_(sx) {}
    long long at() const { return f_.fitted != nullptr ? width() : pixels_; }
    long long width() const { return scaled(units_, sx_); }
    void advance(uint8_t ch)
    {
        const long long w = design_advance(f_, ch);
        units_ += w;
        pixels_ += scaled(w, sx_);
    }

private:
    const StrokeFont& f_;
    Fraction sx_;
    long long units_ = 0, pixels_ = 0;
};

int stroke_text_height(const StrokeFont& f, Scale s)
{
    return int(scaled(f.cap_line + f.descender, s.y));
}

long long stroke_text_width(const StrokeFont& f, const char* text, Scale s)
{
    Pen pen(f, s.x);
    for (const char* p = text; *p != '\0'; ++p) {
        pen.advance(uint8_t(*p));
    }
    return pen.width();
}

// Where a face point lands: pixels along the text from the glyph's pen position, and across
// it from the baseline, downwards positive.
class PointMap {
public:
    PointMap(const StrokeFont& f, Scale s) : f_(f), s_(s)
    {
        if (f.fitted != nullptr) {
            const double sy = double(s.y.num) / s.y.den;
            const long long top = (long long)std::floor(f.fitted->top * sy + f.fitted->top_add);
            const long long base = stroke_text_height(f, s);
            sx_ = double(s.x.num) / s.x.den;
            ky_ = double(base - top) / kSourceCapSize;
        }
    }
    // `along`: face units right of the glyph's origin; `hy`: the face's y.
    long long x(int along) const
    {
        if (f_.fitted != nullptr) {
            return std::lround(along * f_.fitted->advance * sx_);
        }
        return scaled(f_.face->design_units ? along : design_width(f_, along), s_.x);
    }
    long long y(int hy) const
    {
        if (f_.fitted != nullptr) {
            return std::lround((hy - kSourceBase) * ky_);
        }
        return -scaled(f_.face->design_units ? hy : design_height(f_, kSourceBase - hy), s_.y);
    }

private:
    const StrokeFont& f_;
    Scale s_;
    double sx_ = 0, ky_ = 0;   // fitted fonts: the scale along, pixels per face unit across
};

// A stroke of a glyph, in pixels of the text's frame (see PointMap).
struct Segment {
    long long u0, v0, u1, v1;
};

// The strokes of one glyph; a lone point is a stroke of no length.
void glyph_segments(const StrokeFont& f, const PointMap& map, uint8_t ch, std::vector<Segment>& out)
{
    out.clear();
    const StrokeGlyph* g = glyph_of(f.face, ch);
    if (g == nullptr) {
        return;
    }
    const int8_t* pts = f.face->points + 2 * g->first;
    const int origin = glyph_origin(f, *g);
    bool pen_down = false;
    long long pu = 0, pv = 0;
    for (int i = 0; i < g->count; ++i) {
        const int8_t hx = pts[2 * i];
        const int8_t hy = pts[2 * i + 1];
        if (hx == -128) {
            pen_down = false;
            continue;
        }
        const long long u = map.x(hx - origin);
        const long long v = map.y(hy);
        if (pen_down) {
            out.push_back({pu, pv, u, v});
        } else if (i + 1 >= g->count || pts[2 * (i + 1)] == -128) {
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
    return stroke_text_width(stroke_font(gfx.font), text, current_scale());
}

int height_of()
{
    if (gfx.font == 0) {
        return bitmap_cell_height();
    }
    return stroke_text_height(stroke_font(gfx.font), current_scale());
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
    const StrokeFont f = stroke_font(gfx.font);
    const Scale s = current_scale();
    const long long base = stroke_text_height(f, s);
    const PointMap map(f, s);
    static std::vector<Segment> segs;
    Pen pen(f, s.x);
    for (const char* p = text; *p != '\0'; ++p) {
        const long long at = pen.at();
        pen.advance(uint8_t(*p));
        glyph_segments(f, map, uint8_t(*p), segs);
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

int registerbgifont(BgiFontId font, FontLayout layout)
{
    const int n = static_cast<int>(font);
    if (n < 1 || n > kLastFont) {
        return grInvalidFontNum;
    }
    g_fonts.available |= 1u << n;
    if (layout == FontLayout::Design) {
        g_fonts.design |= 1u << n;
    } else {
        g_fonts.design &= ~(1u << n);
    }
    return n;
}

int registerfarbgifont(BgiFontId font, FontLayout layout)
{
    return registerbgifont(font, layout);
}

bool font_available(int font)
{
    return font >= 0 && font <= kLastFont && ((g_fonts.available >> font) & 1);
}

void forget_registered_fonts()
{
    g_fonts = FontRegistry{};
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
    const StrokeFont f = stroke_font(gfx.font);
    return int(scaled(f.capital, current_scale().y));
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
