// Where the picture goes in the window: the screen's 640 x 350 pixels are shown at 4:3, as a
// monitor showed them, so the picture's shape is 640 x 480 or a multiple of it.
#pragma once

#include <algorithm>

namespace klarven {

constexpr int kPictureWidth = 640;   // the 4:3 shape the framebuffer is stretched to
constexpr int kPictureHeight = 480;

// The window's first size, as a multiple of 640 x 480: the largest whole multiple that fits a
// usable display area of `width` x `height` pixels, and 1 when even that does not fit.
constexpr int window_scale(int width, int height)
{
    return std::max(1, std::min(width / kPictureWidth, height / kPictureHeight));
}

struct PictureArea {
    int x, y, width, height;
};

// The largest 4:3 area that fits a window of `width` x `height`, centred in it; the rest of the
// window is black.
constexpr PictureArea picture_area(int width, int height)
{
    const int h = std::min(height, width * 3 / 4);
    const int w = std::min(width, h * 4 / 3);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

}   // namespace klarven
