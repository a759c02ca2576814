// The command-only listing of every corpus file into an echo file held in memory. The console
// either discards its output (the listing's own cost), keeps it in memory or writes plain text
// into a string, emptied after each file. Throughput in bytes of screen file per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bbs/bbs.h"
#include "decode/listing.h"
#include "device/console.h"
#include "device/keyboard.h"
#include "state/driver_state.h"
#include "state/options.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"

namespace {

using namespace klarven;

std::vector<std::vector<uint8_t>> load_corpus()
{
    std::vector<std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(KLARVEN_CORPUS_DIR)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string ext = entry.path().extension().string();
        if (ext != ".RIP" && ext != ".rip") {
            continue;
        }
        FILE* f = std::fopen(entry.path().c_str(), "rb");
        if (f == nullptr) {
            continue;
        }
        std::vector<uint8_t> bytes;
        uint8_t block[65536];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
            bytes.insert(bytes.end(), block, block + n);
        }
        std::fclose(f);
        files.push_back(std::move(bytes));
    }
    return files;
}

// The listing as the driver runs it in command-only mode, without the type lines.
void list_file(const std::vector<uint8_t>& bytes)
{
    ripfile.open_memory(bytes.data(), bytes.size());
    listing.outfile.open_memory();
    while (!ripfile.at_end()) {
        if (get_command() == 0) {
            continue;
        }
        switch (cmd.COMMAND_TYPE) {
        case kTypeRip: PLAIN_RIP_ENGLISH(); break;
        case kTypeAnsi: PLAIN_ANS_ENGLISH(); break;
        case kTypeWildcat: PLAIN_WC_ENGLISH(); break;
        case kTypeText:
            if (cmd.command[0] == '\r') {
                std::strcpy(cmd.command, "=========Carrage Return\n\r");
            } else if (cmd.command[0] == '\n') {
                std::strcpy(cmd.command, "=========Line Feed\n\r");
            }
            PLAIN_TXT_ENGLISH();
            break;
        default: break;
        }
    }
    ripfile.close();
}

// The console as `mode` gives it: Discard (only the cursor kept), Memory (bytes and colours
// recorded) or Plain (clean text) into a string, emptied after every file.
void list_corpus(benchmark::State& state, ConsoleMode mode)
{
    const auto files = load_corpus();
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
    opt.OUT_TO_FILE  = ON;
    drv.file         = "corpus.rip";
    size_t echoed    = 0;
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
void BM_ListCorpusDiscardConsole(benchmark::State& state) { list_corpus(state, ConsoleMode::Discard); }
BENCHMARK(BM_ListCorpusDiscardConsole)->Unit(benchmark::kMillisecond);

void BM_ListCorpusMemoryConsole(benchmark::State& state) { list_corpus(state, ConsoleMode::Memory); }
BENCHMARK(BM_ListCorpusMemoryConsole)->Unit(benchmark::kMillisecond);

void BM_ListCorpusPlainConsole(benchmark::State& state) { list_corpus(state, ConsoleMode::Plain); }
BENCHMARK(BM_ListCorpusPlainConsole)->Unit(benchmark::kMillisecond);

} // namespace
