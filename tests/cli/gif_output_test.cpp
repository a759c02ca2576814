// GIF export through the built program: the picture rules of PNG export hold for GIFs too
// (only its own GIFs written over, /force, /out), /png and /gif together write both, and
// values out of range are reported and ignored.
#include <gtest/gtest.h>

#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

TEST(GifOutput, FollowsThePictureRules)
{
    TempFolder dir;
    write_file(dir / "CITY.RIP", small_screen('E'));
    write_file(dir / "CITY.gif", "an animation of the user's\n");
    Result r = run_program({.args = {"CITY.RIP", "/gif"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_TRUE(contains(r.err, "cannot write 'CITY.gif': it was not written by KLARVEN")) << r.err;
    EXPECT_EQ(read_file(dir / "CITY.gif"), "an animation of the user's\n");

    r = run_program({.args = {"CITY.RIP", "/png", "/gif", "/out", "pictures"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote pictures/CITY.png\nwrote pictures/CITY.gif\n");
    const std::string ours = read_file(dir / "pictures/CITY.gif");
    EXPECT_EQ(ours.compare(0, 6, "GIF89a"), 0);
    EXPECT_TRUE(contains(ours, "KLARVEN "));

    // Its own GIF is written over; /force writes over the user's.
    write_file(dir / "CITY.RIP", small_screen('C'));
    r = run_program({.args = {"CITY.RIP", "/gif", "/out", "pictures"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote pictures/CITY.gif\n");   // a line per picture, no banner
    EXPECT_NE(read_file(dir / "pictures/CITY.gif"), ours);
    r = run_program({.args = {"CITY.RIP", "/gif", "/force"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(dir / "CITY.gif"), read_file(dir / "pictures/CITY.gif"));
}

TEST(GifOutput, ValuesOutOfRangeAreReportedAndIgnored)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    const Result r = run_program(
        {.args = {"A.rip", "/gif", "/scale", "9", "/b", "30", "/scale", "2"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "option '/scale' takes a number from 1 to 8, not '9'; ignored"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "option '/b' takes a number from 300 to 115200, not '30'; ignored"))
        << r.err;
    // The later, valid /scale holds: the GIF's screen is 1280 x 700.
    const std::string gif = read_file(dir / "A.gif");
    ASSERT_GT(gif.size(), 10u);
    EXPECT_EQ(uint8_t(gif[6]) | uint8_t(gif[7]) << 8, 1280);
    EXPECT_EQ(uint8_t(gif[8]) | uint8_t(gif[9]) << 8, 700);
}

}   // namespace
}   // namespace klarven::test
