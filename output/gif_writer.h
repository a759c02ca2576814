// An animated GIF written one frame after another. Its bytes go to a sink as soon as they are
// final: only the frame being written is held, so memory stays the same however many frames
// there are. Every file carries a comment naming this program and its version, before its
// first frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "device/graphics.h"
#include "files/output_file.h"
#include "state/version.h"

namespace klarven {

constexpr unsigned kMaxGifDelay = 65535;   // hundredths of a second, the most one frame can hold

// Where a GIF's bytes go, in order.
using GifSink = std::function<void(const uint8_t* data, size_t size)>;

class GifWriter {
public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts a file of `width` x `height` pixels whose global colour table is `palette`
    // (`colours` entries, a power of two from 2 to 256). `loop` makes viewers play it again and again; without
    // it they play it once. The bytes go to `sink`. False, with `error` set, when the encoder
    // cannot start.
    bool begin(int width, int height, const Rgb* palette, int colours, bool loop, GifSink sink,
               std::string& error, const std::string& comment = kProgramMark);
    // A frame covering the rectangle of `width` x `height` pixels at (left, top): colour
    // indexes one a byte, `stride` bytes from row to row (the rows are modified). `local`
    // (as many entries as the global table) is the frame's own colour table, or nullptr for
    // the global one; pixels of index `transparent` (-1: none) leave what is shown. The frame
    // is shown until set_delay says otherwise.
    bool frame(int left, int top, int width, int height, uint8_t* pixels, size_t stride,
               const Rgb* local, int transparent, std::string& error);
    // How long the last frame is shown, in hundredths of a second (at most kMaxGifDelay).
    void set_delay(unsigned centiseconds);
    // Ends the file: its last bytes go to the sink.
    bool finish(std::string& error);
    // The frames and the bytes of the file so far.
    uint64_t frames() const { return frames_; }
    uint64_t bytes() const { return passed_ + held_.size(); }

private:
    void pass_on();
    void close();
    void* gif_ = nullptr;   // the giflib encoder
    GifSink sink_;
    // The bytes not yet passed on: from the last frame's graphic control block on, whose delay
    // set_delay may still change.
    std::string held_;
    size_t delay_at_ = 0;   // where the last frame's delay is in held_, 0 before the first
    uint64_t passed_ = 0;   // bytes given to the sink
    uint64_t frames_ = 0;
    int colours_ = 0;
};

// Whether the GIF open at `fd` carries this program's comment ("KLARVEN " and a version) before
// its first frame; false for any other file.
bool gif_has_klarven_marker(int fd);
// The text of the first comment before the first frame of the GIF open at `fd` (its first 255
// bytes), or "" when there is none or it is no GIF.
std::string gif_comment(int fd);
// GIF animations as output files: marked, one per target and run.
inline constexpr OutputKind kGifOutput{gif_has_klarven_marker, true};

}   // namespace klarven
