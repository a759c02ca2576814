// PNG pictures of the framebuffer: every pixel and the palette as it stands come back, and the
// program's marker is found only in a Software chunk that is intact.
#include <cstdio>
#include <string>
#include <vector>

#include "output/png_writer.h"
#include "state/version.h"
#include "tests/png_read.h"
#include "tests/support/temp_folder.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class PngTest : public GraphicsTest {
protected:
    static std::vector<uint8_t> snapshot()
    {
        const Framebuffer& fb = framebuffer();
        return std::vector<uint8_t>(&fb.pixels[0][0], &fb.pixels[0][0] + sizeof fb.pixels);
    }
};

TEST_F(PngTest, PngRoundTrip)
{
    for (int i = 0; i < 16; ++i) {
        setfillstyle(1, i);
        bar(i * 40, 0, i * 40 + 39, 349);
    }
    putpixel(1, 1, 14);
    putpixel(639, 349, 3);
    setpalette(2, 0x3F);   // the palette as it stands is written, not the default one
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(encode_png(png, error)) << error;
    PngPicture picture;
    ASSERT_TRUE(decode_png(png, picture, error)) << error;
    EXPECT_EQ(picture.indexes, snapshot());
    ASSERT_EQ(picture.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const Rgb want = ega_to_rgb(getpalette_entry(i));
        EXPECT_EQ(picture.palette[i].r, want.r) << i;
        EXPECT_EQ(picture.palette[i].g, want.g) << i;
        EXPECT_EQ(picture.palette[i].b, want.b) << i;
    }
    EXPECT_EQ(picture.texts["Software"], "KLARVEN " + std::string(ver));

    // To a file: the same picture.
    const support::TempFolder folder;
    const std::string path = (folder / "round_trip.png").string();
    ASSERT_TRUE(write_png(path.c_str(), error)) << error;
    ASSERT_TRUE(read_png_file(path, picture, error)) << error;
    EXPECT_EQ(picture.indexes, snapshot());
    EXPECT_EQ(read_png_software(path.c_str()), png_software());
    EXPECT_FALSE(write_png("/nonexistent-dir/x.png", error));
    EXPECT_FALSE(error.empty());
}

// The marker is found only in a PNG whose Software chunk is intact.
TEST_F(PngTest, PngSoftwareMarker)
{
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(encode_png(png, error)) << error;
    const support::TempFolder folder;
    const std::string path = (folder / "marker.png").string();
    const auto store = [&](const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    std::string text(png.begin(), png.end());
    const size_t at = text.find("KLARVEN");
    ASSERT_NE(at, std::string::npos);

    std::vector<uint8_t> changed = png;   // one letter of the text changed: the CRC fails
    changed[at] = 'X';
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(at));   // ends inside the chunk
    const std::vector<uint8_t> not_png(png.begin() + 1, png.end());
    const struct {
        const char* what;
        const std::vector<uint8_t>* bytes;
        std::string expected;
    } cases[] = {
        {"as written", &png, png_software()},
        {"damaged text", &changed, ""},
        {"cut short", &cut, ""},
        {"no signature", &not_png, ""},
    };
    for (const auto& c : cases) {
        store(*c.bytes);
        EXPECT_EQ(read_png_software(path.c_str()), c.expected) << c.what;
    }
    EXPECT_EQ(read_png_software("/nonexistent-dir/x.png"), "");
}

}   // namespace
}   // namespace klarven::test
