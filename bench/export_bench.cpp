// Whole-corpus export as a user runs it: the program's own run over a scratch copy of the
// corpus, pictures written to files, with one worker (/j 1), so the figures are those of one
// core. GIF export at the default line speed, and PNG export at larger scales and at 4:3.
// Throughput in files per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/driver.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "tests/support/corpus.h"

namespace {

using namespace klarven;
namespace fs = std::filesystem;

// A copy of the corpus's screen files in a fresh folder, removed at the end.
class ScratchCorpus {
public:
    ScratchCorpus()
    {
        char pattern[] = "/tmp/klarven-export-bench-XXXXXX";
        dir_ = mkdtemp(pattern);
        for (const fs::path& path : klarven::support::corpus_files()) {
            fs::copy_file(path, dir_ / path.filename());
            ++files_;
        }
    }
    ~ScratchCorpus()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string pattern() const { return (dir_ / "*.RIP").string(); }
    int files() const { return files_; }
    // The bytes of the files written with `extension`.
    uintmax_t written(const char* extension) const
    {
        uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == extension) {
                total += entry.file_size();
            }
        }
        return total;
    }

private:
    fs::path dir_;
    int files_ = 0;
};

// Runs `klarven PATTERN options...` over the corpus copy for every iteration.
void run_export(benchmark::State& state, std::vector<std::string> options, const char* extension)
{
    const ScratchCorpus corpus;
    if (corpus.files() == 0) {
        state.SkipWithError(klarven::support::no_corpus_line().c_str());
        return;
    }
    std::vector<std::string> args{"klarven", corpus.pattern(), "/j", "1"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    console_init(ConsoleMode::Discard);
    keyboard_use_queue_only(true);
    for (auto _ : state) {
        reset_all_state();
        if (klarven_main(static_cast<int>(argv.size()), argv.data()) != 0) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * corpus.files());
    state.counters["bytes_per_file"] = static_cast<double>(corpus.written(extension)) / corpus.files();
}

void BM_CorpusGifExport(benchmark::State& state)
{
    run_export(state, {"/gif"}, ".gif");
}
BENCHMARK(BM_CorpusGifExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorpusGifExportAspect(benchmark::State& state)
{
    run_export(state, {"/gif", "/aspect"}, ".gif");
}
BENCHMARK(BM_CorpusGifExportAspect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorpusPngExportScaled(benchmark::State& state)
{
    const std::string scale = std::to_string(state.range(0));
    run_export(state, {"/png", "/scale", scale}, ".png");
}
BENCHMARK(BM_CorpusPngExportScaled)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorpusPngExportAspect(benchmark::State& state)
{
    run_export(state, {"/png", "/aspect"}, ".png");
}
BENCHMARK(BM_CorpusPngExportAspect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
