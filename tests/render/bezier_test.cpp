// Bezier curves: the single-precision stepping gives exactly these point lists, the counted
// stepping of the extended profile exactly `count` points before P4; the curve is drawn as
// lines from P1 through them.
#include <string>
#include <vector>

#include "render/private/bezier.h"
#include "render/render.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

using Points = std::vector<std::pair<int, int>>;

Points as_pairs(const std::vector<CurvePoint>& points)
{
    Points out;
    for (const CurvePoint& p : points) {
        out.emplace_back(p.x, p.y);
    }
    return out;
}

TEST(BezierPoints, StepCountsGiveTheseLines)
{
    struct Case {
        int x[4], y[4], count;
        Points lines;   // the lineto targets in order, the final one to P4 included
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 100, 100}, {0, 100, 100, 0}, 2, {{0, 0}, {50, 75}, {100, 0}, {100, 0}}},
        {{0, 0, 100, 100}, {0, 100, 100, 0}, 3,
         {{0, 0}, {25, 66}, {74, 66}, {100, 0}, {100, 0}}},
        // t stops one step short of 1.0: P4 only by the final line.
        {{0, 0, 100, 100}, {0, 100, 100, 0}, 10,
         {{0, 0}, {2, 27}, {10, 48}, {21, 63}, {35, 72}, {50, 75}, {64, 72}, {78, 62}, {89, 47},
          {97, 26}, {100, 0}}},
        {{10, 40, 90, 120}, {20, 80, 80, 20}, 4,
         {{10, 20}, {35, 53}, {65, 65}, {94, 53}, {120, 20}, {120, 20}}},
        // No step count: only the line to P4.
        {{10, 40, 90, 120}, {20, 80, 80, 20}, 0, {{120, 20}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        EXPECT_EQ(as_pairs(bezier_points(c.x, c.y, c.count)), c.lines);
    }
}

// How many points the stepping passes for a step count (the final line to P4 not counted).
TEST(BezierPoints, PointCountFollowsSinglePrecisionStepping)
{
    const int x[4] = {0, 0, 100, 100}, y[4] = {0, 100, 100, 0};
    struct Case {
        int count;
        size_t points;
    };
    const Case cases[] = {{1, 2},   {9, 10},  {12, 13}, {19, 20}, {23, 24}, {10, 10},
                          {11, 11}, {14, 14}, {18, 18}, {20, 20}, {22, 22}, {24, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(bezier_points(x, y, c.count).size() - 1, c.points);
        EXPECT_EQ(size_t(accumulated_points(c.count)), c.points);   // the count alone
    }
    // The largest count stays bounded by it.
    EXPECT_LE(bezier_points(x, y, 1295).size(), 1297u);
}

// Counted steps: the points at t = k / count for k below count, then P4, also for the counts
// whose accumulated stepping stops a step short of 1.0, lands on it or passes just below it.
TEST(BezierPoints, CountedStepsGiveCountPointsBeforeP4)
{
    const int x[4] = {0, 0, 100, 100}, y[4] = {0, 100, 100, 0};
    EXPECT_EQ(as_pairs(bezier_points(x, y, 3, CurveSteps::Counted)),
              (Points{{0, 0}, {25, 66}, {74, 66}, {100, 0}}));
    // Each t exact, where the accumulated t of 10 steps has drifted below 0.7 and 0.9.
    EXPECT_EQ(as_pairs(bezier_points(x, y, 10, CurveSteps::Counted)), (Points{{0, 0},
                                                                              {2, 27},
                                                                              {10, 48},
                                                                              {21, 63},
                                                                              {35, 72},
                                                                              {50, 75},
                                                                              {64, 72},
                                                                              {78, 63},
                                                                              {89, 47},
                                                                              {97, 27},
                                                                              {100, 0}}));
    for (const int count : {1, 2, 9, 12, 19, 23, 48, 1295}) {
        SCOPED_TRACE(count);
        const Points points = as_pairs(bezier_points(x, y, count, CurveSteps::Counted));
        EXPECT_EQ(points.size(), size_t(count) + 1);
        EXPECT_EQ(points.front(), std::make_pair(0, 0));
        EXPECT_EQ(points.back(), std::make_pair(100, 0));
    }
    EXPECT_EQ(as_pairs(bezier_points(x, y, 0, CurveSteps::Counted)), (Points{{100, 0}}));
}

class BezierDrawTest : public GraphicsTest {};

// The command's fields reach the curve: the lines pass through the computed points and the
// position ends at P4.
TEST_F(BezierDrawTest, CommandDrawsThroughItsPoints)
{
    put_command("c0E");
    process_rip_command();
    // P1 (0, 0), P2 (0, 100), P3 (100, 100), P4 (100, 0), cnt 2, moved to (200, 100) by
    // drawing in a viewport.
    setviewport(200, 100, 400, 300, 1);
    put_command("Z0000002S2S2S2S0002");   // x1 0 y1 0, x2 0 y2 100, x3 100 y3 100, x4 100 y4 0
    process_rip_command();
    for (const auto& [x, y] : Points{{0, 0}, {50, 75}, {100, 0}, {24, 36}, {76, 36}}) {
        EXPECT_EQ(pixel(200 + x, 100 + y), 14) << x << ", " << y;
    }
    EXPECT_EQ(getx(), 100);
    EXPECT_EQ(gety(), 0);
}

// A thick curve of 48 steps whose last points come close to P4 from above: with the accumulated
// steps the point just short of t = 1 lies a pixel above P4 and its thick line widens one
// column to the right; with the counted steps of /x that point is never reached.
TEST_F(BezierDrawTest, ExtendedProfileCountsTheSteps)
{
    // Thickness 3; P1 (17, 39), P2 (1, 38), P3 (17, 28), P4 (17, 29), 48 steps.
    const std::string screen = "|=00000003|Z0H130112"
                               "0H0S0H0T"
                               "1C";
    struct Case {
        Profile profile;
        int right_of_p4;   // the pixel right of P4 and the one above it
    };
    for (const Case& c : {Case{Profile::Default, 15}, Case{Profile::Extended, 0}}) {
        SCOPED_TRACE(c.profile == Profile::Extended ? "with /x" : "without /x");
        draw_screen(screen, c.profile);
        EXPECT_EQ(pixel(17, 29), 15);
        EXPECT_EQ(pixel(18, 29), c.right_of_p4);
        EXPECT_EQ(pixel(18, 28), c.right_of_p4);
        closegraph();
    }
}

}   // namespace
}   // namespace klarven::test
