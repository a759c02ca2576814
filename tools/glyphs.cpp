// Measures the glyphs against the classic terminal's screenshots of the corpus: every text the
// corpus draws (text commands, button labels, text runs) is drawn again alone, and inside its
// box each pixel of its ink, and each pixel where the screenshot shows the text's colour, is
// compared. The figures go per font and per character; where a flood fill is seeded inside a
// text's letters, whether it stayed inside them and whether it covered as much as the
// screenshot shows in its colour there.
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
//   --fills     a line for every fill seeded inside a text, saying if it ran out or stopped short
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
#include <cstdlib>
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
#include "tools/glyphs.h"

namespace klarven::glyphs {

Run run;

namespace {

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

}   // namespace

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

namespace {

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

// The pixels of `pic` inside `box` that show the colour of (x, y) and join it, side by side:
// the area a fill seeded there shows at the end.
long area_at(const Picture& pic, int x, int y, const Box& box)
{
    auto colour = [&](int p) {
        const uint8_t* c = &pic.rgb[size_t(p) * 3];
        return (c[0] << 16) | (c[1] << 8) | c[2];
    };
    const int want = colour(y * kW + x);
    std::vector<bool> seen(size_t(kPixels), false);
    std::vector<int> todo{y * kW + x};
    seen[size_t(todo[0])] = true;
    long n = 0;
    while (!todo.empty()) {
        const int p = todo.back();
        todo.pop_back();
        ++n;
        const int px = p % kW, py = p / kW;
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& q : next) {
            const int i = q[1] * kW + q[0];
            if (box.contains(q[0], q[1]) && !seen[size_t(i)] && colour(i) == want) {
                seen[size_t(i)] = true;
                todo.push_back(i);
            }
        }
    }
    return n;
}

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

}   // namespace

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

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

namespace {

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
            // One that stayed inside may still stop short: at the end, the area of the seed's
            // colour around it, within the text's box, is smaller in our picture than in the
            // screenshot (a pinched outline cuts the letter into pockets).
            const long ours_area = area_at(ours, f.x, f.y, t.box);
            const long their_area = area_at(ref, f.x, f.y, t.box);
            const bool short_of =
                !escaped && their_area - ours_area >= 4 && ours_area * 10 < their_area * 9;
            res.fills_short += short_of;
            if (o.fills) {
                char area[128] = "";
                if (short_of) {
                    std::snprintf(area, sizeof area,
                                  ", stopped short: %ld px of its colour there, the screenshot %ld",
                                  ours_area, their_area);
                }
                std::printf("%-10s font %2d size %2d '%s' in '%s' at %d,%d: %ld px%s%s\n",
                            name.c_str(), t.font, t.size,
                            printable_text(std::string(1, t.text[size_t(k)])).c_str(),
                            printable_text(t.text).c_str(), f.x, f.y, f.pixels,
                            escaped ? ", ran out of the text" : "", area);
            }
            break;
        }
    }
}

int usage()
{
    std::fprintf(stderr, "usage: klarven_glyphs CORPUS_DIR [--plain] [--font N] [--chars] "
                         "[--file NAME] [--texts] [--shifts] [--samples FILE] [--fills] "
                         "[--dump DIR] [--cells]\n");
    return 2;
}

}   // namespace
}   // namespace klarven::glyphs

int main(int argc, char** argv)
{
    using namespace klarven::glyphs;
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
    print_results(o, res, files);
    return 0;
}
