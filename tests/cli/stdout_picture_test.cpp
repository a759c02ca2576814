// "/out -": the picture of the one file goes to standard output and nothing else does, the
// same picture /png or /gif writes into a file; a run that cannot give exactly one picture to a
// pipe or a file is refused before anything is drawn.
#include <pty.h>

#include "tests/cli/run_program.h"
#include "tests/picture_decode.h"
#include "tests/png_read.h"

namespace klarven::test {
namespace {

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(StdoutPicture, IsThePictureTheFileWouldHold)
{
    // Screens whose text, ANSI sequences, @-codes and cursor moves must reach the picture
    // only, never standard output.
    const std::string screens[] = {
        small_screen('E'),
        "Plain text\r\n\x1b[1;33mbold\x1b[0m @X0Fcode\r\n|c0F|L00001010\r\n",
        "!|g0C0D",
    };
    for (const std::string& screen : screens) {
        SCOPED_TRACE(screen);
        TempFolder dir;
        write_file(dir / "ART.RIP", screen);
        const Result png =
            run_program({.args = {"ART.RIP", "/png", "/out", "-"}, .dir = dir.path()});
        EXPECT_EQ(png.code, 0) << png.err;
        EXPECT_EQ(png.err, "");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ART.RIP"});
        PngPicture piped, filed;
        std::string error;
        ASSERT_TRUE(decode_png(bytes_of(png.out), piped, error)) << error;
        ASSERT_EQ(run_program({.args = {"ART.RIP", "/png"}, .dir = dir.path()}).code, 0);
        ASSERT_TRUE(read_png_file(dir / "ART.png", filed, error)) << error;
        EXPECT_TRUE(piped.indexes == filed.indexes);
        ASSERT_EQ(piped.palette.size(), filed.palette.size());
        for (size_t i = 0; i < piped.palette.size(); ++i) {
            EXPECT_EQ(std::memcmp(&piped.palette[i], &filed.palette[i], sizeof(Rgb)), 0) << i;
        }

        const Result gif =
            run_program({.args = {"ART.RIP", "/gif", "/out", "-"}, .dir = dir.path()});
        EXPECT_EQ(gif.code, 0) << gif.err;
        EXPECT_TRUE(decode_gif(bytes_of(gif.out)).ok);
        ASSERT_EQ(run_program({.args = {"ART.RIP", "/gif"}, .dir = dir.path()}).code, 0);
        EXPECT_TRUE(gif.out == read_file(dir / "ART.gif"));
    }

    // From a pipe to a pipe, as a web server would run it.
    TempFolder dir;
    const Result r = run_program(
        {.args = {"-", "/png", "/out", "-"}, .dir = dir.path(), .input = small_screen('C')});
    EXPECT_EQ(r.code, 0) << r.err;
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(decode_png(bytes_of(r.out), picture, error)) << error;
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(StdoutPicture, RefusedUnlessOnePictureGoesToAPipeOrAFile)
{
    int leader = -1, follower = -1;
    ASSERT_EQ(openpty(&leader, &follower, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ttyname(follower);
    struct Case {
        std::vector<std::string> args;
        std::string stdout_path;
        const char* message;
    } cases[] = {
        {{"*.rip", "/png", "/out", "-"},
         "",
         "/out - writes the picture of one file to standard output, and '*.rip' gives 2 files"},
        {{"A.rip", "B.rip", "/gif", "/out", "-"},
         "",
         "/out - writes the picture of one file to standard output, and the names give 2 files"},
        {{"A.rip", "/png", "/gif", "/out", "-"},
         "",
         "/out - writes one picture to standard output: /png or /gif, not both"},
        {{"A.rip", "/png", "/out", "-"},
         terminal,
         "not writing a picture to a terminal: /out - is for a pipe or a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempFolder dir;
        write_file(dir / "A.rip", small_screen('E'));
        write_file(dir / "B.rip", small_screen('C'));
        const Result r =
            run_program({.args = c.args, .dir = dir.path(), .stdout_path = c.stdout_path});
        EXPECT_EQ(r.code, 98);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("klarven: ") + c.message + "\n");
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.rip", "B.rip"}));
    }
    close(leader);
    close(follower);
}

}   // namespace
}   // namespace klarven::test
