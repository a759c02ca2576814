// The points of a RIP Bezier curve, apart from the device, so that the stepping can be checked.
#pragma once

#include <cstdint>
#include <vector>

namespace klarven {

struct CurvePoint {
    int x, y;
};

// The points RIP_BEZIER_CURVE draws lines to after its moveto(x[0], y[0]), in order, the final
// line to the fourth control point included. `x` and `y` hold the four control points.
std::vector<CurvePoint> bezier_points(const int x[4], const int y[4], int count);

} // namespace klarven
