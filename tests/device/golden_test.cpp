// Golden pictures: scenes drawn with every primitive, fill pattern and font, compared pixel for
// pixel with indexed PNGs under tests/golden/. tools/rebaseline writes new references; on a
// mismatch the test writes NAME.actual.png into the working directory.
#include "tests/test_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "output/png_writer.h"
#include "tests/png_read.h"

namespace klarven::test {
namespace {

class GoldenTest : public GraphicsTest {
protected:
    void expect_matches(const std::string& name)
    {
        const std::string golden =
            std::string(KLARVEN_SOURCE_DIR) + "/tests/golden/" + name + ".png";
        std::string error;
        if (std::getenv("KLARVEN_REBASELINE") != nullptr) {
            ASSERT_TRUE(write_png(golden.c_str(), error)) << error;
            return;
        }
        PngPicture picture;
        ASSERT_TRUE(read_png_file(golden, picture, error)) << error;
        const std::vector<uint8_t>& expected = picture.indexes;
        const Framebuffer& fb = framebuffer();
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != (&fb.pixels[0][0])[i]) {
                first = differ == 0 ? i : first;
                ++differ;
            }
        }
        if (differ != 0) {
            const std::string actual = name + ".actual.png";
            write_png(actual.c_str(), error);
            ADD_FAILURE() << differ << " pixels differ, the first at (" << first % kScreenWidth
                          << ", " << first / kScreenWidth << "); picture in " << actual;
        }
    }
};

void draw_primitives_scene()
{
    // Twelve fill patterns and the user pattern in bars along the top.
    for (int p = 0; p < 12; ++p) {
        setfillstyle(p, 1 + p);
        bar(4 + p * 40, 4, 38 + p * 40, 34);
    }
    const char user[8] = {char(0x81), 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, char(0x81)};
    setfillpattern(user, 14);
    bar(484, 4, 518, 34);
    // Lines: every style, thin and thick, in a fan.
    for (int style = 0; style < 5; ++style) {
        for (int thick = 1; thick <= 3; thick += 2) {
            setlinestyle(style, 0x3F0F, thick);
            setcolor(9 + style);
            const int x = 10 + style * 24 + (thick == 3 ? 120 : 0);
            line(x, 45, x + 18, 100);
            line(x, 100, x + 18, 45);
        }
    }
    setlinestyle(0, 0, 1);
    setcolor(15);
    rectangle(250, 45, 300, 100);
    const int16_t zig[] = {310, 100, 320, 45, 330, 100, 340, 45, 350, 100};
    drawpoly(5, zig);
    // Conics.
    setcolor(14);
    circle(400, 75, 30);
    arc(470, 75, 30, 250, 30);
    ellipse(540, 75, 0, 360, 35, 15);
    setlinestyle(0, 0, 3);
    setcolor(13);
    arc(600, 75, 300, 120, 25);
    setlinestyle(0, 0, 1);
    setfillstyle(7, 3);
    setcolor(15);
    fillellipse(60, 150, 45, 25);
    setfillstyle(4, 12);
    pieslice(160, 150, 20, 160, 40);
    setfillstyle(8, 10);
    sector(250, 150, 200, 340, 45, 30);
    setfillstyle(1, 6);
    pieslice(340, 150, 0, 300, 30);
    // Concave polygon with a hole-like notch.
    const int16_t star[] = {420, 120, 440, 170, 400, 140, 450, 140, 410, 170};
    setfillstyle(1, 5);
    fillpoly(5, star);
    // Flood fill with a pattern inside an outline.
    setcolor(11);
    rectangle(480, 115, 620, 180);
    line(550, 115, 550, 160);
    setfillstyle(10, 11);
    floodfill(490, 130, 11);
    // Fonts: 0 at sizes 1 to 3, and the stroked fonts at three sizes.
    setcolor(15);
    settextstyle(0, 0, 1);
    outtextxy(4, 190, "Font 0 size 1: ABCabc 0123 \x01\x02\xB0\xB1\xB2\xDB");
    settextstyle(0, 0, 2);
    outtextxy(4, 202, "Size 2 Ag");
    settextstyle(0, 0, 3);
    outtextxy(200, 200, "Sz3");
    setusercharsize(7, 8, 14, 8);
    settextstyle(0, 0, 0);
    outtextxy(360, 200, "7x14 cells");
    settextstyle(0, 1, 1);
    outtextxy(636, 280, "Vertical");
    const char* names[4] = {"Triplex", "Small", "Sans-serif", "Gothic"};
    const int sizes[3] = {1, 2, 4};
    for (int f = 1; f <= 4; ++f) {
        for (int s = 0; s < 3; ++s) {
            settextstyle(f, 0, sizes[s]);
            setcolor(9 + f);
            outtextxy(4 + s * 190, 220 + (f - 1) * 32, names[f - 1]);
        }
    }
    settextstyle(3, 1, 2);
    setcolor(15);
    outtextxy(590, 290, "Up");
}

TEST_F(GoldenTest, Primitives)
{
    draw_primitives_scene();
    expect_matches("device_primitives");
}

}   // namespace
}   // namespace klarven::test
