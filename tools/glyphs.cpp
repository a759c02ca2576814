// Measures the glyphs against the classic terminal's screenshots of the corpus: every text the
// corpus draws (text commands, button labels, text runs) is drawn again alone, and inside its
// box each pixel of its ink, and each pixel where the screenshot shows the text's colour, is
// compared. The figures go per font and per character; where a flood fill is seeded inside a
// text's letters, whether it stayed inside them.
//
//   klarven_glyphs CORPUS_DIR [--plain] [--font N] [--chars] [--file NAME] [--texts]
//                  [--shifts] [--samples FILE] [--fills] [--dump DIR] [--cells]
//
//   --plain     the default profile (without it, the extended profile /x)
//   --font N    only font N, with a line per size and per character
//   --chars     a line per character for every font
//   --file NAME only the screen file NAME (without extension, any case)
//   --texts     a line for every text measured: where, how, and its pixels wrong
//   --shifts    a line for every text: the shift of each character that fits the screenshot best
//   --samples F writes every horizontal text and the screenshot around it into F, for fitting
//   --fills     a line for every fill seeded inside a text
//   --dump DIR  for every text measured, DIR/FILE-NNN-fF.png: the screenshot's box, ours, and
//               their difference (red: ours only, blue: the screenshot's only), 4 times as large
//   --cells     the 8 x 8 cells of the bitmap font as the screenshots show them: per character,
//               what every pixel of its cell shows wherever it is drawn at 8 x 8, next to ours,
//               and the places where the whole cell can be seen
//
// A pixel of the box is left out when a later command or text changed it, or when it had the
// text's colour already before the text was drawn (the ink could not show there). Colours are
// compared as RGB through the palette at the end of the file, as the screenshot shows them.
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "device/graphics.h"
#include "render/render.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/reader.h"
#include "support/corpus.h"
#include "support/screen_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace klarven;

constexpr int kW = kScreenWidth;
constexpr int kH = kScreenHeight;
constexpr int kPixels = kW * kH;
constexpr uint8_t kUnwritten = 16;   // a colour no drawing writes: what a text alone changes
constexpr int kMargin = 2;           // pixels around a text's box that are looked at too
constexpr int kShiftReach = 12;      // the farthest a character is looked for along the text

struct Box {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    void add(int x, int y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// One text as drawn: its settings, its ink (pixel -> the character that drew it first) and
// the picture under it.
struct TextDraw {
    int command;   // index of the command that drew it
    int font, size, direction, color;
    int x, y;                     // the reference point on the screen
    int cell_x = 0, cell_y = 0;   // the bitmap font's first cell on the screen
    int cell_w = 0, cell_h = 0;   // and its size
    std::string text;
    std::map<int, int> ink;        // pixel index -> character index
    std::vector<Box> char_boxes;   // each character's ink
    Box box;                       // the box measured: ink, nominal extent and margin
    std::vector<uint8_t> before;   // the box's pixels before the text, row by row
    std::vector<uint8_t> screen;   // the whole screen before the text, for --samples
};

struct FillDraw {
    int command;
    int x, y;   // the seed on the screen
    Box extent;
    long pixels = 0;
};

// The run being measured.
struct Run {
    std::vector<TextDraw> texts;
    std::vector<FillDraw> fills;
    int command = 0;
    bool inside = false;   // drawing a text again: the observer is not told of it
    bool keep_screens = false;
};
Run run;

struct Saved {
    std::vector<uint8_t> pixels;
};

Saved save_screen()
{
    const Framebuffer& fb = framebuffer();
    return {std::vector<uint8_t>(&fb.pixels[0][0], &fb.pixels[0][0] + kPixels)};
}

void restore_screen(const Saved& s)
{
    Framebuffer& fb = framebuffer();
    std::copy(s.pixels.begin(), s.pixels.end(), &fb.pixels[0][0]);
}

// The pixels `text` changes when drawn with the current settings at (x, y) with horizontal
// justification `horiz`, on a screen of kUnwritten.
std::vector<int> ink_of(int x, int y, const char* text, int horiz)
{
    Framebuffer& fb = framebuffer();
    std::fill(&fb.pixels[0][0], &fb.pixels[0][0] + kPixels, kUnwritten);
    textsettingstype ts;
    gettextsettings(&ts);
    settextjustify(horiz, ts.vert);
    outtextxy(x, y, text);
    settextjustify(ts.horiz, ts.vert);
    std::vector<int> out;
    for (int i = 0; i < kPixels; ++i) {
        if ((&fb.pixels[0][0])[i] != kUnwritten) {
            out.push_back(i);
        }
    }
    return out;
}

void observe_text(int x, int y, const char* text)
{
    if (run.inside || text == nullptr || *text == '\0') {
        return;
    }
    run.inside = true;
    const Saved saved = save_screen();
    TextDraw t;
    t.command = run.command;
    textsettingstype ts;
    gettextsettings(&ts);
    t.font = ts.font;
    t.size = ts.charsize;
    t.direction = ts.direction;
    t.color = getcolor();
    t.text = text;
    viewporttype view;
    getviewsettings(&view);
    t.x = view.left + x;
    t.y = view.top + y;
    if (t.font == 0 && t.direction == 0) {
        t.cell_w = textwidth("M");
        t.cell_h = textheight("M");
        const int len = int(std::strlen(text)) * t.cell_w;
        t.cell_x = t.x - (ts.horiz == 1 ? len / 2 : (ts.horiz == 2 ? len : 0));
        t.cell_y = t.y - (ts.vert == 1 ? t.cell_h / 2 : (ts.vert == 0 ? t.cell_h : 0));
    }

    // Every prefix drawn left-justified where the whole text starts, so that character k's ink
    // is what prefix k adds to prefix k - 1.
    const int width = textwidth(text);
    const int along = ts.horiz == 1 ? width / 2 : (ts.horiz == 2 ? width : 0);
    std::vector<char> prefix;
    std::vector<bool> inked(size_t(kPixels), false);
    const size_t length = std::strlen(text);
    t.char_boxes.resize(length);
    for (size_t k = 0; k < length; ++k) {
        prefix.assign(text, text + k + 1);
        prefix.push_back('\0');
        const int pw = textwidth(prefix.data());
        const int px = ts.direction == 0 ? x - along : x;
        const int py = ts.direction == 0 ? y : y + width - along - pw;
        for (int p : ink_of(px, py, prefix.data(), 0)) {
            if (!inked[size_t(p)]) {
                inked[size_t(p)] = true;
                t.ink[p] = int(k);
                t.char_boxes[k].add(p % kW, p / kW);
            }
        }
    }
    // The nominal box: the text's width along and its height plus a descender across, from
    // the top-left of a left/top text (other justifications are covered by the ink's box).
    const int height = textheight(text);
    for (const auto& [p, k] : t.ink) {
        t.box.add(p % kW, p / kW);
    }
    if (ts.direction == 0 && ts.horiz == 0 && ts.vert == 2) {
        const int sx = view.left + x, sy = view.top + y;
        t.box.add(sx, sy);
        t.box.add(sx + width - 1, sy + height + height / 4);
    }
    t.box.x0 = std::max(0, t.box.x0 - kMargin);
    t.box.y0 = std::max(0, t.box.y0 - kMargin);
    t.box.x1 = std::min(kW - 1, t.box.x1 + kMargin);
    t.box.y1 = std::min(kH - 1, t.box.y1 + kMargin);
    restore_screen(saved);
    if (!t.box.empty()) {
        for (int yy = t.box.y0; yy <= t.box.y1; ++yy) {
            for (int xx = t.box.x0; xx <= t.box.x1; ++xx) {
                t.before.push_back(saved.pixels[size_t(yy * kW + xx)]);
            }
        }
        if (run.keep_screens) {
            t.screen = saved.pixels;
        }
        run.texts.push_back(std::move(t));
    }
    run.inside = false;
}

void observe_fill(int x, int y, int /*border*/)
{
    viewporttype view;
    getviewsettings(&view);
    run.fills.push_back({run.command, view.left + x, view.top + y, {}, 0});
}

struct Picture {
    std::vector<uint8_t> rgb;
};

bool read_png(const fs::path& path, Picture& pic)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    if (image.width != kW || image.height != kH) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    pic.rgb.assign(size_t(kPixels) * 3, 0);
    return png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) != 0;
}

bool write_png(const fs::path& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Figures of a group of texts or characters.
struct Tally {
    long draws = 0, chars = 0;
    long right = 0, extra = 0, missing = 0;
    void add(const Tally& o)
    {
        draws += o.draws;
        chars += o.chars;
        right += o.right;
        extra += o.extra;
        missing += o.missing;
    }
    long wrong() const { return extra + missing; }
    double share_wrong() const
    {
        const long n = right + extra + missing;
        return n == 0 ? 0.0 : 100.0 * double(wrong()) / double(n);
    }
};

struct Settings {
    fs::path corpus;
    bool extended = true;
    int font = -1;
    bool chars = false;
    bool fills = false;
    bool texts = false;
    bool cells = false;
    bool shifts = false;
    fs::path samples;   // the file --samples writes
    std::string file;
    fs::path dump;
};

// What the screenshots show in one character's 8 x 8 cell of the bitmap font: per pixel, how
// many occurrences show ink and how many show none; and the occurrences whose whole cell
// shows, by what they show (rows of '#' and '.').
struct CellVotes {
    int ink[64] = {};
    int none[64] = {};
    long seen = 0;
    std::map<std::string, std::vector<std::string>> whole;
    std::string ours;
};

struct Results {
    std::map<unsigned char, CellVotes> cells;
    std::map<int, Tally> by_font;
    std::map<std::pair<int, int>, Tally> by_font_size;
    std::map<std::pair<int, unsigned char>, Tally> by_char;
    std::map<std::pair<int, std::string>, Tally> by_font_file;
    long fills_in_text = 0, fills_escaped = 0;
};

std::string printable_text(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127) {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

void dump_text(const Settings& o, const std::string& name, size_t index, const TextDraw& t,
               const Picture& ref, const Picture& ours, const std::vector<bool>& measured)
{
    const int bw = t.box.x1 - t.box.x0 + 1, bh = t.box.y1 - t.box.y0 + 1;
    constexpr int z = 4;
    const int w = (3 * bw + 2) * z, h = bh * z;
    std::vector<uint8_t> img(size_t(w) * h * 3, 64);
    auto put = [&](int panel, int x, int y, const uint8_t* c) {
        for (int dy = 0; dy < z; ++dy) {
            for (int dx = 0; dx < z; ++dx) {
                const size_t at =
                    (size_t(y * z + dy) * w + size_t((panel * (bw + 1) + x) * z + dx)) * 3;
                std::memcpy(&img[at], c, 3);
            }
        }
    };
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            const size_t p = size_t((t.box.y0 + y) * kW + t.box.x0 + x);
            put(0, x, y, &ref.rgb[p * 3]);
            put(1, x, y, &ours.rgb[p * 3]);
            const bool mine = t.ink.count(int(p)) != 0;
            const uint8_t* col = &ours.rgb[p * 3];
            const Rgb ink = ega_to_rgb(framebuffer().palette[t.color & 15]);
            const bool theirs = ref.rgb[p * 3] == ink.r && ref.rgb[p * 3 + 1] == ink.g &&
                                ref.rgb[p * 3 + 2] == ink.b;
            static const uint8_t red[3] = {230, 40, 40}, blue[3] = {60, 90, 255},
                                 white[3] = {235, 235, 235}, black[3] = {0, 0, 0},
                                 grey[3] = {40, 40, 40};
            col = !measured[size_t(y * bw + x)] ? grey
                  : mine && theirs              ? white
                  : mine                        ? red
                  : theirs                      ? blue
                                                : black;
            put(2, x, y, col);
        }
    }
    char file[64];
    std::snprintf(file, sizeof file, "%s-%03zu-f%d.png", name.c_str(), index, t.font);
    write_png(o.dump / file, w, h, img);
}

// The bitmap font's cells as the screenshot shows them, for every text drawn in 8 x 8 cells:
// a pixel counts where the text's own colour can show (it had another colour before, and no
// later command or text changed it): ink where the screenshot shows the text's colour there.
void measure_cells(const std::string& name, const Picture& ref, const Rgb* pal,
                   const std::vector<int>& changed_by, const std::vector<int>& inked_by,
                   Results& res)
{
    for (size_t e = 0; e < run.texts.size(); ++e) {
        const TextDraw& t = run.texts[e];
        if (t.font != 0 || t.direction != 0 || t.cell_w != 8 || t.cell_h != 8) {
            continue;
        }
        const Rgb ink = pal[t.color & 15];
        for (size_t k = 0; k < t.text.size(); ++k) {
            const unsigned char ch = static_cast<unsigned char>(t.text[k]);
            CellVotes& v = res.cells[ch];
            if (v.ours.empty()) {
                // Our glyph: the character drawn alone at the top-left corner.
                textsettingstype ts;
                gettextsettings(&ts);
                settextstyle(0, 0, 1);
                settextjustify(0, 2);
                setviewport(0, 0, kW - 1, kH - 1, 1);
                const char one[2] = {char(ch), '\0'};
                std::vector<bool> on(64, false);
                for (int p : ink_of(0, 0, one, 0)) {
                    if (p % kW < 8 && p / kW < 8) {
                        on[size_t(p / kW * 8 + p % kW)] = true;
                    }
                }
                for (bool b : on) {
                    v.ours += b ? '#' : '.';
                }
                settextstyle(ts.font, ts.direction, ts.charsize);
                settextjustify(ts.horiz, ts.vert);
            }
            const int x0 = t.cell_x + int(k) * 8, y0 = t.cell_y;
            int counted = 0;
            std::string shows(64, '?');
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    const int x = x0 + c, y = y0 + r;
                    if (x < 0 || y < 0 || x >= kW || y >= kH || !t.box.contains(x, y)) {
                        continue;
                    }
                    const int p = y * kW + x;
                    if (changed_by[size_t(p)] > t.command || inked_by[size_t(p)] > int(e)) {
                        continue;
                    }
                    const size_t at =
                        size_t((y - t.box.y0) * (t.box.x1 - t.box.x0 + 1) + (x - t.box.x0));
                    const Rgb b = pal[t.before[at] & 15];
                    if (b.r == ink.r && b.g == ink.g && b.b == ink.b) {
                        continue;
                    }
                    const uint8_t* s = &ref.rgb[size_t(p) * 3];
                    const bool theirs = s[0] == ink.r && s[1] == ink.g && s[2] == ink.b;
                    ++(theirs ? v.ink : v.none)[r * 8 + c];
                    shows[size_t(r * 8 + c)] = theirs ? '#' : '.';
                    ++counted;
                }
            }
            if (counted > 0) {
                ++v.seen;
            }
            if (counted == 64) {
                v.whole[shows].push_back(name + " " + std::to_string(x0) + "," +
                                         std::to_string(y0));
            }
        }
    }
}

// Per character seen: the screenshots' cell beside ours, '#' and '.' where every occurrence
// agrees, 'X' and 'o' ink and none by a majority, '?' never seen; then each way a whole cell
// was seen, with how often and where.
void print_cells(const Results& res)
{
    auto rows_of = [](const std::string& cells, int r) { return cells.substr(size_t(r) * 8, 8); };
    for (const auto& [ch, v] : res.cells) {
        if (v.seen == 0) {
            continue;
        }
        std::string theirs;
        int differ = 0, unseen = 0, split = 0;
        for (int i = 0; i < 64; ++i) {
            const int a = v.ink[i], n = v.none[i];
            const char m = a + n == 0 ? '?' : n == 0 ? '#' : a == 0 ? '.' : a > n ? 'X' : 'o';
            theirs += m;
            unseen += m == '?';
            split += m == 'X' || m == 'o';
            differ += m != '?' && (m == '#' || m == 'X') != (v.ours[size_t(i)] == '#');
        }
        size_t whole = 0;
        for (const auto& [shows, places] : v.whole) {
            whole += places.size();
        }
        std::printf("char %d %s: seen %ld times, %zu whole; %d px unseen, %d split, %d differ "
                    "from ours\n",
                    int(ch), printable_text(std::string(1, char(ch))).c_str(), v.seen, whole,
                    unseen, split, differ);
        std::printf("    %-8s   %-8s", "shown", "ours");
        std::vector<std::pair<std::string, std::vector<std::string>>> ways(v.whole.begin(),
                                                                           v.whole.end());
        std::stable_sort(ways.begin(), ways.end(), [](const auto& a, const auto& b) {
            return a.second.size() > b.second.size();
        });
        for (const auto& way : ways) {
            std::printf("   %-8s", ("x " + std::to_string(way.second.size())).c_str());
        }
        std::printf("\n");
        for (int r = 0; r < 8; ++r) {
            std::printf("    %s   %s", rows_of(theirs, r).c_str(), rows_of(v.ours, r).c_str());
            for (const auto& way : ways) {
                std::printf("   %s", rows_of(way.first, r).c_str());
            }
            std::printf("\n");
        }
        for (size_t w = 0; w < ways.size(); ++w) {
            std::printf("    whole %zu:", w + 1);
            for (size_t i = 0; i < ways[w].second.size() && i < 8; ++i) {
                std::printf("%s %s", i == 0 ? "" : ",", ways[w].second[i].c_str());
            }
            std::printf("%s\n", ways[w].second.size() > 8 ? ", ..." : "");
        }
    }
}

// For each character of a text, the shift of its ink that the screenshot agrees with best
// (within kShiftReach pixels along and 3 across): "c:dx,dy@start" in screen pixels, start where that puts
// the beginning of its ink along the text from the reference point; "c:?" when nothing of it
// can be seen, "c:-" for a character without ink.
void print_shifts(const std::string& name, size_t e, const TextDraw& t, const Picture& ref,
                  const Rgb* pal, const std::vector<int>& changed_by,
                  const std::vector<int>& inked_by)
{
    const Rgb ink = pal[t.color & 15];
    std::vector<std::vector<int>> pixels(t.text.size());
    for (const auto& [p, k] : t.ink) {
        pixels[size_t(k)].push_back(p);
    }
    std::printf("%-10s %3zu font %2d size %2d dir %d:", name.c_str(), e, t.font, t.size,
                t.direction);
    for (size_t k = 0; k < t.text.size(); ++k) {
        const unsigned char ch = static_cast<unsigned char>(t.text[k]);
        const std::string c = ch == ' ' ? "\\x20" : printable_text(std::string(1, char(ch)));
        if (pixels[k].empty()) {
            std::printf(" %s:-", c.c_str());
            continue;
        }
        int best = -(1 << 30), bx = 0, by = 0, seen = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -kShiftReach; dx <= kShiftReach; ++dx) {
                int score = 0, n = 0;
                for (int p : pixels[k]) {
                    const int x = p % kW + dx, y = p / kW + dy;
                    if (x < 0 || x >= kW || y < 0 || y >= kH) {
                        continue;
                    }
                    const size_t q = size_t(y * kW + x);
                    if (changed_by[q] > t.command || inked_by[q] > int(e)) {
                        continue;
                    }
                    ++n;
                    const uint8_t* c = &ref.rgb[q * 3];
                    score += c[0] == ink.r && c[1] == ink.g && c[2] == ink.b ? 2 : -1;
                }
                // Ties go to the smaller shift.
                score = score * 16 - std::abs(dx) - std::abs(dy);
                if (score > best) {
                    best = score;
                    bx = dx;
                    by = dy;
                    seen = n;
                }
            }
        }
        // Where the screenshot has the character's ink begin along the text, from the text's
        // reference point.
        int start = 1 << 30;
        for (int p : pixels[k]) {
            start = std::min(start, t.direction == 0 ? p % kW - t.x : t.y - p / kW);
        }
        start += t.direction == 0 ? bx : -by;
        if (seen == 0) {
            std::printf(" %s:?", c.c_str());
        } else {
            std::printf(" %s:%d,%d@%d", c.c_str(), bx, by, start);
        }
    }
    std::printf("\n");
}

// Writes a text and what the screenshot shows around it, for fitting glyphs elsewhere: a line
// "text FILE INDEX font F size S dir D at X Y colour C", the text's bytes in hex, a line "box X0
// Y0 W H" and H rows of W characters: '#' where the screenshot shows the text's colour, '.'
// where it shows another, '?' where it cannot tell (changed later, inked by a later text, or of
// that colour before the text).
void write_sample(FILE* out, const std::string& name, size_t e, const TextDraw& t,
                  const Picture& ref, const Rgb* pal, const std::vector<int>& changed_by,
                  const std::vector<int>& inked_by, const std::vector<uint8_t>& before)
{
    const Rgb ink = pal[t.color & 15];
    const int reach = 8;   // further along the text than our own ink, for letters set wider
    const int x0 = std::max(0, t.box.x0 - reach), x1 = std::min(kW - 1, t.box.x1 + reach);
    const int y0 = t.box.y0, y1 = t.box.y1;
    std::fprintf(out, "text %s %zu font %d size %d dir %d at %d %d colour %d\n", name.c_str(), e,
                 t.font, t.size, t.direction, t.x, t.y, t.color);
    for (unsigned char c : t.text) {
        std::fprintf(out, "%02x", c);
    }
    std::fprintf(out, "\nbox %d %d %d %d\n", x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    auto same = [](const uint8_t* rgb, Rgb c) {
        return rgb[0] == c.r && rgb[1] == c.g && rgb[2] == c.b;
    };
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t p = size_t(y * kW + x);
            const Rgb b = pal[before[p] & 15];
            char c = same(&ref.rgb[p * 3], ink) ? '#' : '.';
            if (changed_by[p] > t.command || inked_by[p] > int(e) ||
                (b.r == ink.r && b.g == ink.g && b.b == ink.b)) {
                c = '?';
            }
            std::fputc(c, out);
        }
        std::fputc('\n', out);
    }
}

void measure_file(const Settings& o, const fs::path& path, const Picture& ref, Results& res,
                  FILE* sample_file)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    harness::reset_all_state();
    harness::quiet_console();
    opt.profile = o.extended ? Profile::Extended : Profile::Default;
    set_icon_directory(path.parent_path().c_str());
    run = Run{};
    run.keep_screens = sample_file != nullptr;
    // The command that last changed each pixel.
    std::vector<int> changed_by(size_t(kPixels), -1);
    DrawObserver observer;
    observer.text = observe_text;
    observer.fill = observe_fill;
    set_draw_observer(observer);

    harness::open_input(data.data(), data.size());
    GET_GRAPHIC();
    Saved last = save_screen();
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        const size_t fills_before = run.fills.size();
        draw_command();
        const Framebuffer& fb = framebuffer();
        const uint8_t* now = &fb.pixels[0][0];
        Box changed;
        long count = 0;
        for (int i = 0; i < kPixels; ++i) {
            if (now[i] != last.pixels[size_t(i)]) {
                changed_by[size_t(i)] = run.command;
                last.pixels[size_t(i)] = now[i];
                changed.add(i % kW, i / kW);
                ++count;
            }
        }
        if (run.fills.size() > fills_before) {
            run.fills.back().extent = changed;
            run.fills.back().pixels = count;
        }
        ++run.command;
    }
    set_draw_observer(DrawObserver{});
    ripfile.close();

    // The final picture as RGB, through the palette at the end.
    const Framebuffer& fb = framebuffer();
    Picture ours;
    ours.rgb.resize(size_t(kPixels) * 3);
    Rgb pal[17];
    for (int c = 0; c < 16; ++c) {
        pal[c] = ega_to_rgb(fb.palette[c]);
    }
    pal[16] = {1, 2, 3};
    for (int i = 0; i < kPixels; ++i) {
        const Rgb c = pal[(&fb.pixels[0][0])[i] & 15];
        ours.rgb[size_t(i) * 3] = c.r;
        ours.rgb[size_t(i) * 3 + 1] = c.g;
        ours.rgb[size_t(i) * 3 + 2] = c.b;
    }
    closegraph();

    // The text that last drew each pixel, or inked the box around it (one pixel wider than its
    // ink): a later text's own glyphs are measured with it, not with the texts it covers.
    std::vector<int> inked_by(size_t(kPixels), -1);
    for (size_t e = 0; e < run.texts.size(); ++e) {
        Box ink;
        for (const auto& [p, k] : run.texts[e].ink) {
            ink.add(p % kW, p / kW);
        }
        for (int y = std::max(0, ink.y0 - 1); y <= std::min(kH - 1, ink.y1 + 1); ++y) {
            for (int x = std::max(0, ink.x0 - 1); x <= std::min(kW - 1, ink.x1 + 1); ++x) {
                inked_by[size_t(y * kW + x)] = int(e);
            }
        }
    }
    const std::string name = upper(path.stem().string());
    auto same = [](const uint8_t* rgb, Rgb c) {
        return rgb[0] == c.r && rgb[1] == c.g && rgb[2] == c.b;
    };
    for (size_t e = 0; e < run.texts.size(); ++e) {
        const TextDraw& t = run.texts[e];
        if (o.font >= 0 && t.font != o.font) {
            continue;
        }
        const Rgb ink = pal[t.color & 15];
        std::vector<Tally> per_char(t.text.size());
        std::vector<bool> measured(t.before.size(), false);
        size_t at = 0;
        for (int y = t.box.y0; y <= t.box.y1; ++y) {
            for (int x = t.box.x0; x <= t.box.x1; ++x, ++at) {
                const int p = y * kW + x;
                if (changed_by[size_t(p)] > t.command || inked_by[size_t(p)] > int(e)) {
                    continue;
                }
                const Rgb b = pal[t.before[at] & 15];
                if (b.r == ink.r && b.g == ink.g && b.b == ink.b) {
                    continue;
                }
                const bool mine = t.ink.count(p) != 0;
                const bool theirs = same(&ref.rgb[size_t(p) * 3], ink);
                // The character: the one that drew the pixel, else the nearest along the text.
                int k = -1;
                if (mine) {
                    k = t.ink.at(p);
                } else {
                    int best = 1 << 30;
                    for (size_t c = 0; c < t.char_boxes.size(); ++c) {
                        const Box& b = t.char_boxes[c];
                        if (b.empty()) {
                            continue;
                        }
                        const int pos = t.direction == 0 ? x : -y;
                        const int lo = t.direction == 0 ? b.x0 : -b.y1;
                        const int hi = t.direction == 0 ? b.x1 : -b.y0;
                        const int d = pos < lo ? lo - pos : (pos > hi ? pos - hi : 0);
                        if (d < best) {
                            best = d;
                            k = int(c);
                        }
                    }
                }
                if (k < 0) {
                    continue;
                }
                measured[at] = true;
                Tally& tc = per_char[size_t(k)];
                if (mine && theirs) {
                    ++tc.right;
                } else if (mine) {
                    ++tc.extra;
                } else if (theirs) {
                    ++tc.missing;
                }
            }
        }
        Tally whole;
        whole.draws = 1;
        for (size_t k = 0; k < per_char.size(); ++k) {
            Tally& tc = per_char[k];
            tc.chars = 1;
            whole.add(tc);
            res.by_char[{t.font, static_cast<unsigned char>(t.text[k])}].add(tc);
        }
        whole.draws = 1;
        res.by_font[t.font].add(whole);
        res.by_font_size[{t.font, t.size}].add(whole);
        res.by_font_file[{t.font, name}].add(whole);
        if (o.texts) {
            std::printf(
                "%-10s %3zu font %2d size %2d dir %d colour %2d at %3d,%3d box %3d,%3d-%3d,%3d: "
                "%ld of %ld px wrong '%s'\n",
                name.c_str(), e, t.font, t.size, t.direction, t.color, t.x, t.y, t.box.x0, t.box.y0,
                t.box.x1, t.box.y1, whole.wrong(), whole.right + whole.wrong(),
                printable_text(t.text).c_str());
        }
        if (o.shifts) {
            print_shifts(name, e, t, ref, pal, changed_by, inked_by);
        }
        if (sample_file != nullptr && t.direction == 0) {
            write_sample(sample_file, name, e, t, ref, pal, changed_by, inked_by, t.screen);
        }
        if (!o.dump.empty()) {
            dump_text(o, name, e, t, ref, ours, measured);
        }
    }

    if (o.cells) {
        measure_cells(name, ref, pal, changed_by, inked_by, res);
    }

    // Fills seeded inside a text's letters: inside a character's ink box, on a pixel that the
    // text did not ink, with nothing but that text drawn there in between.
    for (const FillDraw& f : run.fills) {
        for (size_t e = run.texts.size(); e-- > 0;) {
            const TextDraw& t = run.texts[e];
            if (t.command > f.command || (o.font >= 0 && t.font != o.font)) {
                continue;
            }
            int k = -1;
            for (size_t c = 0; c < t.char_boxes.size(); ++c) {
                if (t.char_boxes[c].contains(f.x, f.y)) {
                    k = int(c);
                }
            }
            if (k < 0) {
                continue;
            }
            ++res.fills_in_text;
            // A fill that changed nothing (its seed on the border, or the area filled already)
            // stayed inside.
            const bool escaped = f.pixels > 0 && (!t.box.contains(f.extent.x0, f.extent.y0) ||
                                                  !t.box.contains(f.extent.x1, f.extent.y1));
            res.fills_escaped += escaped;
            if (o.fills) {
                std::printf("%-10s font %2d size %2d '%s' in '%s' at %d,%d: %ld px%s\n",
                            name.c_str(), t.font, t.size,
                            printable_text(std::string(1, t.text[size_t(k)])).c_str(),
                            printable_text(t.text).c_str(), f.x, f.y, f.pixels,
                            escaped ? ", ran out of the text" : "");
            }
            break;
        }
    }
}

void print_tally_head(const char* first)
{
    std::printf("%-14s %6s %7s %9s %8s %8s %7s\n", first, "texts", "chars", "ink px", "extra",
                "missing", "wrong");
}

void print_tally(const std::string& label, const Tally& t)
{
    const std::string draws = t.draws > 0 ? std::to_string(t.draws) : "-";
    std::printf("%-14s %6s %7ld %9ld %8ld %8ld %6.2f%%\n", label.c_str(), draws.c_str(), t.chars,
                t.right + t.extra + t.missing, t.extra, t.missing, t.share_wrong());
}

int usage()
{
    std::fprintf(stderr, "usage: klarven_glyphs CORPUS_DIR [--plain] [--font N] [--chars] "
                         "[--file NAME] [--texts] [--shifts] [--samples FILE] [--fills] "
                         "[--dump DIR] [--cells]\n");
    return 2;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return usage();
    }
    Settings o;
    o.corpus = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--plain") {
            o.extended = false;
        } else if (a == "--font" && i + 1 < argc) {
            o.font = std::atoi(argv[++i]);
        } else if (a == "--chars") {
            o.chars = true;
        } else if (a == "--cells") {
            o.cells = true;
        } else if (a == "--samples" && i + 1 < argc) {
            o.samples = argv[++i];
        } else if (a == "--shifts") {
            o.shifts = true;
        } else if (a == "--texts") {
            o.texts = true;
        } else if (a == "--fills") {
            o.fills = true;
        } else if (a == "--file" && i + 1 < argc) {
            o.file = upper(argv[++i]);
        } else if (a == "--dump" && i + 1 < argc) {
            o.dump = argv[++i];
            fs::create_directories(o.dump);
        } else {
            return usage();
        }
    }
    const fs::path reference = o.corpus / "reference";
    std::map<std::string, fs::path> screenshots;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(reference, ec)) {
        if (upper(entry.path().extension().string()) == ".PNG") {
            screenshots[upper(entry.path().stem().string())] = entry.path();
        }
    }
    if (screenshots.empty()) {
        std::fprintf(stderr, "klarven_glyphs: no screenshots in %s\n", reference.c_str());
        return 1;
    }
    Results res;
    int files = 0;
    FILE* sample_file = nullptr;
    if (!o.samples.empty() && (sample_file = std::fopen(o.samples.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "klarven_glyphs: cannot write %s\n", o.samples.c_str());
        return 1;
    }
    for (const fs::path& path : klarven::support::files_in(o.corpus, ".rip")) {
        const std::string name = upper(path.stem().string());
        const auto shot = screenshots.find(name);
        if (shot == screenshots.end() || (!o.file.empty() && name != o.file)) {
            continue;
        }
        Picture ref;
        if (!read_png(shot->second, ref)) {
            std::fprintf(stderr, "klarven_glyphs: cannot read %s\n", shot->second.c_str());
            continue;
        }
        measure_file(o, path, ref, res, sample_file);
        ++files;
    }

    if (sample_file != nullptr) {
        std::fclose(sample_file);
    }
    std::printf("%s profile, %d files: the ink of every text against the screenshot\n",
                o.extended ? "extended (/x)" : "default", files);
    print_tally_head("font");
    Tally all;
    for (const auto& [font, t] : res.by_font) {
        print_tally("font " + std::to_string(font), t);
        all.add(t);
    }
    print_tally("all", all);
    std::printf("fills seeded inside letters: %ld, of which %ld ran out of the text\n",
                res.fills_in_text, res.fills_escaped);
    if (o.font >= 0) {
        std::printf("\n");
        print_tally_head("size");
        for (const auto& [key, t] : res.by_font_size) {
            if (key.first == o.font) {
                print_tally("size " + std::to_string(key.second), t);
            }
        }
        std::printf("\n");
        print_tally_head("file");
        for (const auto& [key, t] : res.by_font_file) {
            if (key.first == o.font) {
                print_tally(key.second, t);
            }
        }
    }
    if (o.font >= 0 || o.chars) {
        std::vector<std::pair<std::pair<int, unsigned char>, Tally>> rows(res.by_char.begin(),
                                                                          res.by_char.end());
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.first.first != b.first.first ? a.first.first < b.first.first
                                                  : a.second.wrong() > b.second.wrong();
        });
        std::printf("\n");
        print_tally_head("character");
        for (const auto& [key, t] : rows) {
            if (o.font >= 0 && key.first != o.font) {
                continue;
            }
            char label[32];
            std::snprintf(label, sizeof label, "%2d '%s'", key.first,
                          printable_text(std::string(1, char(key.second))).c_str());
            print_tally(label, t);
        }
    }
    if (o.cells) {
        std::printf("\n");
        print_cells(res);
    }
    return 0;
}
