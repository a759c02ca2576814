// Memory through the built program: a file of any size is read through a bounded window.
#include "tests/cli/run_program.h"

namespace klarven::test {
namespace {

// The peak memory of a 32 MB file is that of a small one: the input is not held whole.
TEST(Memory, StaysFlatWhateverTheFileSize)
{
    TempFolder dir;
    write_file(dir / "small.rip", small_screen('E'));
    write_file(dir / "large.rip", small_screen('E'));
    fs::resize_file(dir / "large.rip", 32 << 20);   // NUL bytes after the picture
    const Result small = run_program({.args = {"small.rip", "/png"}, .dir = dir.path()});
    const Result large =
        run_program({.args = {"large.rip", "/png"}, .dir = dir.path(), .timeout_ms = 60000});
    ASSERT_EQ(small.code, 0) << small.err;
    ASSERT_EQ(large.code, 0) << large.err;
    EXPECT_EQ(read_file(dir / "large.png"), read_file(dir / "small.png"));
    EXPECT_LT(large.max_rss_kb - small.max_rss_kb, 16 * 1024)
        << small.max_rss_kb << " KB for the small file, " << large.max_rss_kb << " KB for 32 MB";
}

}   // namespace
}   // namespace klarven::test
