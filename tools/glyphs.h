// What the glyph measuring tool's two halves share: the texts and fills seen while a file is
// drawn, the figures they add up to, and the reports drawn from them. glyphs.cpp draws and
// measures; glyphs_reports.cpp prints the tables and writes the cells, shifts, samples and
// dumps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "device/graphics.h"

namespace klarven::glyphs {

namespace fs = std::filesystem;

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
extern Run run;

struct Picture {
    std::vector<uint8_t> rgb;
};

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
    long fills_in_text = 0, fills_escaped = 0, fills_short = 0;
};

// The pixels `text` changes when drawn with the current settings at (x, y) with horizontal
// justification `horiz`, on a screen of kUnwritten.
std::vector<int> ink_of(int x, int y, const char* text, int horiz);
std::string upper(std::string s);
std::string printable_text(const std::string& s);

// The reports (glyphs_reports.cpp).
void dump_text(const Settings& o, const std::string& name, size_t index, const TextDraw& t,
               const Picture& ref, const Picture& ours, const std::vector<bool>& measured);
void measure_cells(const std::string& name, const Picture& ref, const Rgb* pal,
                   const std::vector<int>& changed_by, const std::vector<int>& inked_by,
                   Results& res);
void print_shifts(const std::string& name, size_t e, const TextDraw& t, const Picture& ref,
                  const Rgb* pal, const std::vector<int>& changed_by,
                  const std::vector<int>& inked_by);
void write_sample(FILE* out, const std::string& name, size_t e, const TextDraw& t,
                  const Picture& ref, const Rgb* pal, const std::vector<int>& changed_by,
                  const std::vector<int>& inked_by, const std::vector<uint8_t>& before);
// The tables of figures per font, and with --font or --chars per size, file and character,
// then the cells of --cells.
void print_results(const Settings& o, const Results& res, int files);

}   // namespace klarven::glyphs
