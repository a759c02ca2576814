// Drawing the whole corpus headless: every file is loaded into memory once, then each
// iteration opens the device (no presenter, no PNG) and runs every file through the reader and
// the renderers, as the driver's loop does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "app/screens.h"
#include "bbs/bbs.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "play/play.h"
#include "render/render.h"
#include "state/text_window.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "tests/support/corpus.h"

namespace {

void open_device()
{
    klarven::set_presenter(nullptr);
    klarven::GET_GRAPHIC();
}

void draw_stream()
{
    using namespace klarven;
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        draw_command();
    }
}

void BM_RenderCorpus(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> files = klarven::support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(klarven::support::no_corpus_line().c_str());
        return;
    }
    const std::string directory = klarven::support::corpus_dir().string();
    size_t bytes = 0;
    for (const auto& f : files) {
        bytes += f.size();
    }
    std::vector<klarven::InputStream> streams(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        streams[i].open_memory(files[i].data(), files[i].size());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < files.size(); ++i) {
            open_device();
            klarven::set_icon_directory(directory.c_str());
            streams[i].rewind();
            std::swap(klarven::ripfile, streams[i]);
            draw_stream();
            std::swap(klarven::ripfile, streams[i]);
            benchmark::DoNotOptimize(klarven::framebuffer().pixels[0][0]);
            klarven::closegraph();
        }
    }
    klarven::set_icon_directory("");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(files.size()) *
                                                       static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderCorpus)->Unit(benchmark::kMillisecond);

// A screen of 1,000 icons that are missing from a folder of 10,000 files: each draws its
// placeholder after the folder was searched for a name that differs only in case.
void BM_MissingIconsInALargeFolder(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "klarven-icon-bench";
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) {
        std::ofstream(folder / ("FILE" + std::to_string(i) + ".DAT"));
    }
    std::string screen;
    for (int i = 0; i < 1000; ++i) {
        screen += "|1I0A0A00000ICON" + std::to_string(i) + "\r\n";
    }
    klarven::InputStream stream;
    stream.open_memory(reinterpret_cast<const uint8_t*>(screen.data()), screen.size());
    for (auto _ : state) {
        open_device();
        klarven::set_icon_directory(folder.c_str());
        stream.rewind();
        std::swap(klarven::ripfile, stream);
        draw_stream();
        std::swap(klarven::ripfile, stream);
        klarven::closegraph();
    }
    klarven::set_icon_directory("");
    fs::remove_all(folder);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_MissingIconsInALargeFolder)->Unit(benchmark::kMillisecond);

}   // namespace
