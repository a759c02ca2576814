// Frames of the drawing at fixed steps of simulated time.
#include "output/animation.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace klarven {

namespace {

// Samples the framebuffer at fixed steps of simulated time and writes to the GIF only the
// rectangle that differs from the last frame. begin() must come first: it snapshots the screen
// into `shown_` and writes it whole. Each due time then goes through capture(), which finds the
// changed rectangle, sets the delay of the frame before, brings `shown_` up to date and writes the
// new frame. finish() takes one last capture and closes the file. An encoder error in `error_` or
// a limit noted in `cut_` is sticky: once either is set, capture() does nothing until the next
// begin().
constexpr uint64_t kUsPerCentisecond = 10'000;

// The first and last index where two screen rows differ; false when they are equal.
bool row_span(const uint8_t* a, const uint8_t* b, int& first, int& last)
{
    if (std::memcmp(a, b, kScreenWidth) == 0) {
        return false;
    }
    // Eight pixels at a time to the first and last differing group, then pixel by pixel.
    int x = 0;
    // Needs no bound: the memcmp above has proved that some pixel differs. With differences only
    // at 13 and 21, this stops at group 8 and the next loop at 13; from the right, the group at 16
    // is found, y becomes 23 and steps down to 21.
    while (std::memcmp(a + x, b + x, 8) == 0) {
        x += 8;
    }
    while (a[x] == b[x]) {
        ++x;
    }
    int y = kScreenWidth - 8;
    while (std::memcmp(a + y, b + y, 8) == 0) {
        y -= 8;
    }
    y += 7;
    while (a[y] == b[y]) {
        --y;
    }
    first = x;
    last = y;
    return true;
}

uint32_t packed(const Rgb& c)
{
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

}   // namespace

bool Animation::begin(const PictureShape& shape, bool loop, GifSink sink, std::string& error,
                      const std::string& comment)
{
    if (!(picture_.shape() == shape)) {
        picture_ = Picture(shape);
    }
    const Framebuffer& fb = framebuffer();
    // A copy, not a reference: the drawing goes on changing the framebuffer, and later frames are
    // compared with this state.
    shown_ = fb;
    std::memcpy(global_, fb.palette, sizeof global_);
    // A table of 16 colours gets 32 entries so that one is always free for transparency.
    table_size_ = picture_.colours() == kPaletteColours ? 2 * kPaletteColours : kMixedColours;
    Rgb palette[kMixedColours] = {};
    picture_.palette(global_, palette);
    // Both must be empty before the first write(), which refuses to write while `cut_` is set.
    error_.clear();
    cut_.clear();
    if (!gif_.begin(picture_.width(), picture_.height(), palette, table_size_, loop,
                    std::move(sink), error, comment)) {
        return false;
    }
    last_time_ = 0;
    next_due_ = kFrameIntervalUs;
    write({0, 0, kScreenWidth - 1, kScreenHeight - 1});
    // write() returns nothing; an encoder failure shows only in `error_`.
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    return true;
}

void Animation::advance(uint64_t time_us)
{
    // A frame due exactly at `time_us` waits for a later call, so that it includes the drawing
    // that ends at that moment.
    if (next_due_ >= time_us) {
        return;
    }
    // Nothing is drawn between two calls, so of the frames due now only the first can differ.
    capture(next_due_);
    // Rounds up to the first frame time not before `time_us`. With 50,000 due and 170,000 reached,
    // (120,000 + 49,999) / 50,000 is 3 steps, so the next is due at 200,000.
    next_due_ += (time_us - next_due_ + kFrameIntervalUs - 1) / kFrameIntervalUs * kFrameIntervalUs;
}

bool Animation::finish(std::string& error)
{
    capture(next_due_);
    if (cut_.empty()) {
        hold_until(next_due_ + kFinalHoldUs);
    } else {
        // After a cut the time still to run is not added: the last frame written simply gets 300
        // hundredths.
        gif_.set_delay(unsigned(kFinalHoldUs / kUsPerCentisecond));
    }
    if (error_.empty()) {
        gif_.finish(error_);
    }
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    return true;
}

bool Animation::changed(Rect& rect) const
{
    const Framebuffer& fb = framebuffer();
    // Starts inside out, so that the first row taken sets every edge; a bottom still at -1 means
    // nothing changed.
    rect = {kScreenWidth, kScreenHeight, -1, -1};
    auto take = [&rect](int y, int first, int last) {
        rect.top = std::min(rect.top, y);
        // Rows are taken from top to bottom, so the latest is the lowest.
        rect.bottom = y;
        rect.left = std::min(rect.left, first);
        rect.right = std::max(rect.right, last);
    };
    if (std::memcmp(fb.palette, shown_.palette, sizeof fb.palette) == 0) {
        for (int y = 0; y < kScreenHeight; ++y) {
            int first = 0, last = 0;
            if (row_span(shown_.pixels[y], fb.pixels[y], first, last)) {
                take(y, first, last);
            }
        }
        return rect.bottom >= 0;
    }
    // A palette change: a pixel counts when the colour it shows differs, whatever its index.
    bool same[16][16];
    for (int a = 0; a < 16; ++a) {
        const Rgb was = ega_to_rgb(shown_.palette[a]);
        for (int b = 0; b < 16; ++b) {
            const Rgb now = ega_to_rgb(fb.palette[b]);
            same[a][b] = was.r == now.r && was.g == now.g && was.b == now.b;
        }
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* was = shown_.pixels[y];
        const uint8_t* now = fb.pixels[y];
        int first = -1, last = -1;
        for (int x = 0; x < kScreenWidth; ++x) {
            if (!same[was[x] & 15][now[x] & 15]) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first >= 0) {
            take(y, first, last);
        }
    }
    return rect.bottom >= 0;
}

void Animation::capture(uint64_t time_us)
{
    Rect rect;
    if (!error_.empty() || !cut_.empty() || !changed(rect)) {
        return;
    }
    // Must come before write(): set_delay() acts on the last frame started, which is still the old
    // one here.
    hold_until(time_us);
    // Renders the old picture while `shown_` still holds it; the copies below overwrite it.
    render(rect, before_);
    uint8_t before_palette[16];
    std::memcpy(before_palette, shown_.palette, sizeof before_palette);
    const Framebuffer& fb = framebuffer();
    for (int y = rect.top; y <= rect.bottom; ++y) {
        std::memcpy(shown_.pixels[y], fb.pixels[y], sizeof fb.pixels[y]);
    }
    std::memcpy(shown_.palette, fb.palette, sizeof fb.palette);
    write(rect, &before_, before_palette);
    last_time_ = time_us;
}

// The last frame lasts until `time_us`. A GIF frame holds at most kMaxGifDelay; a longer time
// is made up of one-pixel frames that repeat what is shown.
void Animation::hold_until(uint64_t time_us)
{
    // Counted from the start of the last frame. A gap of 700 s is 70,000 hundredths: the frame
    // gets 65,535 and a one-pixel frame the other 4,465.
    uint64_t delay = (time_us - last_time_) / kUsPerCentisecond;
    while (delay > kMaxGifDelay && error_.empty() && cut_.empty()) {
        gif_.set_delay(kMaxGifDelay);
        delay -= kMaxGifDelay;
        write({0, 0, 0, 0});
    }
    gif_.set_delay(static_cast<unsigned>(delay));
    last_time_ = time_us;
}

Animation::Area Animation::area_of(const Rect& rect) const
{
    const int scale = picture_.shape().scale;
    const int top = picture_.first_row_of(rect.top);
    // Both edges of a Rect are included, hence the + 1: at scale 2, columns 10 to 14 become 10
    // picture pixels starting at 20.
    return {rect.left * scale, top, (rect.right - rect.left + 1) * scale,
            picture_.last_row_of(rect.bottom) - top + 1};
}

void Animation::render(const Rect& rect, std::vector<uint8_t>& out) const
{
    const Area area = area_of(rect);
    out.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    picture_.render(shown_, area.top, area.height, rect.left, rect.right - rect.left + 1,
                    out.data(), static_cast<size_t>(area.width));
}

void Animation::write(const Rect& rect, const std::vector<uint8_t>* before,
                      const uint8_t* before_palette)
{
    // The limits are checked before a frame is started, so the frame that passes the byte limit is
    // still written whole and the next one is refused.
    if (gif_.frames() >= max_frames_) {
        cut_ = "it reached " + std::to_string(max_frames_) + " frames";
    } else if (gif_.bytes() >= max_bytes_) {
        cut_ = "it reached " + std::to_string(max_bytes_ >> 20) + " MB";
    }
    if (!cut_.empty()) {
        return;
    }
    render(rect, rows_);
    Rgb palette[kMixedColours] = {};
    picture_.palette(shown_.palette, palette);
    // Compared with the starting palette, not the previous one: a drawing that returns to its
    // first colours uses the global table again.
    const bool own_colours = std::memcmp(shown_.palette, global_, sizeof global_) != 0;

    int transparent = -1;
    if (before != nullptr) {
        const size_t size = rows_.size();
        // Matches `rows_` pixel for pixel because capture() rendered both from the same rectangle.
        const uint8_t* was = before->data();
        uint8_t* now = rows_.data();
        // same[i]: index i shows the colour it showed before (always, with an unchanged palette).
        bool same[kMixedColours];
        const bool recoloured = std::memcmp(before_palette, shown_.palette, 16) != 0;
        if (recoloured) {
            Rgb earlier[kMixedColours];
            picture_.palette(before_palette, earlier);
            for (int i = 0; i < picture_.colours(); ++i) {
                same[i] = packed(earlier[i]) == packed(palette[i]);
            }
        }
        auto unchanged = [&](size_t i) {
            // An equal index is not enough after a palette change, since the same index may now
            // show another colour.
            return now[i] == was[i] && (!recoloured || same[now[i]]);
        };
        if (table_size_ > picture_.colours()) {
            // Picture indexes end at colours() - 1, so the entry after them is free: 16 in a table
            // of 32.
            transparent = picture_.colours();
        } else {
            // The full table of mixed colours: the first index no changed pixel uses.
            bool used[kMixedColours] = {};
            for (size_t i = 0; i < size; ++i) {
                used[now[i]] = used[now[i]] || !unchanged(i);
            }
            transparent = static_cast<int>(std::find(used, used + kMixedColours, false) - used);
            // With every index used by some changed pixel there is none to spare, and the
            // rectangle is written fully opaque.
            transparent = transparent < kMixedColours ? transparent : -1;
        }
        if (transparent >= 0) {
            for (size_t i = 0; i < size; ++i) {
                if (unchanged(i)) {
                    // Overwriting in place is sound because unchanged() looks only at pixel i,
                    // which is not read again.
                    now[i] = static_cast<uint8_t>(transparent);
                }
            }
        }
    }
    const Area area = area_of(rect);
    gif_.frame(area.left, area.top, area.width, area.height, rows_.data(),
               static_cast<size_t>(area.width), own_colours ? palette : nullptr, transparent,
               error_);
}

}   // namespace klarven
