// The graphics device: state and rejections, the pixel rules of lines, fills, conics and image
// blocks, and that no argument writes outside the screen or the clip rectangle. Text is in
// text_test.cpp.
#include "tests/device/device_test.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace klarven::test {
namespace {

// ---- state ----

TEST_F(DeviceTest, StartUpValues)
{
    EXPECT_TRUE(graphics_open());
    EXPECT_EQ(getcolor(), 15);
    fillsettingstype fill;
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, 1);
    EXPECT_EQ(fill.color, 15);
    linesettingstype ls;
    getlinesettings(&ls);
    EXPECT_EQ(ls.linestyle, 0);
    EXPECT_EQ(ls.thickness, 1);
    textsettingstype ts;
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, 0);
    EXPECT_EQ(ts.direction, 0);
    EXPECT_EQ(ts.charsize, 1);
    EXPECT_EQ(ts.horiz, 0);
    EXPECT_EQ(ts.vert, 2);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    EXPECT_EQ(vp.right, 639);
    EXPECT_EQ(vp.bottom, 349);
    EXPECT_EQ(vp.clip, 1);
    const int palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(getpalette_entry(i), palette[i]);
    }
    EXPECT_EQ(graphresult(), grOk);
}

TEST_F(DeviceTest, InitgraphStartsAfresh)
{
    setcolor(3);
    setviewport(10, 10, 20, 20, 0);
    setpalette(1, 40);
    putpixel(5, 5, 9);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, EGA);
    EXPECT_EQ(mode, EGAHI);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getpalette_entry(1), 1);
    EXPECT_EQ(pixel(15, 15), 0);
    viewporttype vp;
    getviewsettings(&vp);
    EXPECT_EQ(vp.left, 0);
    closegraph();
    EXPECT_FALSE(graphics_open());
    closegraph();   // a second close does nothing
}

class FailingPresenter : public Presenter {
public:
    bool open(std::string& reason) override
    {
        reason = "no display here";
        return false;
    }
    void close() override { ++closes; }
    void pump(bool) override {}
    void wait_event(unsigned) override {}
    void set_title(const std::string&) override {}
    void shutdown() override {}
    int closes = 0;
};

TEST_F(DeviceTest, PresenterFailureIsReported)
{
    closegraph();
    FailingPresenter failing;
    set_presenter(&failing);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    const int result = graphresult();
    set_presenter(nullptr);
    EXPECT_NE(result, grOk);
    EXPECT_STREQ(grapherrormsg(result), "no display here");
    EXPECT_FALSE(graphics_open());
    EXPECT_EQ(graphresult(), grOk);
}

// Every rejected setting leaves all of the state as it was.
TEST_F(DeviceTest, RejectedSettingsKeepState)
{
    setcolor(5);
    setfillstyle(3, 4);
    setlinestyle(1, 0, 3);
    settextstyle(2, 1, 5);
    setviewport(10, 20, 100, 200, 1);
    setpalette(2, 33);
    struct Case {
        const char* what;
        void (*call)();
    };
    const Case cases[] = {
        {"fill style 12", [] { setfillstyle(12, 1); }},
        {"fill style 13", [] { setfillstyle(13, 1); }},
        {"fill pattern colour 16", [] { setfillpattern("\x01\x02\x03\x04\x05\x06\x07\x08", 16); }},
        {"line style 5", [] { setlinestyle(5, 0, 1); }},
        {"thickness 4", [] { setlinestyle(0, 0, 4); }},
        {"viewport off the screen", [] { setviewport(0, 0, 640, 100, 1); }},
        {"viewport below", [] { setviewport(0, 0, 100, 350, 1); }},
        {"viewport negative", [] { setviewport(-1, 0, 100, 100, 1); }},
        {"viewport left > right", [] { setviewport(50, 0, 40, 100, 1); }},
        {"viewport top > bottom", [] { setviewport(0, 50, 100, 40, 1); }},
        {"font 5", [] { settextstyle(5, 0, 1); }},
        {"font -1", [] { settextstyle(-1, 0, 1); }},
        {"palette index 16", [] { setpalette(16, 1); }},
        {"palette value -1", [] { setpalette(3, -1); }},
    };
    for (const Case& c : cases) {
        moveto(7, 8);
        c.call();
        fillsettingstype fill;
        getfillsettings(&fill);
        linesettingstype ls;
        getlinesettings(&ls);
        textsettingstype ts;
        gettextsettings(&ts);
        viewporttype vp;
        getviewsettings(&vp);
        EXPECT_EQ(fill.pattern, 3) << c.what;
        EXPECT_EQ(fill.color, 4) << c.what;
        EXPECT_EQ(ls.linestyle, 1) << c.what;
        EXPECT_EQ(ls.thickness, 3) << c.what;
        EXPECT_EQ(ts.font, 2) << c.what;
        EXPECT_EQ(ts.direction, 1) << c.what;
        EXPECT_EQ(ts.charsize, 5) << c.what;
        EXPECT_EQ(vp.left, 10) << c.what;
        EXPECT_EQ(vp.top, 20) << c.what;
        EXPECT_EQ(vp.right, 100) << c.what;
        EXPECT_EQ(vp.bottom, 200) << c.what;
        EXPECT_EQ(getx(), 7) << c.what;   // a refused viewport does not move
        EXPECT_EQ(getpalette_entry(2), 33) << c.what;
        EXPECT_EQ(getpalette_entry(3), 3) << c.what;
        EXPECT_EQ(getcolor(), 5) << c.what;
    }
}

TEST_F(DeviceTest, ColoursKeepTheirLowFourBits)
{
    setcolor(19);
    EXPECT_EQ(getcolor(), 3);
    setfillstyle(1, 35);
    fillsettingstype fill;
    getfillsettings(&fill);
    EXPECT_EQ(fill.color, 3);
}

TEST_F(DeviceTest, EgaValuesToRgb)
{
    const struct {
        int value;
        Rgb rgb;
    } cases[] = {{0, {0, 0, 0}},           {1, {0, 0, 0xAA}},        {20, {0xAA, 0x55, 0}},
                 {56, {0x55, 0x55, 0x55}}, {57, {0x55, 0x55, 0xFF}}, {63, {0xFF, 0xFF, 0xFF}},
                 {7, {0xAA, 0xAA, 0xAA}},  {60, {0xFF, 0x55, 0x55}}};
    for (const auto& c : cases) {
        const Rgb got = ega_to_rgb(c.value);
        EXPECT_EQ(got.r, c.rgb.r) << c.value;
        EXPECT_EQ(got.g, c.rgb.g) << c.value;
        EXPECT_EQ(got.b, c.rgb.b) << c.value;
    }
}

TEST_F(DeviceTest, ViewportOffsetsAndClipsPixels)
{
    setviewport(100, 50, 109, 59, 1);
    EXPECT_EQ(getx(), 0);
    putpixel(0, 0, 4);
    putpixel(9, 9, 4);
    putpixel(10, 0, 4);   // clipped
    putpixel(-1, 0, 4);   // clipped
    EXPECT_EQ(lit(), (Pixels{{100, 50}, {109, 59}}));
    EXPECT_EQ(getpixel(0, 0), 4);
    setviewport(100, 50, 109, 59, 0);
    putpixel(20, 0, 5);   // no viewport clip: only the screen
    EXPECT_EQ(pixel(120, 50), 5);
    cleardevice();
    EXPECT_TRUE(lit().empty());
}

// ---- lines ----

TEST_F(DeviceTest, LinePixelsFollowTheStepping)
{
    const struct {
        int x0, y0, x1, y1;
        Pixels expected;
    } cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},   // drawn downwards
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {4, 4, 4, 4, {{4, 4}}},
    };
    for (const auto& c : cases) {
        cleardevice();
        line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(lit(16, 16), c.expected) << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
    }
}

TEST_F(DeviceTest, LineStylesStartAtTheFirstPixelDrawn)
{
    const struct {
        int style;
        unsigned pattern;
        unsigned expected;   // bit i: pixel i of a 16-pixel line
    } cases[] = {
        {0, 0, 0xFFFF}, {1, 0, 0xCCCC}, {2, 0, 0xFC78}, {3, 0, 0xF8F8}, {4, 0x1234, 0x1234}};
    for (const auto& c : cases) {
        cleardevice();
        setlinestyle(c.style, c.pattern, 1);
        line(0, 0, 15, 0);
        // Downwards from (0, 15) up to (0, 0) the pattern runs from the top end.
        line(20, 15, 20, 0);
        unsigned row = 0, col = 0;
        for (int i = 0; i < 16; ++i) {
            row |= unsigned(pixel(i, 0) != 0) << i;
            col |= unsigned(pixel(20, i) != 0) << i;
        }
        EXPECT_EQ(row, c.expected) << c.style;
        EXPECT_EQ(col, c.expected) << c.style;
    }
}

TEST_F(DeviceTest, ThickLinesWidenAcrossTheMinorAxis)
{
    setlinestyle(0, 0, 3);
    line(2, 5, 6, 5);
    Pixels expected;
    for (int x = 2; x <= 6; ++x) {
        for (int y = 4; y <= 6; ++y) {
            expected.insert({x, y});
        }
    }
    EXPECT_EQ(lit(16, 16), expected);
    cleardevice();
    line(5, 2, 5, 4);
    EXPECT_EQ(lit(16, 16),
              (Pixels{{4, 2}, {5, 2}, {6, 2}, {4, 3}, {5, 3}, {6, 3}, {4, 4}, {5, 4}, {6, 4}}));
}

TEST_F(DeviceTest, XorLinesTwiceRestoreAndFillsIgnoreXor)
{
    setfillstyle(1, 6);
    bar(0, 0, 30, 30);
    const std::vector<uint8_t> before = snapshot();
    setwritemode(1);
    setcolor(9);
    for (int pass = 0; pass < 2; ++pass) {
        line(0, 0, 30, 17);
        rectangle(3, 3, 20, 25);
    }
    EXPECT_EQ(snapshot(), before);
    line(0, 0, 10, 0);
    EXPECT_EQ(pixel(5, 0), 6 ^ 9);
    bar(40, 0, 41, 0);   // bar copies
    EXPECT_EQ(pixel(40, 0), 6);
}

TEST_F(DeviceTest, RectangleCornersAndDrawpoly)
{
    setlinestyle(1, 0, 1);   // dotted: every side starts afresh at bits 0, 1 off
    rectangle(0, 0, 9, 9);
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(2, 0), 15);
    EXPECT_EQ(pixel(9, 2), 15);   // right side drawn downwards from (9, 0)
    EXPECT_EQ(pixel(9, 1), 0);
    EXPECT_EQ(pixel(7, 9), 15);   // bottom side from (9, 9) leftwards: pixel 2 is x = 7
    cleardevice();
    setlinestyle(0, 0, 1);
    const int16_t pts[] = {0, 0, 4, 0, 4, 4};
    drawpoly(3, pts);
    EXPECT_EQ(lit(8, 8).size(), 9u);   // two sides of 5 sharing a corner, not closed
    EXPECT_EQ(pixel(2, 2), 0);
}

TEST_F(DeviceTest, ClippedLinesStayInTheViewport)
{
    setviewport(100, 100, 199, 149, 1);
    line(-1000, 25, 1000, 25);
    line(50, -30000, 50, 30000);
    const Pixels got = lit();
    ASSERT_FALSE(got.empty());
    for (const auto& [x, y] : got) {
        EXPECT_TRUE(x >= 100 && x <= 199 && y >= 100 && y <= 149) << x << "," << y;
    }
    EXPECT_EQ(pixel(100, 125), 15);
    EXPECT_EQ(pixel(199, 125), 15);
    EXPECT_EQ(pixel(150, 100), 15);
    EXPECT_EQ(pixel(150, 149), 15);
}

// ---- fills ----

TEST_F(DeviceTest, BarIsInclusiveAndPatternsAnchorToTheScreen)
{
    bar(2, 3, 5, 4);
    Pixels expected;
    for (int x = 2; x <= 5; ++x) {
        expected.insert({x, 3});
        expected.insert({x, 4});
    }
    EXPECT_EQ(lit(16, 16), expected);
    cleardevice();
    setviewport(3, 5, 639, 349, 1);
    setfillstyle(3, 2);   // light slash: row y has bit (y mod 8)
    bar(0, 0, 20, 20);
    for (int sy = 5; sy <= 25; ++sy) {
        for (int sx = 3; sx <= 23; ++sx) {
            const bool on = (0x01 << (sy % 8)) & (0x80 >> (sx % 8));
            ASSERT_EQ(pixel(sx, sy), on ? 2 : 0) << sx << "," << sy;
        }
    }
    // Style 0 paints colour 0, and 0 bits are painted, not left alone.
    setviewport(0, 0, 639, 349, 1);
    setfillstyle(1, 7);
    bar(100, 0, 120, 10);
    setfillstyle(0, 7);
    bar(105, 0, 110, 5);
    EXPECT_EQ(pixel(107, 2), 0);
    EXPECT_EQ(pixel(111, 2), 7);
}

TEST_F(DeviceTest, UserFillPattern)
{
    const char rows[8] = {char(0xF0), 0, 0, 0, 0, 0, 0, 0};
    setfillpattern(rows, 12);
    fillsettingstype fill;
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, USER_FILL);
    char back[8];
    getfillpattern(back);
    EXPECT_EQ(std::memcmp(rows, back, 8), 0);
    bar(0, 0, 15, 1);
    EXPECT_EQ(pixel(0, 0), 12);
    EXPECT_EQ(pixel(4, 0), 0);
    EXPECT_EQ(pixel(8, 0), 12);
    EXPECT_EQ(pixel(0, 1), 0);
}

TEST_F(DeviceTest, FillpolyConcaveWithOutline)
{
    // A square with a notch cut up into its bottom edge.
    const int16_t pts[] = {0, 0, 10, 0, 10, 10, 5, 5, 0, 10};
    setfillstyle(1, 2);
    setcolor(4);
    fillpoly(5, pts);
    EXPECT_EQ(pixel(1, 7), 2);
    EXPECT_EQ(pixel(8, 7), 2);
    EXPECT_EQ(pixel(5, 7), 0);   // inside the notch
    EXPECT_EQ(pixel(3, 7), 4);   // outline of the notch
    EXPECT_EQ(pixel(7, 7), 4);
    EXPECT_EQ(pixel(5, 0), 4);   // top edge is outline
    // Colour 0: no outline, and the lowest row has no fill of its own.
    cleardevice();
    setcolor(0);
    fillpoly(5, pts);
    EXPECT_EQ(pixel(0, 10), 0);
    EXPECT_EQ(pixel(0, 9), 2);
    EXPECT_EQ(pixel(5, 0), 2);
    EXPECT_EQ(pixel(10, 5), 2);   // right ends included
    EXPECT_EQ(pixel(11, 5), 0);
}

TEST_F(DeviceTest, FloodFillStopsAtTheBorder)
{
    setcolor(4);
    rectangle(10, 10, 30, 20);
    setfillstyle(1, 2);
    floodfill(15, 15, 4);
    EXPECT_EQ(pixel(11, 11), 2);
    EXPECT_EQ(pixel(29, 19), 2);
    EXPECT_EQ(pixel(10, 15), 4);
    EXPECT_EQ(pixel(9, 15), 0);
    EXPECT_EQ(pixel(31, 15), 0);
    // A seed on the border colour does nothing.
    const std::vector<uint8_t> before = snapshot();
    setfillstyle(1, 9);
    floodfill(10, 10, 4);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DeviceTest, FloodFillStaysInTheViewport)
{
    setviewport(100, 100, 140, 130, 1);
    setfillstyle(1, 5);
    floodfill(3, 3, 15);
    setviewport(0, 0, 639, 349, 1);
    EXPECT_EQ(pixel(100, 100), 5);
    EXPECT_EQ(pixel(140, 130), 5);
    EXPECT_EQ(pixel(99, 100), 0);
    EXPECT_EQ(pixel(141, 115), 0);
    EXPECT_EQ(pixel(120, 131), 0);
    // A seed outside the viewport does nothing.
    setviewport(200, 200, 210, 210, 1);
    floodfill(20, 0, 15);
    floodfill(-1, 0, 15);
    setviewport(0, 0, 639, 349, 1);
    EXPECT_EQ(pixel(200, 200), 0);
    EXPECT_EQ(pixel(199, 200), 0);
}

// Fills whose painted colour cannot be told from the background, or that paint the border
// colour, still end, and stay inside the border.
TEST_F(DeviceTest, FloodFillEndsOnHardPatterns)
{
    const struct {
        const char* what;
        int pattern, color, background, at_36_30;
    } cases[] = {
        {"fill colour 0", 1, 0, 3, 0},
        {"empty pattern", 0, 6, 3, 0},
        {"pattern holds the border colour", 9, 4, 0, 4},
        {"rows of 0 bits", 10, 6, 0, 6},
    };
    for (const auto& c : cases) {
        cleardevice();
        setfillstyle(1, c.background);
        bar(0, 0, 200, 100);
        setcolor(4);
        rectangle(20, 20, 120, 80);
        line(60, 20, 60, 60);   // a wall hanging into the box: the area is a U
        setfillstyle(c.pattern, c.color);
        floodfill(30, 30, 4);
        EXPECT_EQ(pixel(10, 10), c.background) << c.what;   // outside untouched
        EXPECT_EQ(pixel(130, 50), c.background) << c.what;
        EXPECT_EQ(pixel(36, 30), c.at_36_30) << c.what;
    }
}

// ---- conics ----

TEST_F(DeviceTest, CircleExtremesUseTheAspect)
{
    circle(100, 100, 40);   // vertical radius 40 x 0.775 = 31
    EXPECT_EQ(pixel(140, 100), 15);
    EXPECT_EQ(pixel(60, 100), 15);
    EXPECT_EQ(pixel(100, 69), 15);
    EXPECT_EQ(pixel(100, 131), 15);
    EXPECT_EQ(pixel(141, 100), 0);
    EXPECT_EQ(pixel(100, 68), 0);
    EXPECT_EQ(pixel(100, 100), 0);
    cleardevice();
    ellipse(100, 100, 0, 360, 10, 20);
    EXPECT_EQ(pixel(110, 100), 15);
    EXPECT_EQ(pixel(100, 80), 15);
    EXPECT_EQ(pixel(100, 120), 15);
    EXPECT_EQ(pixel(90, 100), 15);
    // The outline is symmetric in both axes.
    for (int y = 70; y <= 130; ++y) {
        for (int x = 80; x <= 120; ++x) {
            ASSERT_EQ(pixel(x, y), pixel(200 - x, y)) << x << "," << y;
            ASSERT_EQ(pixel(x, y), pixel(x, 200 - y)) << x << "," << y;
        }
    }
}

TEST_F(DeviceTest, ArcKeepsItsAngles)
{
    arc(100, 100, 0, 90, 40);
    EXPECT_EQ(pixel(140, 100), 15);
    EXPECT_EQ(pixel(100, 69), 15);
    EXPECT_EQ(pixel(60, 100), 0);
    EXPECT_EQ(pixel(100, 131), 0);
    for (const auto& [x, y] : lit()) {
        EXPECT_TRUE(x >= 100 && y <= 100) << x << "," << y;
    }
    // Start above end runs anticlockwise through 0 degrees: the right half.
    cleardevice();
    arc(100, 100, 270, 90, 40);
    EXPECT_EQ(pixel(140, 100), 15);
    EXPECT_EQ(pixel(100, 131), 15);
    EXPECT_EQ(pixel(60, 100), 0);
    for (const auto& [x, y] : lit()) {
        EXPECT_GE(x, 100) << x << "," << y;
    }
}

// The quadrants' position numbers lie 2000 apart, so above a radius of 1000 they overlap: a
// 0-90 degree arc of a tall ellipse also keeps pixels of the upper left quadrant, as the
// classic device's numbering does. The ellipse's top stands at the top of the screen.
TEST_F(DeviceTest, TallArcsKeepUpperLeftPixelsAboveRadius1000)
{
    const struct {
        int y_radius;
        size_t left_of_centre;   // lit pixels left of the centre column
    } cases[] = {{900, 0}, {1000, 0}, {1100, 155}, {1295, 353}};
    for (const auto& c : cases) {
        cleardevice();
        ellipse(320, c.y_radius, 0, 90, 100, c.y_radius);
        const Pixels got = lit();
        const auto left =
            std::count_if(got.begin(), got.end(), [](auto p) { return p.first < 320; });
        EXPECT_EQ(static_cast<size_t>(left), c.left_of_centre) << c.y_radius;
        EXPECT_EQ(pixel(320, 0), 15) << c.y_radius;   // the 90-degree end, at the top
    }
}

TEST_F(DeviceTest, ThickArcIsAChainOfThickLines)
{
    setlinestyle(1, 0, 3);   // the style is ignored for thick outlines
    arc(100, 100, 0, 90, 40);
    // The 0-degree table point (140, 100) with its neighbours above and below.
    EXPECT_EQ(pixel(140, 99), 15);
    EXPECT_EQ(pixel(140, 100), 15);
    EXPECT_EQ(pixel(140, 101), 15);
    EXPECT_EQ(pixel(100, 69), 15);
}

TEST_F(DeviceTest, PieSliceFillsBetweenItsRadii)
{
    setfillstyle(1, 2);
    setcolor(4);
    pieslice(100, 100, 0, 90, 40);
    EXPECT_EQ(pixel(100, 100), 4);   // the centre lies on both radii
    EXPECT_EQ(pixel(120, 100), 4);   // on the 0-degree radius
    EXPECT_EQ(pixel(110, 90), 2);    // inside
    EXPECT_EQ(pixel(90, 90), 0);     // other quadrant
    EXPECT_EQ(pixel(110, 110), 0);
    // start > end swaps; start == end draws only the centre.
    cleardevice();
    pieslice(100, 100, 90, 0, 40);
    EXPECT_EQ(pixel(110, 90), 2);
    cleardevice();
    pieslice(100, 100, 45, 45, 40);
    EXPECT_EQ(lit(), (Pixels{{100, 100}}));
    cleardevice();
    fillellipse(50, 50, 10, 5);
    EXPECT_EQ(pixel(50, 50), 2);
    EXPECT_EQ(pixel(60, 50), 4);
    EXPECT_EQ(pixel(50, 45), 4);
    EXPECT_EQ(pixel(61, 50), 0);
}

// ---- image blocks ----

TEST_F(DeviceTest, ImageSize)
{
    EXPECT_EQ(imagesize(0, 0, 15, 9), 86u);   // 16 x 10: 6 + 4 x 2 x 10
    EXPECT_EQ(imagesize(0, 0, 0, 0), 10u);
    EXPECT_EQ(imagesize(15, 9, 0, 0), 86u);
    EXPECT_EQ(imagesize(0, 0, 639, 349), 0xFFFFu);
    EXPECT_EQ(imagesize(0, 0, 127, 1023), 0xFFFFu);   // 6 + 65536 reaches 64 KB
    EXPECT_EQ(imagesize(0, 0, 127, 1022), 6u + 4 * 16 * 1023);
    EXPECT_EQ(imagesize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0xFFFFu);
}

TEST_F(DeviceTest, ImageBlockLayout)
{
    putpixel(0, 0, 9);   // planes 3 and 0
    putpixel(9, 1, 6);   // planes 2 and 1
    uint8_t block[6 + 4 * 2 * 2];
    getimage(0, 0, 9, 1, block, sizeof block);
    const uint8_t expected[] = {9, 0, 1,    0,    0x80, 0,    0, 0,
                                0, 0, 0x80, 0,                        // row 0: planes 3 2 1 0
                                0, 0, 0,    0x40, 0,    0x40, 0, 0,   // row 1
                                0, 0};
    EXPECT_EQ(std::vector<uint8_t>(block, block + sizeof block),
              std::vector<uint8_t>(expected, expected + sizeof expected));
}

TEST_F(DeviceTest, PutImageOps)
{
    // A source of four colours and a destination to combine it with.
    putpixel(0, 0, 0x3);
    putpixel(1, 0, 0xC);
    putpixel(2, 0, 0xF);
    putpixel(3, 0, 0x0);
    std::vector<uint8_t> block(imagesize(0, 0, 3, 0));
    getimage(0, 0, 3, 0, block.data(), block.size());
    const struct {
        int op;
        int expected[4];
    } cases[] = {{COPY_PUT, {3, 12, 15, 0}},
                 {XOR_PUT, {3 ^ 5, 12 ^ 5, 15 ^ 5, 5}},
                 {OR_PUT, {7, 13, 15, 5}},
                 {AND_PUT, {1, 4, 5, 0}},
                 {NOT_PUT, {12, 3, 0, 15}}};
    for (const auto& c : cases) {
        setfillstyle(1, 5);
        bar(100, 0, 103, 0);
        putimage(100, 0, block.data(), block.size(), c.op);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pixel(100 + i, 0), c.expected[i]) << "op " << c.op << " pixel " << i;
        }
    }
    // XOR twice restores.
    const std::vector<uint8_t> before = snapshot();
    putimage(200, 30, block.data(), block.size(), XOR_PUT);
    putimage(200, 30, block.data(), block.size(), XOR_PUT);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(DeviceTest, PutImageClipping)
{
    setfillstyle(1, 7);
    bar(0, 0, 9, 9);
    std::vector<uint8_t> block(imagesize(0, 0, 9, 9));
    getimage(0, 0, 9, 9, block.data(), block.size());
    cleardevice();
    putimage(631, 100, block.data(), block.size(), COPY_PUT);   // reaches x = 640: not drawn
    putimage(-1, 100, block.data(), block.size(), COPY_PUT);
    putimage(100, -1, block.data(), block.size(), COPY_PUT);
    EXPECT_TRUE(lit().empty());
    putimage(630, 345, block.data(), block.size(), COPY_PUT);   // cut at the bottom
    EXPECT_EQ(lit().size(), 50u);
    EXPECT_EQ(pixel(639, 349), 7);
    // A short block draws only the rows it holds.
    cleardevice();
    putimage(0, 0, block.data(), 4 + 8 * 3 + 1, COPY_PUT);
    EXPECT_EQ(lit().size(), 30u);
    putimage(0, 0, block.data(), 3, COPY_PUT);   // not even a header
    // Relative to the viewport.
    cleardevice();
    setviewport(50, 60, 639, 349, 1);
    putimage(0, 0, block.data(), block.size(), COPY_PUT);
    EXPECT_EQ(pixel(50, 60), 7);
    EXPECT_EQ(pixel(59, 69), 7);
}

TEST_F(DeviceTest, GetImageNeverWritesPastTheBlock)
{
    std::vector<uint8_t> block(40, 0xEE);
    getimage(0, 0, 99, 99, block.data(), 20);   // far too small
    for (size_t i = 20; i < block.size(); ++i) {
        EXPECT_EQ(block[i], 0xEE) << i;
    }
    // Off-screen pixels read as 0.
    std::vector<uint8_t> b2(imagesize(-8, 0, -1, 0));
    getimage(-8, 0, -1, 0, b2.data(), b2.size());
    EXPECT_EQ(b2[4], 0);
}

// ---- hostile arguments ----

// Nothing drawn with any coordinate, however large, lands outside the clip rectangle.
TEST_F(DeviceTest, HugeCoordinatesNeverWriteOutside)
{
    setviewport(200, 100, 299, 199, 1);
    const int values[] = {INT_MIN, -70000, -32768, -1, 0, 50, 99, 100, 32767, 70000, INT_MAX};
    setfillstyle(1, 3);
    for (int a : values) {
        for (int b : values) {
            line(a, b, b, a);
            line(a, 50, b, 50);
            rectangle(a, b, 50, 50);
            bar(a, b, 50, 50);
            putpixel(a, b, 2);
            circle(50, 50, a == INT_MIN ? 1 : a);
            ellipse(a, b, 0, 360, 30, 20);
            fillellipse(a, b, 20, 30);
            pieslice(a, b, 10, 200, 30);
            outtextxy(a, b, "Wide");
            floodfill(a, b, 15);
            setlinestyle(0, 0, 3);
            line(a, b, 50, 50);
            arc(50, 50, a, b, 40);
            setlinestyle(0, 0, 1);
            const int16_t poly[] = {int16_t(a), int16_t(b), 50, 50, int16_t(b), 20};
            fillpoly(3, poly);
        }
    }
    settextstyle(3, 0, 0);
    setusercharsize(30000, 1, 30000, 1);
    outtextxy(0, 0, "A");
    settextstyle(0, 0, 0);
    outtextxy(0, 0, "A");
    for (const auto& [x, y] : lit()) {
        ASSERT_TRUE(x >= 200 && x <= 299 && y >= 100 && y <= 199) << x << "," << y;
    }
}

}   // namespace
}   // namespace klarven::test
