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

// Under any limit of address space the program either runs or ends with "out of memory" and 97,
// whatever it was making when memory ran out: its static objects, the memory it keeps for the
// way out, the picture, the GIF, the JSON line. Never an uncaught exception's abort. Below the
// lowest limits the system's loader cannot start it at all (127); the sweep goes from there, in
// small steps where the program's own start is, to the first limit it runs under.
TEST(Memory, RunningOutOfAddressSpaceEndsWith97)
{
    if (sanitized()) {
        GTEST_SKIP() << "the sanitizer reserves far more address space than the program uses";
    }
    TempFolder dir;
    write_file(dir / "s.rip", small_screen());
    const std::vector<std::string> modes[] = {{"/png", "/force"}, {"/gif", "/force"}, {"/json"}};
    for (const std::vector<std::string>& mode : modes) {
        std::vector<std::string> args{"s.rip"};
        args.insert(args.end(), mode.begin(), mode.end());
        const auto run_at = [&](rlim_t kb) {
            return run_program({.args = args, .dir = dir.path(), .address_space_limit = kb << 10});
        };
        // The lowest limit (in KB) at which `ok` holds, `ok` false at `low` and true at `high`.
        const auto lowest = [&](rlim_t low, rlim_t high, auto ok) {
            while (high - low > 4) {
                const rlim_t mid = (low + high) / 2;
                (ok(run_at(mid)) ? high : low) = mid;
            }
            return high;
        };
        const rlim_t starts =
            lowest(1 << 10, 1 << 22, [](const Result& r) { return r.code != 127; });
        const rlim_t runs = lowest(starts, 1 << 22, [](const Result& r) { return r.code == 0; });
        int out_of_memory = 0;
        for (rlim_t kb = starts; kb <= runs; kb += kb < starts + 128 ? 4 : 64) {
            const Result r = run_at(kb);
            SCOPED_TRACE(args[1] + " under " + std::to_string(kb) + " KB");
            EXPECT_EQ(r.signal, 0) << r.err;
            if (r.code == 97) {
                EXPECT_TRUE(contains(r.err, "klarven: out of memory")) << r.err;
                ++out_of_memory;
            } else if (r.code != 127) {
                EXPECT_EQ(r.code, 0) << r.err;
            }
        }
        EXPECT_GT(out_of_memory, 0)
            << args[1] << ": starts under " << starts << " KB, runs under " << runs << " KB";
    }
}

}   // namespace
}   // namespace klarven::test
