// Throughput of the command reader over the whole corpus: every file is loaded into memory
// once, then each iteration splits all of them into commands. The second benchmark reads a
// large file as the program does, through the input's window, from the page cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"

namespace {

std::vector<std::vector<uint8_t>> load_corpus()
{
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(KLARVEN_CORPUS_DIR, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
            return static_cast<char>(std::toupper(c));
        });
        if (entry.is_regular_file() && ext == ".RIP") {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<std::vector<uint8_t>> files;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

void BM_GetCommandCorpus(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> files = load_corpus();
    if (files.empty()) {
        state.SkipWithError("no corpus files found");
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes));
    state.counters["commands/file-set"] = benchmark::Counter(
        static_cast<double>(commands) / static_cast<double>(state.iterations()));
    klarven::ripfile.close();
}
BENCHMARK(BM_GetCommandCorpus)->Unit(benchmark::kMillisecond);

// The corpus written 40 times over into one file of some 20 MB, opened and split per iteration.
void BM_GetCommandLargeFile(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> files = load_corpus();
    if (files.empty()) {
        state.SkipWithError("no corpus files found");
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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes));
}
BENCHMARK(BM_GetCommandLargeFile)->Unit(benchmark::kMillisecond);

} // namespace
