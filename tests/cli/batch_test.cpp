// A /png batch through the built program: every file converted from the program's start state
// by workers that convert one file after another, messages and exit code as a run without
// workers would give them.
#include "tests/cli/run_program.h"
#include "tests/support/corpus.h"

#include <sys/stat.h>

namespace klarven::test {
namespace {

// Pairs of files where the second draws with what the first leaves behind, were it carried
// over: a button in the button style set before it, and a paste of the clipboard a bar was
// copied into.
struct CarriedOver {
    const char* first;
    const char* second;
};
const CarriedOver kCarriedOver[] = {
    {"!|1B00000200MO030F0003010900000F07000000\r\n", "!|1U0A0A2020000<>Hi<>\r\n"},
    {"!|S010E|B00000A0A|1C00000A0A0\r\n", "!|1P1010000\r\n"},
};

TEST(Batch, FilesAreConvertedApartAndReportedInOrder)
{
    TempFolder dir, alone;
    const char colours[] = "123456789ABC";
    for (int i = 0; i < 12; ++i) {
        write_file(dir / ("f" + std::to_string(10 + i) + ".rip"), small_screen(colours[i]));
    }
    // f05 before f06, f07 before f08; each second file also in a run of its own.
    std::string expected_out;
    std::vector<std::pair<std::string, std::string>> second_alone;
    for (size_t k = 0; k < std::size(kCarriedOver); ++k) {
        const std::string first = "f0" + std::to_string(5 + 2 * k);
        const std::string second = "f0" + std::to_string(6 + 2 * k);
        write_file(dir / (first + ".rip"), kCarriedOver[k].first);
        write_file(dir / (second + ".rip"), kCarriedOver[k].second);
        write_file(alone / (second + ".rip"), kCarriedOver[k].second);
        ASSERT_EQ(run_program({.args = {second + ".rip", "/png"}, .dir = alone.path()}).code, 0);
        second_alone.emplace_back(second + ".png", read_file(alone / (second + ".png")));
        expected_out += "wrote " + first + ".png\nwrote " + second + ".png\n";
    }
    fs::create_directory(dir / "f15.png");   // a folder where a picture should go
    for (int i = 0; i < 12; ++i) {
        expected_out += i == 5 ? "" : "wrote f" + std::to_string(10 + i) + ".png\n";
    }

    Result first;
    for (const char* jobs : {"1", "3", "16"}) {
        const Result r = run_program({.args = {"f*.rip", "/png", "/j", jobs}, .dir = dir.path()});
        EXPECT_EQ(r.code, 98) << jobs;
        EXPECT_EQ(r.out, expected_out) << jobs;
        // The hint comes once, in the order of the files, whichever worker drew the button.
        EXPECT_EQ(r.err,
                  "klarven: f06.rip uses the 1.54 edition's buttons: add /x to draw them as its "
                  "artist saw them\nklarven: cannot write 'f15.png': it is not a regular file\n"
                  "klarven: 15 pictures written, 1 skipped\n")
            << jobs;
        for (const auto& [png, picture] : second_alone) {
            EXPECT_EQ(read_file(dir / png), picture) << png << " with /j " << jobs;
        }
        if (first.out.empty()) {
            first = r;
        }
    }
    // And the default is a worker per processor, with the same result.
    const Result r = run_program({.args = {"f*.rip", "/png"}, .dir = dir.path()});
    EXPECT_EQ(r.code, first.code);
    EXPECT_EQ(r.out, first.out);
    EXPECT_EQ(r.err, first.err);
}

// A picture one worker wrote is known to the others: with two workers, the slow X.ans goes to
// the second, and X.RIP, which would give the same picture, mostly to the first once X.ans is
// done; it is refused as written earlier in the run, whichever worker takes it.
TEST(Batch, APictureOneWorkerWroteIsKnownToTheOthers)
{
    TempFolder dir;
    std::string slow;
    for (int i = 0; i < 20000; ++i) {
        slow += "|S010E|B0000HGHG\r\n";
    }
    write_file(dir / "A.rip", small_screen('A'));
    write_file(dir / "X.ans", slow);
    write_file(dir / "X.RIP", small_screen('C'));
    const Result r =
        run_program({.args = {"A.rip", "X.ans", "X.RIP", "/png", "/j", "2"}, .dir = dir.path()});
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.out, "wrote A.png\nwrote X.png\n");
    EXPECT_EQ(r.err,
              "klarven: cannot write 'X.png' for 'X.RIP': it was written for 'X.ans' earlier in "
              "this run\nklarven: 2 pictures written, 1 skipped\n");
    TempFolder alone;
    write_file(alone / "X.ans", slow);
    ASSERT_EQ(run_program({.args = {"X.ans", "/png"}, .dir = alone.path()}).code, 0);
    EXPECT_EQ(read_file(dir / "X.png"), read_file(alone / "X.png"));
}

// The time of the last change of `path`, in nanoseconds.
int64_t changed_ns(const fs::path& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The largest files are handed out first, and their lines still come out in the order of the
// matches: one worker writes the large file's picture first, then the middle one's, then the
// small one's.
TEST(Batch, TheLargestFilesAreConvertedFirst)
{
    TempFolder dir;
    std::string bars;
    for (int i = 0; i < 4000; ++i) {
        bars += "|S010E|B0000HGHG\r\n";
    }
    write_file(dir / "a.rip", small_screen());
    write_file(dir / "b.rip", bars + bars + bars);
    write_file(dir / "c.rip", bars);
    const Result r = run_program({.args = {"?.rip", "/png", "/j", "1"}, .dir = dir.path()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote a.png\nwrote b.png\nwrote c.png\n");
    EXPECT_LT(changed_ns(dir / "b.png"), changed_ns(dir / "c.png"));
    EXPECT_LE(changed_ns(dir / "c.png"), changed_ns(dir / "a.png"));
}

// Every corpus file, by both profiles, gives the same picture from a batch as from a process
// of its own, whichever files a worker converted before it. A batch hands out the largest
// files first, so one worker takes them in order of size: it takes all of them, then every
// other one, then the rest (each file after other files each time), and three workers share
// them.
TEST(Batch, CorpusPicturesAreThoseOfAProcessPerFile)
{
    const std::vector<fs::path> corpus = support::corpus_files();
    if (corpus.empty()) {
        GTEST_SKIP() << support::no_corpus_line();
    }
    TempFolder dir;
    std::vector<std::string> names, odd, even;
    for (const fs::path& file : corpus) {
        (names.size() % 2 == 0 ? even : odd).push_back(file.filename().string());
        names.push_back(file.filename().string());
        fs::copy_file(file, dir / names.back());
    }
    const struct {
        const char* label;
        const std::vector<std::string>& order;
        const char* jobs;
    } batches[] = {{"all", names, "1"},
                   {"every other one", even, "1"},
                   {"the rest", odd, "1"},
                   {"three workers", names, "3"}};
    for (const std::vector<std::string>& profile :
         {std::vector<std::string>{}, std::vector<std::string>{"/x"}}) {
        SCOPED_TRACE(profile.empty() ? "default profile" : "/x");
        const fs::path alone = dir / "alone";
        for (const std::string& name : names) {
            std::vector<std::string> args{name, "/png", "/out", alone.string()};
            args.insert(args.end(), profile.begin(), profile.end());
            ASSERT_EQ(run_program({.args = args, .dir = dir.path()}).code, 0) << name;
        }
        for (const auto& batch : batches) {
            SCOPED_TRACE(batch.label);
            const fs::path out = dir / "batch";
            fs::remove_all(out);
            std::vector<std::string> args = batch.order;
            args.insert(args.end(), {"/png", "/j", batch.jobs, "/out", out.string()});
            args.insert(args.end(), profile.begin(), profile.end());
            ASSERT_EQ(run_program({.args = args, .dir = dir.path(), .timeout_ms = 60000}).code, 0);
            for (const std::string& name : batch.order) {
                const std::string png = fs::path(name).stem().string() + ".png";
                const std::string expected = read_file(alone / png);
                ASSERT_FALSE(expected.empty()) << png;
                EXPECT_EQ(read_file(out / png), expected) << png;
            }
        }
        fs::remove_all(alone);
    }
}

}   // namespace
}   // namespace klarven::test
