// Text runs, ANSI sequences and WildCat! codes on the headless device, and the text listing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/screens.h"
#include "bbs/bbs.h"
#include "console/console.h"
#include "decode/listing.h"
#include "device/graphics.h"
#include "device/presenter.h"
#include "play/play.h"
#include "state/text_window.h"
#include "stream/command_state.h"

namespace {

using namespace klarven;

void open_device()
{
    set_presenter(nullptr);
    tw.reset();
    GET_GRAPHIC();
}

// One full row of 80 cells, as a line of BBS text.
void BM_TextRun80(benchmark::State& state)
{
    open_device();
    const std::string row(80, 'K');
    for (auto _ : state) {
        put_command(row);
        tw.CPX = 0;
        tw.CPY = 0;
        process_txt_command();
    }
    state.SetItemsProcessed(state.iterations() * 80);
    closegraph();
}
BENCHMARK(BM_TextRun80);

// A colour sequence with the longest parameter text a command can hold.
void BM_AnsiColourLongest(benchmark::State& state)
{
    open_device();
    std::string seq = "\x1b[";
    while (seq.size() < 795) {
        seq += "5;";
    }
    seq += "44m";
    for (auto _ : state) {
        put_command(seq);
        process_ans_command();
    }
    closegraph();
}
BENCHMARK(BM_AnsiColourLongest);

void BM_AnsiCursor(benchmark::State& state)
{
    open_device();
    for (auto _ : state) {
        put_command("\x1b[12;40H");
        process_ans_command();
        benchmark::DoNotOptimize(tw.CPX);
    }
    closegraph();
}
BENCHMARK(BM_AnsiCursor);

// A macro near the end of the table, drawn as its name.
void BM_WildcatMacro(benchmark::State& state)
{
    open_device();
    for (auto _ : state) {
        put_command("@KBLEFT@");
        tw.CPX = 0;
        process_wc_command();
    }
    closegraph();
}
BENCHMARK(BM_WildcatMacro);

void BM_TextListing(benchmark::State& state)
{
    console_init(ConsoleMode::Memory);
    listing.FIRST_TIME = 0;
    const std::string line(70, 't');
    for (auto _ : state) {
        console_capture().clear();
        put_command(line);
        PLAIN_TXT_ENGLISH();
    }
}
BENCHMARK(BM_TextListing);

}   // namespace
