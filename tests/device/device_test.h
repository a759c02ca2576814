// The fixture of the graphics device's tests: the headless device open, and the lit pixels and
// the framebuffer's bytes read back.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "tests/test_fixture.h"

namespace klarven::test {

using Pixels = std::set<std::pair<int, int>>;

class DeviceTest : public GraphicsTest {
protected:
    // Every pixel that is not colour 0, in the rectangle (0,0)-(w-1,h-1).
    static Pixels lit(int w = kScreenWidth, int h = kScreenHeight)
    {
        Pixels out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (pixel(x, y) != 0) {
                    out.insert({x, y});
                }
            }
        }
        return out;
    }
    static std::vector<uint8_t> snapshot()
    {
        const Framebuffer& fb = framebuffer();
        return std::vector<uint8_t>(&fb.pixels[0][0], &fb.pixels[0][0] + sizeof fb.pixels);
    }
};

}   // namespace klarven::test
