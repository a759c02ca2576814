// Whole-corpus runs: every corpus file drawn headless, and drawn then encoded as a PNG as "/png"
// does. Throughput in files per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "files/output_file.h"
#include "output/png_writer.h"
#include "tests/support/corpus.h"
#include "tests/support/screen_runs.h"

namespace {

using namespace klarven;
using Bytes = std::vector<uint8_t>;

size_t total_bytes(const std::vector<Bytes>& files)
{
    size_t total = 0;
    for (const Bytes& f : files) {
        total += f.size();
    }
    return total;
}

void BM_CorpusDraw(benchmark::State& state)
{
    const std::vector<Bytes> files = support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(support::no_corpus_line().c_str());
        return;
    }
    harness::reset_all_state();
    harness::quiet_console();
    for (auto _ : state) {
        for (const Bytes& f : files) {
            harness::draw_screen(f.data(), f.size(), "SCREEN.RIP", false);
            console_capture().clear();
        }
        benchmark::DoNotOptimize(framebuffer().pixels[0][0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_bytes(files)));
}
BENCHMARK(BM_CorpusDraw)->Unit(benchmark::kMillisecond);

// Pictures per second, and the PNG bytes of an average one, for `files` pictures an iteration.
void count_pictures(benchmark::State& state, size_t files, size_t png_bytes)
{
    const auto pictures = static_cast<double>(state.iterations() * files);
    state.SetItemsProcessed(static_cast<int64_t>(pictures));
    state.counters["png_bytes_per_file"] =
        pictures > 0 ? static_cast<double>(png_bytes) / pictures : 0;
}

void BM_CorpusPngExport(benchmark::State& state)
{
    const std::vector<Bytes> files = support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(support::no_corpus_line().c_str());
        return;
    }
    harness::reset_all_state();
    harness::quiet_console();
    std::vector<uint8_t> png;
    std::string error;
    size_t png_bytes = 0;
    for (auto _ : state) {
        for (const Bytes& f : files) {
            harness::draw_screen(f.data(), f.size(), "SCREEN.RIP", false);
            console_capture().clear();
            png.clear();
            if (!encode_png(png, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            png_bytes += png.size();
        }
    }
    count_pictures(state, files.size(), png_bytes);
}
BENCHMARK(BM_CorpusPngExport)->Unit(benchmark::kMillisecond);

// The whole of a /png run's work for the corpus: drawn, encoded and written to files, each
// iteration over the pictures of the one before. Arg 1 writes them as the program does
// (checked target, temporary file, rename); arg 0 writes them in place, for the difference.
void BM_CorpusPngFiles(benchmark::State& state)
{
    const bool safe = state.range(0) != 0;
    const std::vector<Bytes> files = support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(support::no_corpus_line().c_str());
        return;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "klarven-png-files-bench";
    std::filesystem::create_directories(folder);
    harness::reset_all_state();
    harness::quiet_console();
    std::vector<uint8_t> png;
    std::string error;
    for (auto _ : state) {
        output_reset();   // a new run: its own pictures may be written over
        for (size_t i = 0; i < files.size(); ++i) {
            harness::draw_screen(files[i].data(), files[i].size(), "SCREEN.RIP", false);
            console_capture().clear();
            encode_png(png, error);
            const std::string path = (folder / (std::to_string(i) + ".png")).string();
            if (safe) {
                if (!write_output(path, kPngOutput, png.data(), png.size(), error)) {
                    state.SkipWithError(error.c_str());
                    return;
                }
            } else {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                benchmark::DoNotOptimize(::write(fd, png.data(), png.size()));
                ::close(fd);
            }
        }
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_CorpusPngFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// PNG encoding alone, of the corpus's finished pictures: real frames, not a synthetic one.
void BM_EncodeCorpusFrames(benchmark::State& state)
{
    const std::vector<Bytes> files = support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(support::no_corpus_line().c_str());
        return;
    }
    harness::reset_all_state();
    harness::quiet_console();
    std::vector<Framebuffer> frames;
    for (const Bytes& f : files) {
        harness::reset_all_state();
        harness::draw_screen(f.data(), f.size(), "SCREEN.RIP", false);
        console_capture().clear();
        frames.push_back(framebuffer());
    }
    std::vector<uint8_t> png;
    std::string error;
    size_t png_bytes = 0;
    for (auto _ : state) {
        for (const Framebuffer& frame : frames) {
            framebuffer() = frame;
            if (!encode_png(png, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            png_bytes += png.size();
        }
    }
    count_pictures(state, frames.size(), png_bytes);
}
BENCHMARK(BM_EncodeCorpusFrames)->Unit(benchmark::kMillisecond);

}   // namespace
