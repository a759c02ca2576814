// A /png batch through the built program: every file converted from the program's start state
// by workers that convert one file after another, messages and exit code as a run without
// workers would give them.
#include "tests/cli/run_program.h"
#include "tests/support/corpus.h"

#include <sys/stat.h>

#include <set>
#include <thread>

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
                  "klarven: f06.rip uses the 1.54 edition's buttons: add /x to draw it as its "
                  "artist saw it\nklarven: cannot write 'f15.png': it is not a regular file\n"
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

// A drawing whose GIF takes long to make: lines in changing places and colours, a new frame
// every few commands.
std::string slow_gif_screen()
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto mega2 = [](int v) { return std::string{digits[v / 36], digits[v % 36]}; };
    std::string screen;
    for (int i = 0; i < 20000; ++i) {
        const int x = i * 37 % 600, y = i * 53 % 300;
        screen += "|c" + mega2(i % 16) + "|L" + mega2(x) + mega2(y) + mega2(x + 39) +
                  mega2(y + 41) + "\r\n";
    }
    return screen;
}

// The processes that `pid` started and that still run.
std::vector<pid_t> children_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; in >> child;) {
        children.push_back(child);
    }
    return children;
}

// Whether process `pid` has ended (a zombie has).
bool ended(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_field, name, state;
    return !(in >> pid_field >> name >> state) || state == "Z";
}

// The temporary files being written in `dir`.
int temporaries_in(const fs::path& dir)
{
    int n = 0;
    for (const std::string& name : names_in(dir)) {
        n += name.rfind(".klarven-", 0) == 0 ? 1 : 0;
    }
    return n;
}

// Polls `done` every 10 ms for at most `ms`; whether it came true.
bool within(int ms, const std::function<bool()>& done)
{
    for (int waited = 0; waited < ms && !done(); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A worker killed in the middle of a file (as the kernel's out-of-memory killer would) is
// reported, and the parent removes the temporary file it was writing.
TEST(Batch, AWorkerKilledDuringAFileLeavesNothingBehind)
{
    TempFolder dir;
    write_file(dir / "A.rip", small_screen('A'));
    write_file(dir / "S.rip", slow_gif_screen());
    bool killed = false;
    const Result r =
        run_program({.args = {"?.rip", "/gif", "/j", "1"},
                     .dir = dir.path(),
                     .timeout_ms = 60000,
                     .while_running = [&](pid_t pid, int) {
                         // The worker is writing S.gif (the larger file goes first);
                         // A.rip then goes to a new worker.
                         killed = within(20000, [&] { return temporaries_in(dir.path()) == 1; });
                         for (pid_t worker : children_of(pid)) {
                             kill(worker, SIGKILL);
                         }
                     }});
    ASSERT_TRUE(killed);
    EXPECT_EQ(r.code, 98);
    EXPECT_EQ(r.out, "wrote A.gif\n");
    EXPECT_EQ(r.err, "klarven: converting 'S.rip' ended by signal 9\n"
                     "klarven: 1 picture written, 1 skipped\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"A.gif", "A.rip", "S.rip"}));
}

// Workers end with their parent, however it ends: they write nothing more and leave no
// temporary file.
TEST(Batch, WorkersEndWithTheirParent)
{
    TempFolder dir;
    write_file(dir / "S1.rip", slow_gif_screen());
    write_file(dir / "S2.rip", slow_gif_screen());
    for (int sig : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        std::vector<pid_t> workers;
        const Result r =
            run_program({.args = {"S?.rip", "/gif", "/j", "2"},
                         .dir = dir.path(),
                         .timeout_ms = 60000,
                         .while_running = [&](pid_t pid, int) {
                             within(20000, [&] { return temporaries_in(dir.path()) == 2; });
                             workers = children_of(pid);
                             kill(pid, sig);
                         }});
        EXPECT_EQ(r.signal, sig);
        EXPECT_EQ(workers.size(), 2u);
        EXPECT_TRUE(
            within(10000, [&] { return std::all_of(workers.begin(), workers.end(), ended); }));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"S1.rip", "S2.rip"}));
    }
}

// A worker that cannot be started (here for want of file descriptors) is reported once; the
// batch goes on with the workers it has, and without any the parent converts the files itself
// and the run ends with 98.
TEST(Batch, AWorkerThatCannotStartIsReportedOnce)
{
    TempFolder dir;
    for (int i = 0; i < 12; ++i) {
        write_file(dir / ("f" + std::to_string(10 + i) + ".rip"), small_screen('E'));
    }
    for (const auto& [open_files, code] : {std::pair{rlim_t(20), 0}, {rlim_t(6), 98}}) {
        SCOPED_TRACE(open_files);
        const Result r = run_program({.args = {"f*.rip", "/png", "/j", "8"},
                                      .dir = dir.path(),
                                      .open_files_limit = open_files});
        EXPECT_EQ(r.code, code);
        EXPECT_EQ(r.err, "klarven: cannot start a worker: Too many open files\n"
                         "klarven: 12 pictures written, 0 skipped\n");
        EXPECT_EQ(count_in(r.out, "wrote "), 12) << r.out;
        EXPECT_EQ(names_in(dir.path()).size(), 24u);
    }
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
