// Pictures read back with the libraries' own readers: an animated GIF into the pictures a
// viewer shows, one after each frame, and a PNG into its colours, so tests can compare what
// plays with what was drawn.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace klarven::test {

// Turns GIF or PNG bytes held in memory into 0xRRGGBB pixels. decode_gif has giflib parse the
// whole stream through a read callback, then paints each image onto one running canvas and stores
// a copy with the frame's place and delay. decode_png_rgb uses libpng's simplified API, whose
// begin step must succeed before the finish step. On unreadable data the GIF result carries an
// error text with ok false, and the PNG result stays empty.
struct GifFrame {
    int left, top, width, height;
    int delay_cs;
    bool local_colours;
    std::vector<uint32_t> screen;   // the whole canvas after this frame, 0xRRGGBB (the last
                                    // frame's only, unless every one was asked for)
};

struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;
    std::vector<GifFrame> frames;
    int duration_cs() const
    {
        int total = 0;
        for (const GifFrame& f : frames) {
            total += f.delay_cs;
        }
        return total;
    }
};

inline DecodedGif decode_gif(const std::vector<uint8_t>& bytes, bool every_screen = false)
{
    // giflib hands the callback only its UserData, which DGifOpen sets to the address of source,
    // so source must outlive gif.
    struct Source {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* out, int n) -> int {
        auto* s = static_cast<Source*>(gif->UserData);
        const size_t left = s->bytes->size() - s->at;
        // Clamped to the bytes left: with 10 left and n 256, 10 are copied and returned. So `at`
        // never passes the size and the subtraction above cannot wrap.
        const size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
        std::memcpy(out, s->bytes->data() + s->at, take);
        s->at += take;
        return static_cast<int>(take);
    };
    DecodedGif result;
    int code = 0;
    GifFileType* gif = DGifOpen(&source, read, &code);
    if (gif == nullptr) {
        result.error = GifErrorString(code);
        return result;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        result.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    std::vector<uint32_t> screen(static_cast<size_t>(gif->SWidth) * gif->SHeight, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The length is tested first, so memcmp never reads past a shorter block.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                result.loops = true;
            }
        }
        GraphicsControlBlock gcb{};
        // Set before the call, so a frame without a graphics control block keeps delay 0 and no
        // transparent index. The zero from {} would make index 0 transparent.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor) {
                    continue;
                }
                const GifColorType c = map->Colors[index];
                // On a canvas 100 wide, pixel (2, 1) of a frame at left 10, top 5 lands at 6 * 100
                // + 12 = 612.
                screen[static_cast<size_t>(d.Top + y) * gif->SWidth + d.Left + x] =
                    uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
        }
        const bool keep = every_screen || i + 1 == gif->ImageCount;
        result.frames.push_back({d.Left, d.Top, d.Width, d.Height, gcb.DelayTime,
                                 d.ColorMap != nullptr, keep ? screen : std::vector<uint32_t>{}});
    }
    DGifCloseFile(gif, &code);
    result.ok = true;
    return result;
}

// A PNG file's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
struct DecodedPng {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
inline DecodedPng decode_png_rgb(const std::vector<uint8_t>& bytes)
{
    DecodedPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return result;
    }
    // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: RGB takes three bytes
    // a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        return result;
    }
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        result.pixels.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    }
    return result;
}

}   // namespace klarven::test
