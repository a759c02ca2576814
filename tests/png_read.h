// Reads the program's PNG pictures back with libpng, a decoder independent of the writer: the
// colour indexes, the palette and the text chunks.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "device/graphics.h"

namespace klarven::test {

// Decodes an indexed PNG through libpng's row-by-row API. read_png_file loads a file and passes
// its bytes to decode_png, which gives libpng a Source to read from and callbacks for errors. A
// failure inside libpng does not return normally: on_error stores the message in the caller's
// string and jumps back to the setjmp in decode_png, which frees the reader and returns false. The
// picture may be partly filled by then, so use it only after true.
struct PngPicture {
    std::vector<uint8_t> indexes;   // one a pixel, row by row
    std::vector<Rgb> palette;
    std::map<std::string, std::string> texts;
};

namespace png_read_detail {
struct Source {
    const std::vector<uint8_t>* data;
    size_t at;
};
inline void read_bytes(png_structp png, png_bytep out, png_size_t size)
{
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    // A request is met in full or not at all; png_error does not return, so the copy below stays
    // inside the data.
    if (src->at + size > src->data->size()) {
        png_error(png, "read past the end");
    }
    std::copy_n(src->data->data() + src->at, size, out);
    src->at += size;
}
inline void on_error(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng requires an error handler not to return; the 1 makes setjmp report the failure.
    png_longjmp(png, 1);
}
inline void on_warning(png_structp, png_const_charp) {}
}   // namespace png_read_detail

// Decodes a 640 x 350 indexed PNG with at most 16 colours; false, with `error` set, for any
// other data.
inline bool decode_png(const std::vector<uint8_t>& data, PngPicture& picture, std::string& error)
{
    using namespace png_read_detail;
    // Clears an earlier result, since the palette is appended to and texts are merged by key.
    picture = {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "cannot create the PNG reader";
        return false;
    }
    Source src{&data, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, read_bytes);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != kScreenWidth ||
        png_get_image_height(png, info) != kScreenHeight ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) > 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not a 640 x 350 picture of 16 indexed colours";
        return false;
    }
    png_colorp colors = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colors, &count);
    for (int i = 0; i < count; ++i) {
        picture.palette.push_back({colors[i].red, colors[i].green, colors[i].blue});
    }
    // Without packing, a 4-bit row of 640 pixels would arrive as 320 bytes, two indexes in each.
    // The update call below must follow to put this into effect before rows are read.
    png_set_packing(png);   // one index per byte
    png_read_update_info(png, info);
    picture.indexes.resize(size_t(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, &picture.indexes[size_t(y) * kScreenWidth], nullptr);
    }
    // Reads on to the end of the file, so text chunks placed after the pixels are found too.
    png_read_end(png, info);
    png_textp texts = nullptr;
    const int n = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < n; ++i) {
        // Copied because destroying the reader frees the texts; when a key repeats, the last text
        // wins.
        picture.texts[texts[i].key] = std::string(texts[i].text, texts[i].text_length);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Only a failed open puts the path in the error. An empty file opens, then fails in decode_png at
// the first read.
inline bool read_png_file(const std::string& path, PngPicture& picture, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    return decode_png(data, picture, error);
}

}   // namespace klarven::test
