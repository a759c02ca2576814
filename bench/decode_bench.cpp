// The command-only listing of every corpus file into an echo file held in memory. The console
// either discards its output (the listing's own cost), keeps it in memory or writes plain text
// into a string, emptied after each file. Throughput in bytes of screen file per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/driver.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "decode/listing.h"
#include "play/play.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "tests/support/corpus.h"

namespace {

using namespace klarven;

// The listing as the driver runs it in command-only mode, type lines included.
void list_file(const std::vector<uint8_t>& bytes)
{
    ripfile.open_memory(bytes.data(), bytes.size());
    listing.outfile.open_memory();
    while (!ripfile.at_end()) {
        if (get_command() != 0) {
            list_command();
        }
    }
    ripfile.close();
}

// The console as `mode` gives it: Discard (only the cursor kept), Memory (bytes and colours
// recorded) or Plain (clean text) into a string, emptied after every file.
void list_corpus(benchmark::State& state, ConsoleMode mode)
{
    const auto files = support::corpus_bytes();
    if (files.empty()) {
        state.SkipWithError(support::no_corpus_line().c_str());
        return;
    }
    size_t total = 0;
    for (const auto& f : files) {
        total += f.size();
    }
    std::string sink;
    console_init(mode);
    if (mode == ConsoleMode::Plain) {
        console_set_output(&sink);
    }
    keyboard_use_queue_only(true);
    opt.reset();
    opt.COMMAND_ONLY = ON;
    opt.OUT_TO_FILE = ON;
    drv.file = "corpus.rip";
    size_t echoed = 0;
    for (auto _ : state) {
        for (const auto& f : files) {
            list_file(f);
            echoed += listing.outfile.memory().size();
            console_capture().clear();
            console_flush();
            sink.clear();
        }
    }
    console_set_output(nullptr);
    listing.reset();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.counters["echo_bytes_per_input_byte"] =
        state.iterations() ? static_cast<double>(echoed) / (state.iterations() * total) : 0;
}
void BM_ListCorpusDiscardConsole(benchmark::State& state)
{
    list_corpus(state, ConsoleMode::Discard);
}
BENCHMARK(BM_ListCorpusDiscardConsole)->Unit(benchmark::kMillisecond);

void BM_ListCorpusMemoryConsole(benchmark::State& state)
{
    list_corpus(state, ConsoleMode::Memory);
}
BENCHMARK(BM_ListCorpusMemoryConsole)->Unit(benchmark::kMillisecond);

void BM_ListCorpusPlainConsole(benchmark::State& state)
{
    list_corpus(state, ConsoleMode::Plain);
}
BENCHMARK(BM_ListCorpusPlainConsole)->Unit(benchmark::kMillisecond);

}   // namespace
