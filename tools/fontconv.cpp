// Turns the glyph sources of device/fonts/ into C++ arrays for the graphics device.
//
//   fontconv OUT.cpp FONT.glyphs|FONT.strokes...
//
// A source named NN-some-name.EXT becomes kGlyphsSomeName (the number and the dashes dropped,
// each word capitalised). The formats are described in device/fonts/README.md:
//
//   .glyphs   a bitmap font of 8-pixel-wide cells: for each of the 256 code page 437 bytes in
//             order, a line "char N LABEL" and then one line per row, '#' for ink, '.' for none
//             (bit 7 of the row byte is the leftmost column);
//   .strokes  a stroked font in design units: its metrics "cap-line N", "descender N" and
//             "capital N", then for each character from the space to 127 in order a line
//             "glyph CHAR ADVANCE" (CHAR is the character itself, or "space"), then one line per
//             stroke: the points "x,y" the pen passes through, x from the pen, y up from the
//             baseline. Glyphs of bytes 128 to 255 may follow, in order, each labelled with the
//             code page 437 character it shows; a byte without one is a space.
//
// Blank lines, and lines whose first character is a '#' followed by a blank or nothing, are
// comments. Any departure from the format stops the build with the file, the line and what was
// expected.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/cp437.h"

namespace {

struct Failure {
    std::string message;
};

// The lines of a source file that are not comments, with their line numbers.
struct Line {
    int number;
    std::string text;
};

class Source {
public:
    explicit Source(const std::string& path) : path_(path)
    {
        std::ifstream in(path);
        if (!in) {
            throw Failure{"cannot read " + path};
        }
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
            }
            // A comment is "#" alone or followed by a blank, so that a bitmap row such as
            // "#......#" is not one.
            const size_t first = text.find_first_not_of(' ');
            if (first == std::string::npos ||
                (text[first] == '#' && (first + 1 == text.size() || text[first + 1] == ' '))) {
                continue;
            }
            lines_.push_back({number, text});
        }
    }
    bool done() const { return next_ >= lines_.size(); }
    const Line& peek() const { return lines_[next_]; }
    const Line& take() { return lines_[next_++]; }
    [[noreturn]] void fail(const std::string& what) const
    {
        const int number = done() ? (lines_.empty() ? 0 : lines_.back().number) : peek().number;
        throw Failure{path_ + ":" + std::to_string(number) + ": " + what};
    }
    [[noreturn]] void fail_at(const Line& line, const std::string& what) const
    {
        throw Failure{path_ + ":" + std::to_string(line.number) + ": " + what};
    }

private:
    std::string path_;
    std::vector<Line> lines_;
    size_t next_ = 0;
};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

bool parse_int(const std::string& s, int& value)
{
    if (s.empty()) {
        return false;
    }
    size_t used = 0;
    try {
        value = std::stoi(s, &used);
    } catch (...) {
        return false;
    }
    return used == s.size();
}

std::string utf8(uint16_t u)
{
    std::string s;
    if (u < 0x80) {
        s += char(u);
    } else if (u < 0x800) {
        s += char(0xC0 | (u >> 6));
        s += char(0x80 | (u & 0x3F));
    } else {
        s += char(0xE0 | (u >> 12));
        s += char(0x80 | ((u >> 6) & 0x3F));
        s += char(0x80 | (u & 0x3F));
    }
    return s;
}

// The label a bitmap source gives byte `c`: the character it shows, or a name for the blank ones.
std::string bitmap_label(int c)
{
    switch (c) {
    case 0: return "blank";
    case 32: return "space";
    case 255: return "nbsp";
    default: return utf8(klarven::kCp437[c]);
    }
}

void write_bitmap_font(std::ostream& out, const std::string& name, Source& src)
{
    int height = 0;
    std::vector<std::vector<uint8_t>> glyphs;
    for (int c = 0; c < 256; ++c) {
        if (src.done()) {
            src.fail("the file ends before the glyph of byte " + std::to_string(c));
        }
        const Line& head = src.take();
        const std::vector<std::string> w = words(head.text);
        int code = -1;
        if (w.size() != 3 || w[0] != "char" || !parse_int(w[1], code) || code != c) {
            src.fail_at(head,
                        "expected \"char " + std::to_string(c) + " " + bitmap_label(c) + "\"");
        }
        if (w[2] != bitmap_label(c)) {
            src.fail_at(head,
                        "byte " + std::to_string(c) + " is " + bitmap_label(c) + ", not " + w[2]);
        }
        std::vector<uint8_t> rows;
        while (!src.done() && src.peek().text.rfind("char ", 0) != 0) {
            const Line& row = src.take();
            if (row.text.size() != 8 || row.text.find_first_not_of(".#") != std::string::npos) {
                src.fail_at(row, "a row is 8 characters of '.' and '#'");
            }
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b) {
                if (row.text[size_t(b)] == '#') {
                    bits = uint8_t(bits | (0x80 >> b));
                }
            }
            rows.push_back(bits);
        }
        if (c == 0) {
            height = int(rows.size());
            if (height == 0) {
                src.fail_at(head, "a glyph has at least one row");
            }
        } else if (int(rows.size()) != height) {
            src.fail_at(head, "every glyph has " + std::to_string(height) + " rows");
        }
        glyphs.push_back(rows);
    }
    if (!src.done()) {
        src.fail("nothing may follow the glyph of byte 255");
    }
    out << "const uint8_t " << name << "[256][" << height << "] = {\n";
    for (const auto& rows : glyphs) {
        out << "    {";
        for (size_t r = 0; r < rows.size(); ++r) {
            out << (r ? ", " : "") << "0x" << std::hex << unsigned(rows[r]) << std::dec;
        }
        out << "},\n";
    }
    out << "};\n";
}

constexpr int kFirstStrokeChar = 32;
constexpr int kLastAsciiChar = 127;   // every font has a glyph for 32 to 127
constexpr int kPenUp = -128;

// The label of character `c` in a glyph line: the character itself ("space" for 32), a byte of
// 128 or more as the code page 437 character it shows.
std::string stroke_label(int c)
{
    return c == ' ' ? "space" : c <= kLastAsciiChar ? std::string(1, char(c)) : bitmap_label(c);
}

// The byte 128 to 255 whose label is `label`, or -1.
int high_char(const std::string& label)
{
    for (int c = kLastAsciiChar + 1; c < 256; ++c) {
        if (bitmap_label(c) == label) {
            return c;
        }
    }
    return -1;
}

// A metrics line "NAME VALUE" of a stroked font.
int read_metric(Source& src, const std::string& name)
{
    if (src.done()) {
        src.fail("expected \"" + name + " N\"");
    }
    const Line& line = src.take();
    const std::vector<std::string> w = words(line.text);
    int value = 0;
    if (w.size() != 2 || w[0] != name || !parse_int(w[1], value) || value < 0 || value > 127) {
        src.fail_at(line, "expected \"" + name + " N\", N from 0 to 127");
    }
    return value;
}

void write_stroke_font(std::ostream& out, const std::string& name, Source& src)
{
    const int cap_line = read_metric(src, "cap-line");
    const int descender = read_metric(src, "descender");
    const int capital = read_metric(src, "capital");
    std::ostringstream points, table;
    int npoints = 0;
    // One more point of the list, twelve to a line.
    const auto add_point = [&](int x, int y) {
        points << x << ',' << y << ',';
        if (++npoints % 12 == 0) {
            points << "\n    ";
        }
    };
    std::string space_entry;   // what a character without a glyph of its own gets
    int c = kFirstStrokeChar;
    while (c <= kLastAsciiChar || !src.done()) {
        if (src.done()) {
            src.fail("the file ends before the glyph of " + stroke_label(c));
        }
        const Line& head = src.take();
        const std::vector<std::string> w = words(head.text);
        const std::string expected = "expected \"glyph " + stroke_label(c) + " ADVANCE\"";
        int advance = 0;
        if (w.size() != 3 || w[0] != "glyph" || !parse_int(w[2], advance) || advance < -127 ||
            advance > 127) {
            src.fail_at(head, expected);
        }
        // Past 127 a font has the glyphs it has, in order; the others are blank.
        if (c > kLastAsciiChar) {
            const int code = high_char(w[1]);
            if (code < c) {
                src.fail_at(head, "expected a character of code page 437 past " +
                                      stroke_label(c - 1) + ", not " + w[1]);
            }
            for (; c < code; ++c) {
                table << space_entry;
            }
        } else if (w[1] != stroke_label(c)) {
            src.fail_at(head, expected);
        }
        const int first = npoints;
        bool first_stroke = true;
        while (!src.done() && src.peek().text.rfind("glyph ", 0) != 0) {
            const Line& stroke = src.take();
            if (!first_stroke) {
                add_point(kPenUp, 0);
            }
            first_stroke = false;
            for (const std::string& p : words(stroke.text)) {
                const size_t comma = p.find(',');
                int x = 0, y = 0;
                if (comma == std::string::npos || !parse_int(p.substr(0, comma), x) ||
                    !parse_int(p.substr(comma + 1), y) || x <= kPenUp || x > 127 || y <= kPenUp ||
                    y > 127) {
                    src.fail_at(stroke, "a point is \"x,y\", each from -127 to 127: " + p);
                }
                add_point(x, y);
            }
        }
        table << "    {" << advance << ", " << first << ", " << (npoints - first) << "},\n";
        if (c == ' ') {
            space_entry =
                "    {" + std::to_string(advance) + ", " + std::to_string(first) + ", 0},\n";
        }
        ++c;
    }
    const int count = c - kFirstStrokeChar;
    out << "static const int8_t " << name << "_points[] = {\n    " << points.str() << "0,0};\n";
    out << "static const StrokeGlyph " << name << "_glyphs[] = {\n" << table.str() << "};\n";
    out << "const StrokeFontData " << name << " = {" << name << "_glyphs, " << kFirstStrokeChar
        << ", " << count << ", " << name << "_points, " << cap_line << ", " << descender << ", "
        << capital << "};\n";
}

// "device/fonts/03-sans-serif.strokes" gives "kGlyphsSansSerif".
std::string table_name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find('.'));
    size_t start = 0;
    while (start < stem.size() && std::isdigit(static_cast<unsigned char>(stem[start]))) {
        ++start;
    }
    if (start > 0 && start < stem.size() && stem[start] == '-') {
        ++start;
    }
    std::string name = "kGlyphs";
    bool capital = true;
    for (size_t i = start; i < stem.size(); ++i) {
        if (stem[i] == '-') {
            capital = true;
            continue;
        }
        name += capital ? char(std::toupper(static_cast<unsigned char>(stem[i]))) : stem[i];
        capital = false;
    }
    return name;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontconv OUT.cpp FONT.glyphs|FONT.strokes...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by tools/fontconv from the glyph sources in device/fonts/. Do not edit.\n"
        << "#include \"device/private/font_data.h\"\n\nnamespace klarven {\n\n";
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string path = argv[i];
            Source src(path);
            if (ends_with(path, ".glyphs")) {
                write_bitmap_font(out, table_name(path), src);
            } else if (ends_with(path, ".strokes")) {
                write_stroke_font(out, table_name(path), src);
            } else {
                throw Failure{path + ": a glyph source ends in .glyphs or .strokes"};
            }
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "fontconv: %s\n", f.message.c_str());
        return 1;
    }
    out << "\n} // namespace klarven\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "fontconv: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
