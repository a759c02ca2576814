// Stroked text as screen files ask for it: the font a RIP_FONT_STYLE selects in each profile,
// the rows its capitals and descenders take, and text commands that carry on one another.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

class StrokedText : public GraphicsTest {
protected:
    // The rows of the topmost and bottommost lit pixel.
    static std::pair<int, int> ink_rows()
    {
        int top = INT_MAX, bottom = INT_MIN;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (pixel(x, y) != 0) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return {top, bottom};
    }
};

// Text at (100, 100) ("@2S2S"): the rows of its ink below that point.
TEST_F(StrokedText, FontStyleSelectsTheProfilesFonts)
{
    const struct {
        const char* style;   // font, direction, size, reserved
        const char* text;
        Profile profile;
        int top, bottom;
    } cases[] = {
        // The later fonts, on their design metrics.
        {"07000100", "H", Profile::Extended, 6, 18},
        {"08000200", "Hg", Profile::Extended, 9, 27},
        // Without /x the device has no font 7: the text keeps the font in force, 8 x 8.
        {"07000100", "H", Profile::Default, 0, 6},
        // The gothic baseline is textheight rows down at every size, in both profiles.
        {"04000A00", "H", Profile::Extended, 44, 128},
        {"04000A00", "H", Profile::Default, 44, 128},
    };
    for (const auto& c : cases) {
        draw_screen(std::string("|Y") + c.style + "|@2S2S" + c.text, c.profile);
        const auto [top, bottom] = ink_rows();
        const bool extended = c.profile == Profile::Extended;
        if (c.top >= 0) {
            EXPECT_EQ(top - 100, c.top) << c.style << " " << c.text << " " << extended;
        }
        EXPECT_EQ(bottom - 100, c.bottom) << c.style << " " << c.text << " " << extended;
        closegraph();
    }
}

// Sans-serif is the classic double-stroke face in both profiles: the stem of an I two columns
// wide at size 4.
TEST_F(StrokedText, SansSerifStemsAreDouble)
{
    for (const Profile profile : {Profile::Default, Profile::Extended}) {
        draw_screen("|Y03000400|@2S2SI", profile);
        int columns = 0;
        for (int x = 90; x < 130; ++x) {
            columns += pixel(x, 120) != 0;
        }
        EXPECT_EQ(columns, 2);
        closegraph();
    }
}

// RIP_TEXT goes on where the text before it ended, its reference point moved by textwidth:
// five one-letter pieces of triplex at size 2 take 5 x 12 pixels, one five-letter text
// trunc(5 x 19 x 2/3) = 63; the letters stand where their own advances put them.
TEST_F(StrokedText, TextGoesOnByItsWidth)
{
    const struct {
        const char* text;
        int x;   // the position after it
    } cases[] = {{"|TA|TA|TA|TA|TA", 70}, {"|TAAAAA", 73}};
    for (const auto& c : cases) {
        draw_screen(std::string("|Y01000200|m0A2S") + c.text, Profile::Extended);
        EXPECT_EQ(getx(), c.x) << c.text;
        const Framebuffer drawn = framebuffer();
        closegraph();
        draw_screen("|Y01000200|@0A2SAAAAA", Profile::Extended);
        EXPECT_EQ(std::memcmp(drawn.pixels, framebuffer().pixels, sizeof drawn.pixels), 0)
            << c.text;
        closegraph();
    }
}

}   // namespace
}   // namespace klarven::test
