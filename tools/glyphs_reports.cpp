// The glyph measuring tool's reports: the tables of figures, the bitmap font's cells as the
// screenshots show them, each character's best shift, the samples written for fitting, and the
// pictures of --dump.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "tools/glyphs.h"

namespace klarven::glyphs {

namespace {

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

}   // namespace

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

void print_results(const Settings& o, const Results& res, int files)
{
    std::printf("%s profile, %d files: the ink of every text against the screenshot\n",
                o.extended ? "extended (/x)" : "default", files);
    print_tally_head("font");
    Tally all;
    for (const auto& [font, t] : res.by_font) {
        print_tally("font " + std::to_string(font), t);
        all.add(t);
    }
    print_tally("all", all);
    std::printf(
        "fills seeded inside letters: %ld, of which %ld ran out of the text and %ld stopped "
        "short of the screenshot's area\n",
        res.fills_in_text, res.fills_escaped, res.fills_short);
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
}

}   // namespace klarven::glyphs
