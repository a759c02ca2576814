// "/limit": a file stops after so many commands or seconds in every mode, keeps what was drawn
// or listed until then, names itself and the limit on standard error, and the run goes on
// with the next file and ends with 98.
#include <chrono>

#include "tests/cli/run_program.h"
#include "tests/picture_decode.h"
#include "tests/png_read.h"

namespace klarven::test {
namespace {

std::string meganum2(int value)
{
    static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {kDigits[value / 36], kDigits[value % 36]};
}

// A million commands: white, then RIP_PIXEL at the next pixel of the screen, row by row (the
// screen's 224,000 pixels over and over), so the pixels lit count the commands drawn.
std::string million_pixels()
{
    std::string screen = "|c0F";
    screen.reserve(6'000'000);
    for (int i = 0; i < 999'999; ++i) {
        screen += "|X" + meganum2(i % 640) + meganum2(i / 640 % 350);
    }
    return screen;
}

size_t lit_png_pixels(const fs::path& path)
{
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(read_png_file(path, picture, error)) << error;
    return picture.indexes.size() -
           static_cast<size_t>(std::count(picture.indexes.begin(), picture.indexes.end(), 0));
}

size_t lit_gif_pixels(const fs::path& path)
{
    const std::string bytes = read_file(path);
    const DecodedGif gif = decode_gif({bytes.begin(), bytes.end()});
    EXPECT_TRUE(gif.ok) << gif.error;
    if (!gif.ok || gif.frames.empty()) {
        return 0;
    }
    const std::vector<uint32_t>& screen = gif.frames.back().screen;
    return screen.size() - static_cast<size_t>(std::count(screen.begin(), screen.end(), 0u));
}

TEST(Limit, StopsAfterTheCommandsAskedForInEveryMode)
{
    TempFolder dir;
    write_file(dir / "M.rip", million_pixels());
    const std::string stopped = "klarven: 'M.rip' stopped at the limit of 100001 commands\n";

    Result r = run_program({.args = {"M.rip", "/png", "/gif", "/limit", "100001c"},
                            .dir = dir.path(),
                            .timeout_ms = 60000});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err, stopped);
    EXPECT_EQ(r.out, "wrote M.png\nwrote M.gif\n");
    EXPECT_EQ(lit_png_pixels(dir / "M.png"), 100000u);
    EXPECT_EQ(lit_gif_pixels(dir / "M.gif"), 100000u);

    r = run_program({.args = {"M.rip", "/o", "/limit", "100001c"},
                     .dir = dir.path(),
                     .stdout_path = (dir / "list.txt").string(),
                     .timeout_ms = 60000});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.err, stopped);
    // 100001 commands listed: the first one's type line is the one the heading clears.
    EXPECT_EQ(count_in(read_file(dir / "list.txt"), "COMMAND TYPE:  RIP\n"), 100000);

    // Without /limit the whole file is drawn.
    r = run_program({.args = {"M.rip", "/png"}, .dir = dir.path(), .timeout_ms = 60000});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lit_png_pixels(dir / "M.png"), 640u * 350u);
}

// Each file has the limit to itself; the run goes on with the next one, in a batch too.
TEST(Limit, HoldsForEveryFileOfTheRun)
{
    TempFolder dir;
    std::string screen = "|c0F";
    for (int i = 0; i < 300; ++i) {
        screen += "|X" + meganum2(i) + "00";
    }
    write_file(dir / "A.rip", screen);
    write_file(dir / "B.rip", screen);
    write_file(dir / "C.rip", small_screen('E'));
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const Result r = run_program(
            {.args = {"*.rip", "/png", "/limit", "201c", "/j", jobs}, .dir = dir.path()});
        EXPECT_EQ(r.code, 98);
        EXPECT_EQ(r.err, "klarven: 'A.rip' stopped at the limit of 201 commands\n"
                         "klarven: 'B.rip' stopped at the limit of 201 commands\n"
                         "klarven: 3 pictures written, 0 skipped\n");
        EXPECT_EQ(r.out, "wrote A.png\nwrote B.png\nwrote C.png\n");
        EXPECT_EQ(lit_png_pixels(dir / "A.png"), 200u);
        EXPECT_EQ(lit_png_pixels(dir / "B.png"), 200u);
    }
}

TEST(Limit, ValuesItDoesNotTakeAreReportedAndIgnored)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('E'));
    for (const char* value : {"0", "-3", "5.5c", "1000000001"}) {
        SCOPED_TRACE(value);
        const Result r =
            run_program({.args = {"A.rip", "/png", "/limit", value}, .dir = dir.path()});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "klarven: option '/limit' takes a number of seconds from 1 to "
                         "1000000000, or of commands with a c (/limit 5000c), not '" +
                             std::string(value) + "'; ignored\n");
        EXPECT_EQ(r.out, "wrote A.png\n");
    }
    // A word that is no number is not taken as the value: it is what it is, here a name.
    for (const char* value : {"ten", "5cc", "c"}) {
        SCOPED_TRACE(value);
        const Result r =
            run_program({.args = {"A.rip", "/png", "/limit", value}, .dir = dir.path()});
        EXPECT_EQ(r.code, 98);
        EXPECT_EQ(r.err, "klarven: option '/limit' needs a number; ignored\nklarven: no file "
                         "matches '" +
                             std::string(value) + "'\n");
        EXPECT_EQ(r.out, "wrote A.png\n");
    }
}

// A 120 MB file of full-screen bars in two colours by turns (every frame of its GIF changes the
// whole screen), which takes far longer than a second to draw or list, at /limit 1: it stops
// once a second has passed, never before, and soon after (the check comes between commands; the
// bound leaves room for a machine busy with other work).
TEST(Limit, StopsAfterTheSecondsAskedForInEveryMode)
{
    TempFolder dir;
    const std::string lines = "|S010E|B0000HR9P|S0109|B0000HR9P\r\n";
    std::string screen;
    screen.reserve(120u << 20);
    while (screen.size() + lines.size() <= (120u << 20)) {
        screen += lines;
    }
    write_file(dir / "BIG.RIP", screen);
    screen = std::string();
    const std::vector<std::string> modes[] = {{"/png"}, {"/gif"}, {"/o"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode[0]);
        std::vector<std::string> args = {"BIG.RIP", "/limit", "1"};
        args.insert(args.end(), mode.begin(), mode.end());
        const auto start = std::chrono::steady_clock::now();
        const Result r = run_program({.args = args,
                                      .dir = dir.path(),
                                      .stdout_path = mode[0] == "/o" ? "/dev/null" : "",
                                      .timeout_ms = 30000});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, 98);
        EXPECT_EQ(r.err, "klarven: 'BIG.RIP' stopped at the limit of 1 second\n");
        EXPECT_GE(seconds, 1.0);
        EXPECT_LT(seconds, 4.0);
    }
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(read_png_file(dir / "BIG.png", picture, error)) << error;
    EXPECT_GT(lit_gif_pixels(dir / "BIG.gif"), 0u);
}

}   // namespace
}   // namespace klarven::test
