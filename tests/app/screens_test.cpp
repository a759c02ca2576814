// Graphics start-up, the teardown and the end-of-file status box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "play/play.h"
#include "tests/test_fixture.h"

namespace klarven::test {
namespace {

// These tests set the shared drawing state to known values, call one screen routine directly and
// look at what it changed and what it left alone. GET_GRAPHIC and BAIL_OUT work as a pair that
// opens and closes graphics, so each start-up here is followed by its teardown.
class Screens : public GraphicsTest {};

TEST_F(Screens, GraphicsStartUpSetsTheTextWindow)
{
    // Values that start-up does not use, so the checks below show which fields it sets and that
    // TEXT_SIZE survives.
    tw.TX1 = 5;
    tw.CPX = 40;
    tw.TEXT_SIZE = 3;
    set_presenter(nullptr);
    GET_GRAPHIC();
    EXPECT_TRUE(graphics_open());
    EXPECT_EQ(tw.TEXT_X, 8);
    EXPECT_EQ(tw.TEXT_Y, 8);
    EXPECT_EQ(tw.TX1, 1);
    EXPECT_EQ(tw.TY1, 1);
    EXPECT_EQ(tw.TX2, 639);
    EXPECT_EQ(tw.TY2, 349);
    EXPECT_EQ(tw.CPX, 0);
    EXPECT_EQ(tw.CPY, 0);
    EXPECT_EQ(tw.TEXT_SIZE, 3);   // not a start-up value

    BAIL_OUT();
    EXPECT_FALSE(graphics_open());
    EXPECT_NE(console_capture().bytes.find("\n\r KLARVEN v3.01\n\r"), std::string::npos);
}

TEST_F(Screens, GraphicsStartUpInstallsTheProfilesFonts)
{
    // The extended profile adds fonts 5 to 10; both lay the stroked fonts out alike, a triplex
    // A 19 units wide.
    for (Profile profile : {Profile::Default, Profile::Extended}) {
        const bool extended = profile == Profile::Extended;
        opt.profile = profile;
        set_presenter(nullptr);
        GET_GRAPHIC();
        // Font 7 lies in the range only the extended profile adds, so its result tells the
        // profiles apart.
        settextstyle(7, 0, 1);
        EXPECT_EQ(graphresult(), extended ? grOk : grInvalidFontNum);
        // At size 4 a stroked font is drawn unscaled, so the width in pixels equals the width in
        // font units.
        settextstyle(1, 0, 4);
        EXPECT_EQ(textwidth("A"), 19);
        BAIL_OUT();
    }
}

TEST_F(Screens, StatusBoxPutsTheScreenBackAndLeavesTheFileLine)
{
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // The colour changes every 7 columns and 5 rows, so a block put back in the wrong
            // place would show; on a blank screen it would not.
            putpixel(x, y, (x / 7 + y / 5) % 16);
        }
    }
    // This has to be a copy, since framebuffer() gives the live screen.
    const Framebuffer before = framebuffer();
    clipboard.image.assign(10, 0xAB);   // a clipboard block from the file is given up
    drv.match_name = "CITY.RIP";
    drv.match_size = 1234;

    show_status_box();

    EXPECT_EQ(drv.showings, 1);
    // The box saves what lies under it in the clipboard, 390 by 47 pixels with both edges
    // included.
    EXPECT_EQ(clipboard.image.size(), imagesize(118, 140, 507, 186));
    int changed_in_box = 0, changed_outside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            bool in_box = x >= 118 && x <= 507 && y >= 140 && y <= 186;
            if (framebuffer().pixels[y][x] != before.pixels[y][x]) {
                ++(in_box ? changed_in_box : changed_outside);
            }
        }
    }
    EXPECT_EQ(changed_in_box, 0);
    EXPECT_GT(changed_outside, 0);   // "FILE: CITY.RIP  1234 bytes" stays below
}

TEST_F(Screens, BottomLineShowsTheCommandAndKeepsTheDrawingColour)
{
    setcolor(4);
    put_command("L0A0B1C1D");
    gotoxy(5, 7);
    show_bottom_line();
    EXPECT_EQ(getcolor(), 4);
    // The library's colour and the program's own record of it are separate, so both must be put
    // back.
    EXPECT_EQ(draw.color, 4);
    EXPECT_EQ(wherex(), 5);
    EXPECT_EQ(wherey(), 7);
    EXPECT_NE(console_capture().bytes.find("RipCommand: L0A0B1C1D"), std::string::npos);
}

}   // namespace
}   // namespace klarven::test
