// Animated GIF encoding through giflib, the only user of it.
//
// A frame's display time is only known when the next frame is due, but giflib writes the
// graphic control block (which holds it) before the frame's pixels. The block is written with
// no delay and its two delay bytes are filled in afterwards, in the bytes kept in memory.
#include "output/gif_writer.h"

#include "state/version.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace klarven {

namespace {

GifFileType* as_gif(void* p)
{
    return static_cast<GifFileType*>(p);
}

int append(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A giflib colour map of `colours` entries; nullptr when it cannot be had.
ColorMapObject* colour_map(const Rgb* palette, int colours)
{
    GifColorType entries[256];
    for (int i = 0; i < colours; ++i) {
        entries[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    return GifMakeMapObject(colours, entries);
}

std::string failure(const char* what, int code)
{
    const char* reason = GifErrorString(code);
    return std::string(what) + ": " + (reason != nullptr ? reason : "GIF encoder error");
}

constexpr const char* kMarker = kProgramMark;
constexpr size_t kMarkerStart = 8;   // "KLARVEN " is what is looked for

// The graphic control block ("leave the frame in place") holds the delay at offsets 4 and 5
// from its extension introducer, low byte first.
constexpr size_t kDelayOffset = 4;

}   // namespace

GifWriter::~GifWriter()
{
    close();
}

void GifWriter::close()
{
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(as_gif(gif_), &ignored);
        gif_ = nullptr;
    }
}

bool GifWriter::begin(int width, int height, const Rgb* palette, int colours, bool loop,
                      std::string& error, const std::string& comment)
{
    close();
    bytes_.clear();
    delay_at_ = 0;
    colours_ = colours;
    int code = 0;
    GifFileType* gif = EGifOpen(&bytes_, append, &code);
    if (gif == nullptr) {
        error = failure("cannot start the GIF encoder", code);
        return false;
    }
    gif_ = gif;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = colour_map(palette, colours);
    // The colour resolution (8 bits a primary) is only informative; viewers ignore it.
    const bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) {
        error = failure("cannot write the GIF header", gif->Error);
        return false;
    }
    if (EGifPutComment(gif, comment.c_str()) != GIF_OK) {
        error = failure("cannot write the GIF header", gif->Error);
        return false;
    }
    if (loop) {
        // The application block that browsers read as "repeat forever" (count 0).
        static const GifByteType kApplication[] = "NETSCAPE2.0";
        static const GifByteType kForever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif, 11, kApplication) != GIF_OK ||
            EGifPutExtensionBlock(gif, 3, kForever) != GIF_OK ||
            EGifPutExtensionTrailer(gif) != GIF_OK) {
            error = failure("cannot write the GIF loop block", gif->Error);
            return false;
        }
    }
    return true;
}

bool GifWriter::frame(int left, int top, int width, int height, uint8_t* pixels, size_t stride,
                      const Rgb* local, int transparent, std::string& error)
{
    GifFileType* gif = as_gif(gif_);
    if (gif == nullptr) {
        error = "the GIF was not started";
        return false;
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const size_t size = EGifGCBToExtension(&gcb, block);
    const size_t at = bytes_.size();
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), block) != GIF_OK) {
        error = failure("cannot write a GIF frame", gif->Error);
        return false;
    }
    delay_at_ = at + kDelayOffset;

    ColorMapObject* map = local != nullptr ? colour_map(local, colours_) : nullptr;
    const bool placed = (local == nullptr || map != nullptr) &&
                        EGifPutImageDesc(gif, left, top, width, height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!placed) {
        error = failure("cannot write a GIF frame", gif->Error);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        if (EGifPutLine(gif, pixels + static_cast<size_t>(y) * stride, width) != GIF_OK) {
            error = failure("cannot write a GIF frame", gif->Error);
            return false;
        }
    }
    // giflib keeps its copy of a frame's own colour table until the next frame that has one;
    // a frame without one would drop it unfreed. The frame is written: the copy goes now.
    if (gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    return true;
}

void GifWriter::set_delay(unsigned centiseconds)
{
    if (delay_at_ == 0 || delay_at_ + 1 >= bytes_.size()) {
        return;
    }
    const unsigned delay = std::min(centiseconds, kMaxGifDelay);
    bytes_[delay_at_] = static_cast<uint8_t>(delay & 0xFF);
    bytes_[delay_at_ + 1] = static_cast<uint8_t>(delay >> 8);
}

bool GifWriter::finish(std::vector<uint8_t>& out, std::string& error)
{
    GifFileType* gif = as_gif(gif_);
    if (gif == nullptr) {
        error = "the GIF was not started";
        return false;
    }
    gif_ = nullptr;
    int code = 0;
    if (EGifCloseFile(gif, &code) != GIF_OK) {
        error = failure("cannot end the GIF", code);
        return false;
    }
    out.swap(bytes_);
    bytes_.clear();
    return true;
}

std::string gif_comment(int fd)
{
    // Reads `size` bytes at `at`, or fails.
    auto read_at = [fd](uint8_t* out, size_t size, off_t at) {
        return pread(fd, out, size, at) == static_cast<ssize_t>(size);
    };
    uint8_t header[13];
    if (!read_at(header, sizeof header, 0) || std::memcmp(header, "GIF89a", 6) != 0) {
        return "";
    }
    off_t at = sizeof header;
    if ((header[10] & 0x80) != 0) {
        at += 3 * (2 << (header[10] & 7));   // the global colour table
    }
    // The extensions before the first frame: the comment is among them.
    for (int block = 0; block < 16; ++block) {
        uint8_t intro[3];
        if (!read_at(intro, sizeof intro, at) || intro[0] != 0x21) {
            return "";
        }
        if (intro[1] == COMMENT_EXT_FUNC_CODE) {
            std::string text(intro[2], '\0');
            return read_at(reinterpret_cast<uint8_t*>(text.data()), text.size(), at + 3) ? text
                                                                                         : "";
        }
        at += 2;
        for (uint8_t size = intro[2]; size != 0;) {
            at += 1 + size;
            if (!read_at(&size, 1, at)) {
                return "";
            }
        }
        ++at;
    }
    return "";
}

bool gif_has_klarven_marker(int fd)
{
    return gif_comment(fd).compare(0, kMarkerStart, kMarker, kMarkerStart) == 0;
}

}   // namespace klarven
