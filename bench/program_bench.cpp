// The whole program, the way a user runs it: the built klarven started as a process of its
// own on a copy of the corpus, timed from its start to its end (wall time). PNG pictures are
// written to files, listings go through the real console into a file, and the window is opened
// on the display in DISPLAY (tools/bench starts a virtual one), timed until the picture is
// finished and the program waits for a key.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/archives.h"
#include "tests/support/corpus.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A copy of the corpus's screen files in a folder of its own, for the whole run.
struct Scratch {
    fs::path dir;
    size_t files = 0, bytes = 0;
    std::string largest;   // the name of the largest file
    Scratch()
    {
        const fs::path corpus = klarven::support::corpus_dir();
        if (corpus.empty()) {
            return;
        }
        char pattern[] = "/tmp/klarven-bench-XXXXXX";
        dir = mkdtemp(pattern);
        size_t most = 0;
        for (const fs::path& p : klarven::support::files_in(corpus, ".rip")) {
            fs::copy_file(p, dir / p.filename());
            const size_t size = fs::file_size(p);
            ++files;
            bytes += size;
            if (size > most) {
                most = size;
                largest = p.filename().string();
            }
        }
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void remove_outputs() const
    {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".png" || ext == ".gif" || ext == ".txt") {
                fs::remove(entry.path());
            }
        }
    }
};

const Scratch& scratch()
{
    static const Scratch s;
    return s;
}

// Starts klarven (or `program`) with `args` in the scratch folder, standard input empty,
// standard output into `out` (or discarded).
pid_t start(const std::vector<std::string>& args, const std::string& out = "/dev/null",
            const char* program = KLARVEN_BINARY)
{
    // posix_spawn, so that the benchmark's own size (what earlier benchmarks left in it) does
    // not add the cost of copying it to every run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, scratch().dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Runs klarven to its end: its wall time in seconds, or a negative value when it failed.
double run(const std::vector<std::string>& args, const std::string& out = "/dev/null",
           const char* program = KLARVEN_BINARY)
{
    const auto t0 = Clock::now();
    const pid_t pid = start(args, out, program);
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Times one run of klarven with `args` an iteration, standard output into `out`, each after
// `before` (untimed); false, with the benchmark failed, when a run failed.
bool time_runs(benchmark::State& state, const std::vector<std::string>& args,
               const std::string& out = "/dev/null", const std::function<void()>& before = {})
{
    for (auto _ : state) {
        if (before) {
            before();
        }
        const double seconds = run(args, out);
        if (seconds < 0) {
            state.SkipWithError("klarven failed");
            return false;
        }
        state.SetIterationTime(seconds);
    }
    return true;
}

bool ready(benchmark::State& state)
{
    if (scratch().files == 0) {
        state.SkipWithError(klarven::support::no_corpus_line().c_str());
        return false;
    }
    return true;
}

// What reports a process's peak memory.
constexpr const char* kTime = "/usr/bin/time";

// The peak memory in KB that time wrote into `report`: its last word (before it, time says so
// when the exit code was not 0); 0 without one.
double reported_peak_kb(const std::string& report)
{
    std::ifstream in(report);
    std::string word, last;
    while (in >> word) {
        last = word;
    }
    return std::atof(last.c_str());
}

// The largest memory any process of one more run of klarven with `args` held, in MB, as
// /usr/bin/time reports it (0 without it). A process started from this one would count this
// one's memory too until it runs klarven, and this one has grown with every benchmark before;
// time is small when it starts klarven.
double peak_mb(const std::vector<std::string>& args)
{
    if (access(kTime, X_OK) != 0) {
        return 0;
    }
    const std::string report = (scratch().dir / "peak.txt").string();
    std::vector<std::string> timed{"-f", "%M", "-o", report, KLARVEN_BINARY};
    timed.insert(timed.end(), args.begin(), args.end());
    if (run(timed, "/dev/null", kTime) < 0) {
        return 0;
    }
    const double kb = reported_peak_kb(report);
    fs::remove(report);
    return kb / 1024.0;
}

// The bytes of the files with `extension` in the scratch folder.
double output_bytes(const char* extension)
{
    uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(scratch().dir)) {
        if (entry.path().extension() == extension) {
            total += entry.file_size();
        }
    }
    return double(total);
}

// `klarven '*.RIP' OPTIONS` over the corpus: files/s, and the peak memory of one more run.
void corpus_run(benchmark::State& state, const std::vector<std::string>& options)
{
    if (!ready(state)) {
        return;
    }
    std::vector<std::string> args{"*.RIP"};
    args.insert(args.end(), options.begin(), options.end());
    if (!time_runs(state, args, "/dev/null", [] { scratch().remove_outputs(); })) {
        return;
    }
    state.counters["files/s"] = benchmark::Counter(double(scratch().files * state.iterations()),
                                                   benchmark::Counter::kIsRate);
    for (const char* extension : {".png", ".gif"}) {
        if (const double bytes = output_bytes(extension); bytes > 0) {
            state.counters[std::string(extension + 1) + "_KB_per_file"] =
                bytes / 1024.0 / double(scratch().files);
        }
    }
    scratch().remove_outputs();
    state.counters["peak_MB"] = peak_mb(args);
}

// `klarven '*.RIP' /png` over the corpus; the argument is /j's value, 0 for the default.
void BM_ProgramPngCorpus(benchmark::State& state)
{
    std::vector<std::string> options{"/png"};
    if (state.range(0) > 0) {
        options.insert(options.end(), {"/j", std::to_string(state.range(0))});
    }
    corpus_run(state, options);
}
BENCHMARK(BM_ProgramPngCorpus)
    ->Arg(0)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The corpus's drawing as GIFs at the default line speed, a worker per core and one worker;
// GIFs at 4:3 and PNGs at larger scales and at 4:3, one worker.
void BM_ProgramExportCorpus(benchmark::State& state, std::vector<std::string> options)
{
    corpus_run(state, options);
}
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, gif, std::vector<std::string>{"/gif"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, gif_j1, std::vector<std::string>{"/gif", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, gif_aspect_j1,
                  std::vector<std::string>{"/gif", "/aspect", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, png_scale2_j1,
                  std::vector<std::string>{"/png", "/scale", "2", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, png_scale4_j1,
                  std::vector<std::string>{"/png", "/scale", "4", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, png_aspect_j1,
                  std::vector<std::string>{"/png", "/aspect", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The corpus described as JSON lines (into /dev/null), a worker per core and one worker.
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, json, std::vector<std::string>{"/json"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProgramExportCorpus, json_j1, std::vector<std::string>{"/json", "/j", "1"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One process per file, as `find -exec` calls a converter: a small file.
void BM_ProgramPngOneSmallFile(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    time_runs(state, {"CITY.RIP", "/png"});
}
BENCHMARK(BM_ProgramPngOneSmallFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same file's picture to standard output, as a web server asks for it (`/out -`).
void BM_ProgramPngToStdout(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const std::string out = (scratch().dir / "picture.out").string();
    if (time_runs(state, {"CITY.RIP", "/png", "/out", "-"}, out)) {
        fs::remove(out);
    }
}
BENCHMARK(BM_ProgramPngToStdout)->UseManualTime()->Unit(benchmark::kMillisecond);

// `klarven 'big/G?.RIP' /gif /j N` on N generated files of 100 MB each (hard links of one):
// lines in changing places and colours, so that every frame of the GIF has something new and
// the GIF reaches its limit of frames after about 7 MB of input; what follows is drawn but not
// recorded. The figures that matter are the peak memory of the largest process, which must not
// grow with the input (it did: 2.9 GB for one such file), and the wall time. The run ends with
// 98, as a GIF that reached its limit does.
void BM_ProgramGifOfALargeFile(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    constexpr size_t kSize = 100u << 20;
    const int files = int(state.range(0));
    const fs::path dir = scratch().dir / "big";
    if (!fs::exists(dir / "G1.RIP")) {
        fs::create_directories(dir);
        static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const auto mega2 = [](int v) { return std::string{digits[v / 36], digits[v % 36]}; };
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i) {
            const int x = i * 37 % 600, y = i * 53 % 300;
            block += "!|c" + mega2(i % 16) + "|L" + mega2(x) + mega2(y) + mega2(x + 39) +
                     mega2(y + 41) + "\r\n";
        }
        std::ofstream out(dir / "G1.RIP", std::ios::binary);
        for (size_t written = 0; written < kSize; written += block.size()) {
            out.write(block.data(), std::streamsize(std::min(block.size(), kSize - written)));
        }
    }
    for (int i = 2; i <= files; ++i) {
        const fs::path link = dir / ("G" + std::to_string(i) + ".RIP");
        if (!fs::exists(link)) {
            fs::create_hard_link(dir / "G1.RIP", link);
        }
    }
    // Run under /usr/bin/time, when there is one, for the peak memory (see peak_mb()).
    const std::string report = (scratch().dir / "peak.txt").string();
    const bool timed = access(kTime, X_OK) == 0;
    std::vector<std::string> args{"big/G?.RIP", "/gif", "/j", std::to_string(files)};
    if (timed) {
        args.insert(args.begin(), {"-f", "%M", "-o", report, KLARVEN_BINARY});
    }
    double peak_kb = 0;
    for (auto _ : state) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".gif") {
                fs::remove(entry.path());
            }
        }
        const auto t0 = Clock::now();
        const pid_t pid = start(args, "/dev/null", timed ? kTime : KLARVEN_BINARY);
        int status = 0;
        waitpid(pid, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 98)) {
            state.SkipWithError("klarven failed");
            return;
        }
        peak_kb = std::max(peak_kb, reported_peak_kb(report));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    state.SetBytesProcessed(int64_t(kSize) * files * int64_t(state.iterations()));
    state.counters["peak_MB"] = peak_kb / 1024.0;
}
BENCHMARK(BM_ProgramGifOfALargeFile)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// `klarven '*.RIP' /o > file` and `/of`: the listing through the real console into a file.
void BM_ProgramListingToFile(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const char* option = state.range(0) == 0 ? "/o" : "/of";
    const std::string out = (scratch().dir / "listing.out").string();
    if (!time_runs(state, {"*.RIP", option}, out)) {
        return;
    }
    state.SetLabel(option);
    state.SetBytesProcessed(int64_t(scratch().bytes * state.iterations()));
}
BENCHMARK(BM_ProgramListingToFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The archives of the gallery's tree.
constexpr int kPacks = 20;

// A tree of archives made once in the scratch folder: packs/00/pack.zip to packs/19/pack.zip, each
// holding every screen file of the corpus in a folder of its own, as art packs come.
const std::string& pack_tree()
{
    static const std::string pattern = [] {
        std::vector<klarven::support::ZipMember> members;
        for (const fs::path& p :
             klarven::support::files_in(klarven::support::corpus_dir(), ".rip")) {
            std::ifstream in(p, std::ios::binary);
            members.push_back({.name = "art/" + p.filename().string(),
                               .data = std::string(std::istreambuf_iterator<char>(in), {})});
        }
        const std::string zip = klarven::support::zip_file(members);
        for (int i = 0; i < kPacks; ++i) {
            const fs::path folder = scratch().dir / "packs" / (i < 10 ? "0" : "") +=
                std::to_string(i);
            fs::create_directories(folder);
            std::ofstream(folder / "pack.zip", std::ios::binary) << zip;
        }
        return std::string("packs/**/*.zip");
    }();
    return pattern;
}

// `klarven 'packs/**/*.zip' /png /gif /html /out site` on all cores over the tree of archives:
// every member drawn, its PNG, GIF, thumbnail and page written, an index for every folder.
// With `update`, the same command with /update over a gallery already made and an unchanged
// tree, which writes nothing.
void BM_ProgramGallery(benchmark::State& state, bool update)
{
    if (!ready(state)) {
        return;
    }
    const std::vector<std::string> args{pack_tree(), "/png", "/gif", "/html", "/out", "site", "/q"};
    std::vector<std::string> again = args;
    again.push_back("/update");
    const fs::path site = scratch().dir / "site";
    fs::remove_all(site);
    if (update && run(args) < 0) {
        state.SkipWithError("klarven failed");
        return;
    }
    const auto fresh_site = [&] {
        if (!update) {
            fs::remove_all(site);
        }
    };
    if (!time_runs(state, update ? again : args, "/dev/null", fresh_site)) {
        return;
    }
    state.counters["files/s"] = benchmark::Counter(
        double(kPacks * scratch().files * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak_mb(update ? again : args);
    uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(site)) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    state.counters["site_MB"] = double(bytes) / (1 << 20);
    fs::remove_all(site);
}
BENCHMARK_CAPTURE(BM_ProgramGallery, made, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ProgramGallery, update_unchanged, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The program's time on the processor so far, in nanoseconds.
uint64_t cpu_ns(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    uint64_t ns = 0;
    in >> ns;
    return ns;
}

// The largest corpus file in a window, from the start of the program until its picture is
// finished: the moment the program last ran before sleeping 150 ms in its wait for a key.
void BM_ProgramWindowLaunch(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: tools/bench runs this under a virtual one (Xvfb)");
        return;
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const pid_t pid = start({scratch().largest});
        uint64_t last = 0;
        auto ran = t0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            const uint64_t now_ns = cpu_ns(pid);
            const auto now = Clock::now();
            if (now_ns != last) {
                last = now_ns;
                ran = now;
            } else if (now - ran > std::chrono::milliseconds(150)) {
                break;
            }
            if (now - t0 > std::chrono::seconds(10) || waitpid(pid, nullptr, WNOHANG) == pid) {
                state.SkipWithError("the window did not open and wait");
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return;
            }
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        state.SetIterationTime(std::chrono::duration<double>(ran - t0).count());
    }
    state.SetLabel(scratch().largest);
}
BENCHMARK(BM_ProgramWindowLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}   // namespace
