// RIP_BEZIER: a cubic Bezier curve through four control points as a chain of lines.
//
// The curve parameter t and its step are single-precision numbers, so the number of points
// depends on how t accumulates (for some step counts t lands exactly on 1.0, for others just
// below it or one step short). That is kept, rather than counting the steps, so that a curve is
// the same chain of lines the screen file was made to show. Each point is computed in extended precision where the compiler has it,
// rounded to single precision and truncated toward zero. The last line always goes to P4.
//
// The extended profile counts the steps instead, as the classic terminal did: a curve of n steps
// has its points at t = k / n for k = 0 to n - 1 and then the line to P4, for every n.
#include "render/private/bezier.h"

#include "device/graphics.h"
#include "render/private/extended.h"
#include "render/private/rip_args.h"
#include "render/render.h"

namespace klarven {

namespace {

int curve_coordinate(long double p1, long double p2, long double p3, long double p4, float t)
{
    const long double tt = t;
    const long double u = 1.0L - tt;
    const long double value = p1 * ((u * u) * u) + p2 * ((u * u) * (3 * tt)) +
                              p3 * (((tt * tt) * 3) * u) + p4 * ((tt * tt) * tt);
    return static_cast<int>(static_cast<float>(value));
}

}   // namespace

std::vector<CurvePoint> bezier_points(const int x[4], const int y[4], int count, CurveSteps steps)
{
    std::vector<CurvePoint> points;
    auto point_at = [&](float t) {
        points.push_back({curve_coordinate(x[0], x[1], x[2], x[3], t),
                          curve_coordinate(y[0], y[1], y[2], y[3], t)});
    };
    // A step count of 0 has no step: the curve is the single line to P4.
    if (count > 0) {
        points.reserve(static_cast<size_t>(count) + 2);
        if (steps == CurveSteps::Counted) {
            for (int k = 0; k < count; ++k) {
                point_at(static_cast<float>(k) / static_cast<float>(count));
            }
        } else {
            // The step is at least 1/1295, far above the spacing of floats near 1, so t passes
            // 1.0 after about `count` steps.
            const float step = 1.0f / static_cast<float>(count);
            for (float t = 0.0f; t <= 1.0f; t += step) {
                point_at(t);
            }
        }
    }
    points.push_back({x[3], y[3]});
    return points;
}

int accumulated_points(int count, bool* on_one)
{
    int points = 0;
    float last = 0.0f;
    if (count > 0) {
        // The same additions as in bezier_points.
        const float step = 1.0f / static_cast<float>(count);
        for (float t = 0.0f; t <= 1.0f; t += step) {
            ++points;
            last = t;
        }
    }
    if (on_one != nullptr) {
        *on_one = points > 0 && last == 1.0f;
    }
    return points;
}

namespace {

void draw_curve(CurveSteps steps)
{
    const RipCommandInfo& info = rip_info(RipId::RIP_BEZIER);
    int x[4], y[4];
    for (size_t k = 0; k < 4; ++k) {
        x[k] = rip_arg_at(info, 2 * k);
        y[k] = rip_arg_at(info, 2 * k + 1);
    }
    const int count = rip_arg_at(info, 8);
    moveto(x[0], y[0]);
    for (const CurvePoint& p : bezier_points(x, y, count, steps)) {
        lineto(p.x, p.y);
    }
}

}   // namespace

void RIP_BEZIER_CURVE()
{
    draw_curve(CurveSteps::Accumulated);
}

void extended_bezier()
{
    draw_curve(CurveSteps::Counted);
}

}   // namespace klarven
