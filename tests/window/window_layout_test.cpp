// Where the window puts the picture: its first size from the display's usable area, and the
// 4:3 area the picture fills in a window of any size (full screen too).
#include <gtest/gtest.h>

#include "window/private/window_layout.h"

namespace klarven::test {
namespace {

TEST(WindowLayout, WindowScaleIsTheLargestWholeMultipleThatFits)
{
    // clang-format off
    const struct {
        int width, height, scale;
    } cases[] = {
        {1920, 1080, 2},   // height-bound: 3 x 480 is 1440
        {1920, 1040, 2},   // a panel takes some of the height
        {2560, 1440, 3},
        {3840, 2160, 4},
        {1280, 960, 2},    // exactly twice
        {1279, 960, 1},
        {1366, 768, 1},
        {800, 600, 1},
        {640, 480, 1},
        {320, 200, 1},     // too small for even 1x: 1x all the same
        {0, 0, 1},
        {5120, 1000, 2},   // a very wide display: the height decides
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(window_scale(c.width, c.height), c.scale) << c.width << " x " << c.height;
    }
}

TEST(WindowLayout, PictureAreaIsTheLargestCentred4To3Area)
{
    // clang-format off
    const struct {
        int width, height;
        PictureArea area;
    } cases[] = {
        {1280, 960, {0, 0, 1280, 960}},      // the window's first size: filled
        {1920, 1080, {240, 0, 1440, 1080}},  // full screen on a wide display: bars left and right
        {1000, 1000, {0, 125, 1000, 750}},   // taller than 4:3: bars above and below
        {641, 480, {0, 0, 640, 480}},        // one column over: it stays black
        {1, 1, {0, 0, 0, 0}},                // nothing to show
    };
    // clang-format on
    for (const auto& c : cases) {
        const PictureArea a = picture_area(c.width, c.height);
        EXPECT_EQ(a.x, c.area.x) << c.width << " x " << c.height;
        EXPECT_EQ(a.y, c.area.y) << c.width << " x " << c.height;
        EXPECT_EQ(a.width, c.area.width) << c.width << " x " << c.height;
        EXPECT_EQ(a.height, c.area.height) << c.width << " x " << c.height;
    }
}

}   // namespace
}   // namespace klarven::test
