// Throughput of the command reader over the whole corpus: every file is loaded into memory
// once, then each iteration splits all of them into commands. The second benchmark reads a
// large file as the program does, through the input's window, from the page cache.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <vector>

#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "tests/support/corpus.h"

namespace {

void BM_GetCommandCorpus(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> files = klarven::support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(klarven::support::no_corpus_line().c_str());
        return;
    }
    size_t bytes = 0;
    for (const auto& f : files) {
        bytes += f.size();
    }
    // Copy every file into its own stream once, so the loop measures only the reader.
    std::vector<klarven::InputStream> streams(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        streams[i].open_memory(files[i].data(), files[i].size());
    }
    int64_t commands = 0;
    for (auto _ : state) {
        for (klarven::InputStream& s : streams) {
            s.rewind();
            std::swap(klarven::ripfile, s);
            while (!klarven::ripfile.at_end()) {
                commands += klarven::get_command() != 0;
                benchmark::DoNotOptimize(klarven::cmd.command[0]);
            }
            std::swap(klarven::ripfile, s);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["commands/file-set"] =
        benchmark::Counter(static_cast<double>(commands) / static_cast<double>(state.iterations()));
    klarven::ripfile.close();
}
BENCHMARK(BM_GetCommandCorpus)->Unit(benchmark::kMillisecond);

// The corpus written 40 times over into one file of some 20 MB, opened and split per iteration.
void BM_GetCommandLargeFile(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> files = klarven::support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(klarven::support::no_corpus_line().c_str());
        return;
    }
    char path[] = "/tmp/klarven-reader-bench-XXXXXX";
    const int fd = mkstemp(path);
    size_t bytes = 0;
    for (int copy = 0; copy < 40; ++copy) {
        for (const auto& f : files) {
            bytes += static_cast<size_t>(::write(fd, f.data(), f.size()));
        }
    }
    ::close(fd);
    for (auto _ : state) {
        klarven::ripfile.open(path);
        while (!klarven::ripfile.at_end()) {
            benchmark::DoNotOptimize(klarven::get_command());
        }
    }
    klarven::ripfile.close();
    ::unlink(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_GetCommandLargeFile)->Unit(benchmark::kMillisecond);

}   // namespace
