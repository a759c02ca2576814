// The drawing of a screen file recorded as an animated GIF, frame by frame in simulated time.
//
// Frames are due at a fixed interval of the time the file takes to arrive over the line. At
// each one the framebuffer is compared with the picture last written, in the colours shown
// (so a palette change counts wherever it recolours a pixel), and only the rectangle that
// changed is written, its unchanged pixels transparent so they cost next to nothing; a frame
// with nothing new lengthens the one before. A frame carries its own colour table while the
// palette differs from the one the file started with. The final picture is held for a few
// seconds.
//
// The frames go out as they are made (see GifWriter), so a recording takes the same memory
// however long the drawing is. A GIF ends at kMaxGifFrames frames or kMaxGifBytes bytes: what is
// drawn after that is left out, and the file ends with the last frame written, as valid as any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/picture.h"
#include "output/gif_writer.h"
#include "stream/serial_line.h"

namespace klarven {

constexpr uint64_t kFrameIntervalUs = 50'000;   // a frame every 50 ms of simulated time
constexpr uint64_t kFinalHoldUs = 3'000'000;    // the last picture stays for three seconds
constexpr uint64_t kMaxGifFrames = 100'000;     // about 83 minutes of a picture that keeps changing
constexpr uint64_t kMaxGifBytes = 256ull << 20;   // a frame more at most

class Animation final : public SerialListener {
public:
    // Starts with the framebuffer as it is now as the first frame, at time 0; the GIF's bytes
    // go to `sink`. `comment` marks the file (gif_writer.h).
    bool begin(const PictureShape& shape, bool loop, GifSink sink, std::string& error,
               const std::string& comment = kProgramMark);
    // Simulated time has reached `time_us`: every frame due before it shows the framebuffer as
    // it is now, before the drawing that ends at `time_us` is done.
    void advance(uint64_t time_us);
    void serial_time(uint64_t time_us) override { advance(time_us); }
    // The framebuffer as it is now becomes the last frame, at the next frame time, and the GIF
    // ends. False, with `error` set, when the encoder failed on the way.
    bool finish(std::string& error);
    // Why the GIF ended before the drawing did: "" when it did not, else the limit it reached.
    const std::string& cut() const { return cut_; }
    // Other limits than kMaxGifFrames and kMaxGifBytes, for the recordings begun from now on.
    void set_limits(uint64_t frames, uint64_t bytes)
    {
        max_frames_ = frames;
        max_bytes_ = bytes;
    }

private:
    struct Rect {
        int left, top, right, bottom;   // screen pixels, both edges included
    };
    struct Area {
        int left, top, width, height;   // picture pixels
    };
    Area area_of(const Rect& rect) const;
    bool changed(Rect& rect) const;
    void capture(uint64_t time_us);
    void hold_until(uint64_t time_us);
    // Writes `rect` as `shown_` holds it. With `before` (the picture there before, in
    // `before_palette`), what still shows the same colour is left transparent.
    void write(const Rect& rect, const std::vector<uint8_t>* before = nullptr,
               const uint8_t* before_palette = nullptr);
    // The picture of `rect` as `shown_` holds it, into `out`.
    void render(const Rect& rect, std::vector<uint8_t>& out) const;

    Picture picture_;
    GifWriter gif_;
    Framebuffer shown_{};           // the screen as the frames written so far show it
    uint8_t global_[16] = {};       // the palette of the global colour table
    int table_size_ = 0;            // entries of every colour table: a power of two
    uint64_t next_due_ = 0;         // the next frame time
    uint64_t last_time_ = 0;        // when the last frame written starts
    std::vector<uint8_t> rows_;     // picture pixels of one frame
    std::vector<uint8_t> before_;   // the same pixels in the frame before
    std::string error_;
    std::string cut_;
    uint64_t max_frames_ = kMaxGifFrames;
    uint64_t max_bytes_ = kMaxGifBytes;
};

}   // namespace klarven
