// A /png batch through the built program: every file converted by a worker of its own from the
// program's start state, messages and exit code as a run without workers would give them.
#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// A button style, and a button drawn with whatever style is set: after the style file in the
// same run, a run that carried state from file to file would draw it in that style.
const std::string kStyle  = "!|1B00000200MO030F0003010900000F07000000\r\n";
const std::string kButton = "!|1U0A0A2020000<>Hi<>\r\n";

TEST(Batch, FilesAreConvertedApartAndReportedInOrder)
{
    TempFolder dir;
    const char colours[] = "123456789ABC";
    for (int i = 0; i < 12; ++i) {
        write_file(dir / ("f" + std::to_string(10 + i) + ".rip"), small_screen(colours[i]));
    }
    write_file(dir / "f05.rip", kStyle);
    write_file(dir / "f06.rip", kButton);
    fs::create_directory(dir / "f15.png");   // a folder where a picture should go
    std::string expected_out;
    for (int i = 0; i < 12; ++i) {
        expected_out += i == 5 ? "" : "wrote f" + std::to_string(10 + i) + ".png\n";
    }
    expected_out = "wrote f05.png\nwrote f06.png\n" + expected_out;

    Result first;
    for (const char* jobs : {"1", "3", "16"}) {
        const Result r = run_program({.args = {"f*.rip", "/png", "/j", jobs}, .dir = dir.path()});
        EXPECT_EQ(r.code, 98) << jobs;
        EXPECT_EQ(r.out, expected_out) << jobs;
        EXPECT_EQ(r.err, "klarven: cannot write 'f15.png': it is not a regular file\n") << jobs;
        if (first.out.empty()) {
            first = r;
        }
    }
    // The button as drawn in a run of its own, with no style before it.
    const std::string batch = read_file(dir / "f06.png");
    TempFolder alone;
    write_file(alone / "f06.rip", kButton);
    ASSERT_EQ(run_program({.args = {"f06.rip", "/png"}, .dir = alone.path()}).code, 0);
    EXPECT_EQ(batch, read_file(alone / "f06.png"));
    // And the default is a worker per processor, with the same result.
    const Result r = run_program({.args = {"f*.rip", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, first.code);
    EXPECT_EQ(r.out, first.out);
    EXPECT_EQ(r.err, first.err);
}

} // namespace
} // namespace klarven::test
