// An animated GIF built in memory, one frame after another. Every file carries a comment
// naming this program and its version, before its first frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "files/output_file.h"
#include "state/version.h"

namespace klarven {

constexpr unsigned kMaxGifDelay = 65535;   // hundredths of a second, the most one frame can hold

class GifWriter {
public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts a file of `width` x `height` pixels whose global colour table is `palette`
    // (`colours` entries, a power of two from 2 to 256). `loop` makes viewers play it again and again; without
    // it they play it once. False, with `error` set, when the encoder cannot start.
    bool begin(int width, int height, const Rgb* palette, int colours, bool loop,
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
    // Ends the file and hands over its bytes.
    bool finish(std::vector<uint8_t>& out, std::string& error);

private:
    void close();
    void* gif_ = nullptr;   // the giflib encoder
    std::vector<uint8_t> bytes_;
    size_t delay_at_ = 0;   // where the last frame's delay is in bytes_, 0 before the first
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
