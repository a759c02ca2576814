// The points of a RIP Bezier curve, apart from the device, so that the stepping can be checked.
#pragma once

#include <cstdint>
#include <vector>

namespace klarven {

struct CurvePoint {
    int x, y;
};

// How the curve parameter runs from 0 to 1 in `count` steps: growing by a single-precision
// step while it is at most 1 (the default profile), or counted, t = k / count for k = 0 to
// count - 1 (the extended profile's classic terminal).
enum class CurveSteps : uint8_t { Accumulated, Counted };

// The points RIP_BEZIER_CURVE draws lines to after its moveto(x[0], y[0]), in order, the final
// line to the fourth control point included. `x` and `y` hold the four control points.
std::vector<CurvePoint> bezier_points(const int x[4], const int y[4], int count,
                                      CurveSteps steps = CurveSteps::Accumulated);

// The points before the line to P4 that a curve of `count` steps has when its steps are added
// up: `count` for some counts, one more for others (the last at t = 1.0 exactly, which is P4
// itself, when `on_one` is set), one fewer when t passes 1.0 a step early. Counted steps give
// `count` always.
int accumulated_points(int count, bool* on_one = nullptr);

}   // namespace klarven
