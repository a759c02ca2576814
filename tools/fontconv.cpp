// Converts the console bitmap fonts (PSF with a Unicode table, gzip-compressed) and Hershey
// stroke faces (.jhf) into C++ arrays for the graphics device.
//
//   fontconv OUT.cpp VGA8.psf.gz VGA14.psf.gz FACE.jhf...
//
// Each face becomes kFace<Name>, its file name with a capital first letter (rowmant.jhf gives
// kFaceRowmant).
// The bitmap fonts are indexed by code page 437 byte: each byte is mapped to its Unicode
// character and that character's glyph is looked up in the font's Unicode table. A character the
// font lacks takes a fallback character's glyph, or stays blank.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/cp437.h"

namespace {

using klarven::kCp437;   // byte 0 is never looked up: it has no picture

// Look-alikes tried when a font has no glyph for a character.
const std::map<uint16_t, std::vector<uint16_t>> kFallbacks = {
    {0x2022, {0x2219, 0x00B7}}, {0x2219, {0x2022, 0x00B7}}, {0x00B7, {0x2219, 0x2022}},
    {0x03B5, {0x2208}},         {0x00DF, {0x03B2}},         {0x00B5, {0x03BC}},
    {0x03A9, {0x2126}},         {0x2126, {0x03A9}},         {0x25AC, {0x2582, 0x2584}},
    {0x221F, {0x2514}},         {0x25BA, {0x25B6}},         {0x25C4, {0x25C0}},
    {0x00A0, {0x0020}},         {0x2302, {0x0394}},         {0x25A0, {0x25AA, 0x2588}},
};

bool read_gz(const char* path, std::vector<uint8_t>& out)
{
    gzFile f = gzopen(path, "rb");
    if (f == nullptr) {
        return false;
    }
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
        out.insert(out.end(), buf, buf + n);
    }
    gzclose(f);
    return n == 0;
}

// A PSF version 1 or 2 font: glyph rows and the Unicode-to-glyph map.
struct Psf {
    int height = 0;
    std::vector<std::vector<uint8_t>> glyphs;
    std::map<uint32_t, int> by_unicode;
};

uint32_t le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool parse_psf(const std::vector<uint8_t>& d, Psf& font, std::string& error)
{
    size_t pos = 0;
    size_t count = 0, bytes = 0;
    bool unicode = false, v2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        count = (d[2] & 1) ? 512 : 256;
        unicode = (d[2] & 2) != 0;
        bytes = d[3];
        font.height = d[3];
        pos = 4;
    } else if (d.size() >= 32 && le32(&d[0]) == 0x864AB572u) {
        v2 = true;
        pos = le32(&d[8]);
        unicode = (le32(&d[12]) & 1) != 0;
        count = le32(&d[16]);
        bytes = le32(&d[20]);
        font.height = int(le32(&d[24]));
        if (le32(&d[28]) != 8) {
            error = "only 8 pixel wide fonts are supported";
            return false;
        }
    } else {
        error = "not a PSF font";
        return false;
    }
    if (pos + count * bytes > d.size()) {
        error = "truncated glyph data";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        font.glyphs.emplace_back(d.begin() + long(pos + i * bytes),
                                 d.begin() + long(pos + (i + 1) * bytes));
    }
    pos += count * bytes;
    if (!unicode) {
        error = "the font has no Unicode table";
        return false;
    }
    for (size_t g = 0; g < count && pos < d.size(); ++g) {
        bool in_sequence = false;
        if (!v2) {
            while (pos + 1 < d.size()) {
                uint16_t u = uint16_t(d[pos] | (d[pos + 1] << 8));
                pos += 2;
                if (u == 0xFFFF) {
                    break;
                }
                if (u == 0xFFFE) {
                    in_sequence = true;
                }
                if (!in_sequence && !font.by_unicode.count(u)) {
                    font.by_unicode[u] = int(g);
                }
            }
        } else {
            while (pos < d.size()) {
                uint8_t b = d[pos];
                if (b == 0xFF) {
                    ++pos;
                    break;
                }
                if (b == 0xFE) {
                    in_sequence = true;
                    ++pos;
                    continue;
                }
                // UTF-8 decode
                uint32_t u = 0;
                int extra = 0;
                if (b < 0x80) {
                    u = b;
                } else if ((b & 0xE0) == 0xC0) {
                    u = b & 0x1F;
                    extra = 1;
                } else if ((b & 0xF0) == 0xE0) {
                    u = b & 0x0F;
                    extra = 2;
                } else {
                    u = b & 0x07;
                    extra = 3;
                }
                ++pos;
                for (int k = 0; k < extra && pos < d.size(); ++k) {
                    u = (u << 6) | (d[pos++] & 0x3F);
                }
                if (!in_sequence && !font.by_unicode.count(u)) {
                    font.by_unicode[u] = int(g);
                }
            }
        }
    }
    return true;
}

int glyph_for(const Psf& font, uint16_t u)
{
    auto it = font.by_unicode.find(u);
    if (it != font.by_unicode.end()) {
        return it->second;
    }
    auto fb = kFallbacks.find(u);
    if (fb != kFallbacks.end()) {
        for (uint16_t alt : fb->second) {
            it = font.by_unicode.find(alt);
            if (it != font.by_unicode.end()) {
                return it->second;
            }
        }
    }
    return -1;
}

// Our own drawings of the few characters the console fonts lack, made from other glyphs where
// one fits. False when there is none.
bool synthesize(const Psf& font, int c, int height, std::vector<uint8_t>& rows)
{
    rows.assign(size_t(height), 0);
    const int mid = height / 2;
    auto from = [&](uint16_t u) -> const std::vector<uint8_t>* {
        auto it = font.by_unicode.find(u);
        return it == font.by_unicode.end() ? nullptr : &font.glyphs[size_t(it->second)];
    };
    switch (c) {
    case 158:   // peseta: the P
    case 239:   // intersection: the n
        if (auto g = from(c == 158 ? 'P' : 'n')) {
            rows = *g;
            return true;
        }
        return false;
    case 169:   // reversed not sign: the not sign mirrored
        if (auto g = from(0x00AC)) {
            for (int r = 0; r < height; ++r) {
                uint8_t v = (*g)[size_t(r)], m = 0;
                for (int b = 0; b < 8; ++b) {
                    if (v & (1 << b)) {
                        m = uint8_t(m | (0x80 >> b));
                    }
                }
                rows[size_t(r)] = uint8_t(m << 1);
            }
            return true;
        }
        return false;
    case 236:   // infinity
        rows[size_t(mid - 2)] = 0x6C;
        rows[size_t(mid - 1)] = 0x92;
        rows[size_t(mid)] = 0x92;
        rows[size_t(mid + 1)] = 0x6C;
        return true;
    case 240:   // identical to: three bars
        rows[size_t(mid - 3)] = 0x7E;
        rows[size_t(mid - 1)] = 0x7E;
        rows[size_t(mid + 1)] = 0x7E;
        return true;
    case 252:   // superscript n: the n's rows squeezed into the top half
        if (auto g = from('n')) {
            int out = 1;
            for (int r = 0; r < height && out < mid; r += 2) {
                if ((*g)[size_t(r)] != 0 || (r + 1 < height && (*g)[size_t(r + 1)] != 0)) {
                    rows[size_t(out++)] = uint8_t((*g)[size_t(r)] | (*g)[size_t(r + 1)]);
                }
            }
            return true;
        }
        return false;
    default: return false;
    }
}

bool write_bitmap_font(std::ostream& out, const char* name, const char* path, int height,
                       std::string& error)
{
    std::vector<uint8_t> data;
    if (!read_gz(path, data)) {
        error = std::string("cannot read ") + path;
        return false;
    }
    Psf font;
    if (!parse_psf(data, font, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    if (font.height != height) {
        error = std::string(path) + ": unexpected glyph height";
        return false;
    }
    out << "const uint8_t " << name << "[256][" << height << "] = {\n";
    int missing = 0;
    for (int c = 0; c < 256; ++c) {
        int g = c == 0 ? -1 : glyph_for(font, kCp437[c]);
        std::vector<uint8_t> made;
        const bool synthesized = g < 0 && c != 0 && synthesize(font, c, height, made);
        if (g < 0 && c != 0 && !synthesized) {
            std::fprintf(stderr, "fontconv: %s: no glyph for byte %d (U+%04X)\n", path, c,
                         unsigned(kCp437[c]));
            ++missing;
        }
        out << "    {";
        for (int r = 0; r < height; ++r) {
            unsigned v = synthesized ? made[size_t(r)]
                         : g < 0     ? 0
                                     : font.glyphs[size_t(g)][size_t(r)];
            out << (r ? ", " : "") << "0x" << std::hex << v << std::dec;
        }
        out << "},\n";
    }
    out << "};\n";
    if (missing > 0) {
        std::fprintf(stderr, "fontconv: %s: %d code page 437 characters left blank\n", path,
                     missing);
    }
    return true;
}

// A Hershey font: one glyph per line for the characters 32 to 127 in order. Each glyph is a
// 5-digit number, a 3-digit count of coordinate pairs, then the pairs as letters offset from
// 'R'; the first pair is the left and right side bearing, " R" lifts the pen.
bool write_stroke_font(std::ostream& out, const char* name, const char* path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = std::string("cannot read ") + path;
        return false;
    }
    std::vector<std::string> glyphs;
    std::string line, pending;
    int need = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (need < 0) {
            if (line.size() < 8) {
                continue;
            }
            need = std::atoi(line.substr(5, 3).c_str());
            pending = line.substr(8);
        } else {
            pending += line;
        }
        if (int(pending.size()) >= need * 2) {
            glyphs.push_back(pending.substr(0, size_t(need) * 2));
            need = -1;
        }
    }
    if (glyphs.empty()) {
        error = std::string(path) + ": no glyphs";
        return false;
    }
    std::ostringstream points, table;
    int npoints = 0;
    for (const std::string& g : glyphs) {
        int left = g.size() >= 2 ? g[0] - 'R' : 0;
        int right = g.size() >= 2 ? g[1] - 'R' : 0;
        int first = npoints;
        // The ink's extent across; a glyph without points keeps its side bearings.
        int ink_left = 127, ink_right = -127;
        for (size_t i = 2; i + 1 < g.size(); i += 2) {
            if (g[i] == ' ' && g[i + 1] == 'R') {
                points << "-128,-128,";
            } else {
                const int x = g[i] - 'R';
                ink_left = std::min(ink_left, x);
                ink_right = std::max(ink_right, x);
                points << x << ',' << (g[i + 1] - 'R') << ',';
            }
            ++npoints;
            if (npoints % 12 == 0) {
                points << "\n    ";
            }
        }
        if (ink_left > ink_right) {
            ink_left = left;
            ink_right = right;
        }
        table << "    {" << left << ", " << right << ", " << ink_left << ", " << ink_right << ", "
              << first << ", " << (npoints - first) << "},\n";
    }
    out << "static const int8_t " << name << "_points[] = {\n    " << points.str() << "0,0};\n";
    out << "static const StrokeGlyph " << name << "_glyphs[] = {\n" << table.str() << "};\n";
    out << "const StrokeFontData " << name << " = {" << name << "_glyphs, 32, " << glyphs.size()
        << ", " << name << "_points};\n";
    return true;
}

}   // namespace

// kFace and the file name without directory and extension, its first letter in capitals.
std::string face_name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find('.'));
    if (!stem.empty()) {
        stem[0] = char(std::toupper(static_cast<unsigned char>(stem[0])));
    }
    return "kFace" + stem;
}

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: fontconv OUT.cpp VGA8.psf.gz VGA14.psf.gz FACE.jhf...\n");
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by tools/fontconv from the console and Hershey font files. Do not edit.\n"
        << "#include \"device/private/font_data.h\"\n\nnamespace klarven {\n\n";
    std::string error;
    bool ok = write_bitmap_font(out, "kFont8x8", argv[2], 8, error) &&
              write_bitmap_font(out, "kFont8x14", argv[3], 14, error);
    for (int i = 4; ok && i < argc; ++i) {
        ok = write_stroke_font(out, face_name(argv[i]).c_str(), argv[i], error);
    }
    if (!ok) {
        std::fprintf(stderr, "fontconv: %s\n", error.c_str());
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
