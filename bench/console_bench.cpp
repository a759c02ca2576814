// The console writers: a listing-like block (colour changes, line ends, a cursor move) written
// in each output mode, the terminal and plain writers into memory instead of standard output;
// with the output discarded only the cursor model is kept (no bytes to count).
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"

namespace {

using namespace klarven;

// One block as the RIP listing writes it, with a code page 437 byte and a polygon column move.
void write_block()
{
    textcolor(7);
    cprintf("Symbol : ");
    textcolor(14);
    cprintf("%s\n\r", "RIP_LINE");
    textcolor(7);
    cprintf("Command: ");
    textcolor(14);
    cprintf("%s\n\r", "L0A0B1C1D\xC4");
    textcolor(7);
    cprintf("x0:");
    textcolor(2);
    cprintf("%d ", 10);
    gotoxy(20, wherey());
    textcolor(7);
    cprintf("y0:");
    textcolor(2);
    cprintf("%d \n\r", 11);
    textcolor(15);
    cprintf("%s\n\r",
            "=============================================================================");
    stdout_printf("COMMAND TYPE:  RIP\n");
}

void run(benchmark::State& state, ConsoleMode mode)
{
    std::string sink;
    console_init(mode);
    if (mode != ConsoleMode::Memory) {
        console_set_output(&sink);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        write_block();
        bytes += sink.size();
        sink.clear();
        if (mode == ConsoleMode::Memory) {
            bytes += console_capture().bytes.size();
            console_capture().clear();
        }
    }
    state.SetItemsProcessed(state.iterations());   // blocks
    if (bytes > 0) {
        state.SetBytesProcessed(static_cast<int64_t>(bytes));
    }
    console_init(ConsoleMode::Memory);
}

void BM_ConsoleBlockTerminal(benchmark::State& state)
{
    run(state, ConsoleMode::Terminal);
}
void BM_ConsoleBlockPlain(benchmark::State& state)
{
    run(state, ConsoleMode::Plain);
}
void BM_ConsoleBlockMemory(benchmark::State& state)
{
    run(state, ConsoleMode::Memory);
}
void BM_ConsoleBlockDiscard(benchmark::State& state)
{
    run(state, ConsoleMode::Discard);
}

BENCHMARK(BM_ConsoleBlockTerminal);
BENCHMARK(BM_ConsoleBlockPlain);
BENCHMARK(BM_ConsoleBlockMemory);
BENCHMARK(BM_ConsoleBlockDiscard);

}   // namespace
