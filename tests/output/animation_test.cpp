// The drawing recorded as a GIF: frames at fixed steps of simulated time, only the changed
// rectangle written, colour tables of their own while the palette differs, and what plays at
// the end equal to the framebuffer.
#include "tests/support/temp_folder.h"
#include "tests/test_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <vector>

#include "output/animation.h"
#include "tests/picture_decode.h"

namespace klarven::test {
namespace {

constexpr uint64_t kMs = 1000;

class AnimationTest : public GraphicsTest {
protected:
    DecodedGif finish()
    {
        std::string error;
        EXPECT_TRUE(animation.finish(error)) << error;
        DecodedGif gif = decode_gif(bytes, true);
        EXPECT_TRUE(gif.ok) << gif.error;
        return gif;
    }
    void begin(const PictureShape& shape = {}, bool loop = false)
    {
        std::string error;
        bytes.clear();
        const auto sink = [this](const uint8_t* data, size_t size) {
            bytes.insert(bytes.end(), data, data + size);
        };
        ASSERT_TRUE(animation.begin(shape, loop, sink, error)) << error;
    }
    // The picture of `shape` in the colours shown, as a viewer should end up showing it.
    static std::vector<uint32_t> expected_screen(const PictureShape& shape)
    {
        const Picture picture(shape);
        std::vector<uint8_t> indexes(size_t(picture.width()) * picture.height());
        picture.render(framebuffer(), 0, picture.height(), 0, kScreenWidth, indexes.data(),
                       size_t(picture.width()));
        Rgb palette[256];
        picture.palette(framebuffer().palette, palette);
        std::vector<uint32_t> rgb;
        for (uint8_t i : indexes) {
            rgb.push_back(uint32_t(palette[i].r) << 16 | uint32_t(palette[i].g) << 8 |
                          palette[i].b);
        }
        return rgb;
    }
    Animation animation;
    std::vector<uint8_t> bytes;   // what the GIF has written so far
};

// Drawing that ends at 10, 30 and 120 ms: the frames at 0, 50 and 150 ms, each the rectangle
// that changed since the one before, the last held three seconds.
TEST_F(AnimationTest, FramesComeAtFixedStepsOfSimulatedTime)
{
    begin();
    animation.advance(10 * kMs);
    putpixel(10, 10, 14);
    animation.advance(30 * kMs);
    putpixel(20, 25, 9);
    animation.advance(120 * kMs);
    putpixel(300, 200, 4);
    const DecodedGif gif = finish();
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 350);
    EXPECT_FALSE(gif.loops);

    const GifFrame& first = gif.frames[0];
    EXPECT_EQ(first.width * first.height, 640 * 350);
    EXPECT_EQ(first.delay_cs, 5);
    const GifFrame& second = gif.frames[1];
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.top, 10);
    EXPECT_EQ(second.width, 11);
    EXPECT_EQ(second.height, 16);
    EXPECT_EQ(second.delay_cs, 10);
    const GifFrame& last = gif.frames[2];
    EXPECT_EQ(last.width * last.height, 1);
    EXPECT_EQ(last.delay_cs, 300);
    EXPECT_FALSE(last.local_colours);
    EXPECT_EQ(gif.duration_cs(), 315);
    EXPECT_EQ(last.screen, expected_screen({}));
}

// Setting palette entry 1 recolours every pixel of colour 1 at once, wherever it was drawn:
// the frame covers them all and brings its own colour table; back at the first palette, the
// global table serves again.
TEST_F(AnimationTest, PaletteChangesRecolourWhatWasDrawnBefore)
{
    begin();
    setfillstyle(1, 1);
    bar(100, 100, 199, 149);
    putpixel(5, 300, 1);
    putpixel(50, 50, 2);   // another colour: untouched by the change
    animation.advance(60 * kMs);
    setpalette(1, 36);
    animation.advance(110 * kMs);
    const std::vector<uint32_t> recoloured = expected_screen({});
    setpalette(1, 1);
    const DecodedGif gif = finish();
    ASSERT_EQ(gif.frames.size(), 4u);
    const GifFrame& changed = gif.frames[2];
    EXPECT_TRUE(changed.local_colours);
    EXPECT_EQ(changed.left, 5);
    EXPECT_EQ(changed.top, 100);
    EXPECT_EQ(changed.width, 195);
    EXPECT_EQ(changed.height, 201);
    EXPECT_EQ(changed.screen, recoloured);
    EXPECT_FALSE(gif.frames[3].local_colours);
    EXPECT_EQ(gif.frames[3].screen, expected_screen({}));
}

// A frame can hold at most 655.35 s; a longer pause is made of frames that change nothing,
// and the total stays exact.
TEST_F(AnimationTest, LongPausesKeepTheirWholeLength)
{
    begin();
    putpixel(1, 1, 15);
    animation.advance(700'000 * kMs);
    putpixel(2, 2, 15);
    const DecodedGif gif = finish();
    EXPECT_EQ(gif.duration_cs(), 5 + 69'995 + 300);
    for (const GifFrame& f : gif.frames) {
        EXPECT_LE(f.delay_cs, 65535);
    }
    EXPECT_EQ(gif.frames.back().screen, expected_screen({}));
}

// At its limit of frames or bytes the GIF ends with the last frame it wrote, held as the end
// of any GIF is, and says why; the drawing after it is left out.
TEST_F(AnimationTest, EndsValidAtItsLimit)
{
    for (const auto& [frames, most_bytes, why] :
         {std::tuple{3ull, 1ull << 30, "3 frames"}, std::tuple{1000ull, 1ull << 20, "1 MB"}}) {
        SCOPED_TRACE(why);
        animation.set_limits(frames, most_bytes);
        begin();
        std::vector<uint32_t> at_limit;
        uint32_t noise = 1;
        for (int step = 1; step <= 20; ++step) {
            // Noise over the whole screen: every frame is large, so the byte limit comes soon.
            for (auto& row : framebuffer().pixels) {
                for (uint8_t& pixel : row) {
                    noise = noise * 1664525u + 1013904223u;
                    pixel = uint8_t(noise >> 28);
                }
            }
            if (step == 2) {
                at_limit = expected_screen({});   // the third frame (at 100 ms) shows this
            }
            animation.advance(uint64_t(step) * 50 * kMs + kMs);
        }
        const DecodedGif gif = finish();
        EXPECT_NE(animation.cut().find(why), std::string::npos) << animation.cut();
        ASSERT_FALSE(gif.frames.empty());
        EXPECT_EQ(gif.frames.back().delay_cs, 300);
        if (frames == 3) {
            ASSERT_EQ(gif.frames.size(), 3u);
            EXPECT_EQ(gif.frames.back().screen, at_limit);
        } else {
            EXPECT_LT(gif.frames.size(), 20u);
            EXPECT_LT(bytes.size(), (1u << 20) + 640 * 350 * 2);
        }
        animation.set_limits(kMaxGifFrames, kMaxGifBytes);
    }
}

TEST_F(AnimationTest, ScaledAndFourByThreeFramesEndOnThePicture)
{
    for (const PictureShape shape :
         {PictureShape{2, false}, PictureShape{1, true}, PictureShape{2, true}}) {
        cleardevice();
        begin(shape, true);
        setcolor(12);
        circle(320, 175, 100);
        animation.advance(70 * kMs);
        setfillstyle(9, 3);
        bar(10, 11, 40, 12);
        line(0, 349, 639, 0);
        animation.advance(75 * kMs);
        setpalette(3, 5);
        const DecodedGif gif = finish();
        EXPECT_TRUE(gif.loops);
        EXPECT_EQ(gif.width, shape.width());
        EXPECT_EQ(gif.height, shape.height());
        ASSERT_FALSE(gif.frames.empty());
        EXPECT_EQ(gif.frames.back().screen, expected_screen(shape))
            << "scale " << shape.scale << (shape.aspect ? " 4:3" : "");
    }
}

// The comment that tells a GIF of ours from others, so a later run may replace it.
TEST_F(AnimationTest, GifsCarryTheProgramsMarker)
{
    begin({}, true);
    std::string error;
    ASSERT_TRUE(animation.finish(error)) << error;
    const std::vector<uint8_t> ours = bytes;
    const std::string_view mark = "KLARVEN";
    const auto at = std::search(ours.begin(), ours.end(), mark.begin(), mark.end());
    ASSERT_NE(at, ours.end());
    std::vector<uint8_t> renamed = ours;
    renamed[size_t(at - ours.begin())] = 'X';
    const std::vector<uint8_t> cut(ours.begin(), at + 12);   // ends just after the comment
    const std::vector<uint8_t> other{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    const struct {
        const std::vector<uint8_t>& bytes;
        bool marked;
    } cases[] = {{ours, true}, {renamed, false}, {cut, true}, {other, false}};
    const support::TempFolder folder;
    const std::string path = (folder / "marker.gif").string();
    for (const auto& c : cases) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_EQ(gif_has_klarven_marker(fd), c.marked) << c.bytes.size() << " bytes";
        close(fd);
        std::remove(path.c_str());
    }
}

}   // namespace
}   // namespace klarven::test
