// The framebuffer as a 4-bit indexed PNG with the current palette.
#include "device/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/graphics.h"

namespace klarven {

namespace {

// The I/O pointer libpng hands back to write_to_vector. It borrows the caller's vector, and lives
// on encode's stack until the picture is written.
struct Sink {
    std::vector<uint8_t>* out;
};

void write_to_vector(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

// Passed instead of null, for which libpng would use its default flush and treat the Sink as a
// FILE.
void flush_nothing(png_structp) {}

// libpng reports errors by longjmp; the message is kept for the caller.
void on_error(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error      = message;
    // libpng requires that an error handler does not return; this resumes at the setjmp of encode
    // or read_png_indexes.
    png_longjmp(png, 1);
}

// Without a handler libpng would print warnings to standard error itself.
void on_warning(png_structp, png_const_charp) {}

// Builds the whole PNG in memory. On failure it returns false with `error` set and `out` empty.
bool encode(std::vector<uint8_t>& out, std::string& error, bool aspect_4_3)
{
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    if (png == nullptr) {
        error = "cannot create the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot create the PNG writer";
        return false;
    }
    const Framebuffer& fb = framebuffer();
    // Packed rows, two pixels a byte, high nibble first; prepared before the jump point.
    static uint8_t rows[kScreenHeight][kScreenWidth / 2];
    png_bytep row_pointers[kScreenHeight];
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* src = fb.pixels[y];
        for (int x = 0; x < kScreenWidth / 2; ++x) {
            // Colours 3 and 12 side by side become the byte 0x3C. The masks keep a pixel from
            // spilling into its neighbour's nibble.
            rows[y][x] = uint8_t(((src[2 * x] & 15) << 4) | (src[2 * x + 1] & 15));
        }
        row_pointers[y] = rows[y];
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = ega_to_rgb(fb.palette[i]);
        palette[i]  = {c.r, c.g, c.b};
    }
    Sink sink{&out};
    // Reached a second time, with a nonzero value, when on_error jumps. `error` already holds
    // libpng's message, and the bytes collected so far are dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &sink, write_to_vector, flush_nothing);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    if (aspect_4_3) {
        // 640 x 350 shown at 4:3: a pixel is 48/35 times as tall as it is wide.
        png_set_pHYs(png, info, 48, 35, PNG_RESOLUTION_UNKNOWN);
    }
    // Indexed pictures compress best without row filters; a middle level keeps it quick.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    // libpng keeps these pointers rather than copying the pixels, so the rows must stay unchanged
    // until png_write_png is done.
    png_set_rows(png, info, row_pointers);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool encode_png(std::vector<uint8_t>& out, std::string& error, bool aspect_4_3)
{
    return encode(out, error, aspect_4_3);
}

bool encode_png(std::vector<uint8_t>& out, std::string& error)
{
    return encode(out, error, false);
}

bool write_png(const char* path, std::string& error, bool aspect_4_3)
{
    std::vector<uint8_t> data;
    // Encoding comes before fopen, so a failed encode leaves an existing file at `path` untouched.
    if (!encode(data, error, aspect_4_3)) {
        return false;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // Closing flushes what stdio still buffers, so a full disk may show only here. It runs even
    // after a short write, to release the file.
    const bool closed  = std::fclose(f) == 0;
    if (!written || !closed) {
        error = std::string(path) + ": cannot write the file";
        return false;
    }
    return true;
}

bool write_png(const char* path, std::string& error)
{
    return write_png(path, error, false);
}

bool read_png_indexes(const char* path, std::vector<uint8_t>& indexes, std::string& error)
{
    indexes.clear();
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
    png_infop info  = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures: a null `png` also leaves `info` null.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(f);
        error = "cannot create the PNG reader";
        return false;
    }
    // A damaged file ends up here from any libpng call below. `f`, `png` and `info` are not
    // changed after setjmp, so their values still hold for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        indexes.clear();
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Depths of 1, 2 and 4 bits pass, which keeps each index below 16.
    if (png_get_image_width(png, info) != kScreenWidth ||
        png_get_image_height(png, info) != kScreenHeight ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) > 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        error = std::string(path) + ": not a 640 x 350 picture of 16 indexed colours";
        return false;
    }
    png_set_packing(png);   // one index per byte
    png_read_update_info(png, info);
    // With packing on, a row is exactly 640 bytes, so the rows fit end to end: pixel (x, y) is at
    // y * 640 + x.
    indexes.resize(size_t(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_read_row(png, &indexes[size_t(y) * kScreenWidth], nullptr);
    }
    // Reads on to the end of the file; an error there still clears the indexes and fails the call.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

} // namespace klarven
