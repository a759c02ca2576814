// Animated GIF encoding through giflib, the only user of it.
//
// A frame's display time is only known when the next frame is due, but giflib writes the
// graphic control block (which holds it) before the frame's pixels. The block is written with
// no delay and its two delay bytes are filled in afterwards: the bytes from the block on are
// held back until the next frame starts (or the file ends), everything before them is final
// and goes to the sink.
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

// giflib's output: into the bytes held back.
int append(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), size_t(length));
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

void GifWriter::pass_on()
{
    if (!held_.empty()) {
        sink_(reinterpret_cast<const uint8_t*>(held_.data()), held_.size());
        passed_ += held_.size();
        held_.clear();
    }
    delay_at_ = 0;
}

bool GifWriter::begin(int width, int height, const Rgb* palette, int colours, bool loop,
                      GifSink sink, std::string& error, const std::string& comment)
{
    close();
    sink_ = std::move(sink);
    held_.clear();
    delay_at_ = 0;
    passed_ = 0;
    frames_ = 0;
    colours_ = colours;
    int code = 0;
    GifFileType* gif = EGifOpen(&held_, append, &code);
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
    // The frame before, its delay set, is final now.
    pass_on();
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), block) != GIF_OK) {
        error = failure("cannot write a GIF frame", gif->Error);
        return false;
    }
    delay_at_ = kDelayOffset;
    ++frames_;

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
    if (delay_at_ == 0 || delay_at_ + 1 >= held_.size()) {
        return;
    }
    const unsigned delay = std::min(centiseconds, kMaxGifDelay);
    held_[delay_at_] = static_cast<char>(delay & 0xFF);
    held_[delay_at_ + 1] = static_cast<char>(delay >> 8);
}

bool GifWriter::finish(std::string& error)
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
    pass_on();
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
