// Whole-corpus runs: every corpus file drawn headless, and drawn then encoded as a PNG as "/png"
// does. Throughput in files per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "device/png_writer.h"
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
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
    state.counters["png_bytes_per_file"] =
        state.iterations() ? static_cast<double>(png_bytes) / (state.iterations() * files.size())
                           : 0;
}
BENCHMARK(BM_CorpusPngExport)->Unit(benchmark::kMillisecond);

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
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frames.size()));
    state.counters["png_bytes_per_file"] =
        state.iterations() ? static_cast<double>(png_bytes) / (state.iterations() * frames.size())
                           : 0;
}
BENCHMARK(BM_EncodeCorpusFrames)->Unit(benchmark::kMillisecond);

} // namespace
