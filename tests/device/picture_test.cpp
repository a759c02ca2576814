// Pictures at larger scales and at 4:3: whole-pixel enlargement keeps the indexes; the 4:3
// resampling keeps every one-pixel line of the screen visible.
#include "tests/test_fixture.h"

#include <cstdlib>
#include <vector>

#include "device/picture.h"
#include "output/png_writer.h"
#include "tests/picture_decode.h"

namespace klarven::test {
namespace {

class PictureTest : public GraphicsTest {
protected:
    static std::vector<uint8_t> render(const Picture& picture)
    {
        std::vector<uint8_t> out(static_cast<size_t>(picture.width()) * picture.height());
        picture.render(framebuffer(), 0, picture.height(), 0, kScreenWidth, out.data(),
                       static_cast<size_t>(picture.width()));
        return out;
    }
};

TEST_F(PictureTest, WholePixelScalesRepeatEveryPixel)
{
    std::srand(7);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            framebuffer().pixels[y][x] = static_cast<uint8_t>(std::rand() & 15);
        }
    }
    for (int scale : {1, 2, 3, 8}) {
        const Picture picture({scale, false});
        ASSERT_EQ(picture.width(), 640 * scale);
        ASSERT_EQ(picture.height(), 350 * scale);
        EXPECT_EQ(picture.colours(), 16);
        const std::vector<uint8_t> out = render(picture);
        size_t wrong = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                wrong += out[size_t(y) * picture.width() + x] != pixel(x / scale, y / scale);
            }
        }
        EXPECT_EQ(wrong, 0u) << "scale " << scale;
    }
}

// A pattern of one-pixel lines (every second, third and fifth row in three bands, in two
// colours on a third background): every screen row must be the main colour of some picture
// row, within a third of the way to its neighbours' colours.
TEST_F(PictureTest, AspectKeepsEveryOnePixelLine)
{
    const int colours[3] = {1, 14, 4};
    for (int y = 0; y < kScreenHeight; ++y) {
        const int period = y < 120 ? 2 : y < 240 ? 3 : 5;
        const int colour = y % period == 0 ? colours[(y / period) % 2] : colours[2];
        setcolor(colour);
        line(0, y, kScreenWidth - 1, y);
    }
    for (int scale : {1, 2, 3}) {
        const Picture picture({scale, true});
        ASSERT_EQ(picture.width(), 640 * scale);
        ASSERT_EQ(picture.height(), 480 * scale);
        ASSERT_EQ(picture.colours(), 256);
        Rgb palette[256];
        picture.palette(framebuffer().palette, palette);
        const std::vector<uint8_t> out = render(picture);
        std::vector<Rgb> rows;
        for (int y = 0; y < picture.height(); ++y) {
            const uint8_t* row = &out[size_t(y) * picture.width()];
            for (int x = 1; x < picture.width(); ++x) {
                ASSERT_EQ(row[x], row[0]) << "row " << y << " is not one colour";
            }
            rows.push_back(palette[row[0]]);
        }
        for (int r = 0; r < kScreenHeight; ++r) {
            const Rgb want = ega_to_rgb(framebuffer().palette[pixel(0, r)]);
            bool seen = false;
            for (int y = picture.first_row_of(r); y <= picture.last_row_of(r); ++y) {
                const Rgb got = rows[size_t(y)];
                seen =
                    seen || (std::abs(got.r - want.r) <= 0x55 && std::abs(got.g - want.g) <= 0x55 &&
                             std::abs(got.b - want.b) <= 0x55);
            }
            EXPECT_TRUE(seen) << "screen row " << r << " lost at scale " << scale;
        }
    }
}

TEST_F(PictureTest, AspectMixesTakeThePaletteInThirds)
{
    const Picture picture({1, true});
    uint8_t ega[16];
    for (int i = 0; i < 16; ++i) {
        ega[i] = framebuffer().palette[i];
    }
    ega[3] = 63;   // white
    ega[5] = 0;    // black
    Rgb palette[256];
    picture.palette(ega, palette);
    // Screen row 0 white, row 1 black: picture row 1 lies across both.
    setcolor(3);
    line(0, 0, kScreenWidth - 1, 0);
    setcolor(5);
    line(0, 1, kScreenWidth - 1, 1);
    std::vector<uint8_t> out(kScreenWidth * 2);
    picture.render(framebuffer(), 0, 2, 0, kScreenWidth, out.data(), kScreenWidth);
    EXPECT_EQ(out[0], 3);
    // It is 37 % row 0 and 63 % row 1: one third white, two thirds black.
    ASSERT_GE(out[kScreenWidth], 16);
    const Rgb mixed = palette[out[kScreenWidth]];
    EXPECT_EQ(mixed.r, 0x55);
    EXPECT_EQ(mixed.g, 0x55);
    EXPECT_EQ(mixed.b, 0x55);
}

// The PNG of every shape holds the picture: 4-bit indexed at 16 colours, 8-bit indexed with
// the mixed colours at 4:3, never RGB.
TEST_F(PictureTest, PngsOfEveryShapeHoldThePictureIndexed)
{
    setcolor(14);
    circle(320, 175, 120);
    setfillstyle(4, 2);
    bar(30, 30, 90, 31);
    setpalette(2, 36);
    for (const PictureShape shape : {PictureShape{}, PictureShape{2, false}, PictureShape{8, false},
                                     PictureShape{1, true}, PictureShape{3, true}}) {
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(encode_png(png, error, shape)) << error;
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[24], shape.aspect ? 8 : 4) << "bits per pixel";
        EXPECT_EQ(png[25], 3) << "indexed colour";
        const DecodedPng decoded = decode_png_rgb(png);
        ASSERT_EQ(decoded.width, shape.width());
        ASSERT_EQ(decoded.height, shape.height());
        const Picture picture(shape);
        Rgb palette[256];
        picture.palette(framebuffer().palette, palette);
        const std::vector<uint8_t> expected = render(picture);
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const Rgb c = palette[expected[i]];
            wrong += decoded.pixels[i] != (uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
        EXPECT_EQ(wrong, 0u) << "scale " << shape.scale << (shape.aspect ? " 4:3" : "");
    }
}

}   // namespace
}   // namespace klarven::test
