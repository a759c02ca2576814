// The graphics device: fills, flood fill, lines, circles, text, image blocks and PNG encoding.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "device/graphics.h"
#include "device/presenter.h"
#include "output/png_writer.h"

namespace {

using namespace klarven;

// Each benchmark calls this before it draws. DETECT leaves the choice of driver and mode to
// initgraph.
void open_device()
{
    set_presenter(nullptr);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
}

void BM_BarSolidFullScreen(benchmark::State& state)
{
    open_device();
    setfillstyle(1, 4);
    for (auto _ : state) {
        // Both corners are inclusive, so one pass covers 640 x 350 = 224000 pixels.
        bar(0, 0, 639, 349);
        // Makes the compiler assume that memory is read here, so the pixel writes of a pass can't
        // be dropped as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BarSolidFullScreen);

void BM_BarPatternFullScreen(benchmark::State& state)
{
    open_device();
    setfillstyle(int(state.range(0)), 12);
    for (auto _ : state) {
        bar(0, 0, 639, 349);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BarPatternFullScreen)->Arg(6)->Arg(10);

// A star of `range` points over most of the screen, as large polygon art draws them.
void BM_FillPolyStar(benchmark::State& state)
{
    open_device();
    const int n = int(state.range(0));
    std::vector<int16_t> pts;
    // The vertices alternate between radius 170 and 60, so 10 vertices make a star of five tips.
    // The factor 1.8 widens it: x stays within 320 ± 306 and y within 175 ± 170, all on the
    // screen.
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        const double r = i % 2 ? 60 : 170;
        pts.push_back(int16_t(320 + 1.8 * r * std::cos(a)));
        pts.push_back(int16_t(175 + r * std::sin(a)));
    }
    setfillstyle(1, 4);
    setcolor(0);   // the fill alone
    for (auto _ : state) {
        // The count is in points, while pts holds two values for each: 20 values for n = 10.
        fillpoly(n, pts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillPolyStar)->Arg(10)->Arg(200);

void BM_FloodFillFullScreen(benchmark::State& state)
{
    open_device();
    int color = 1;
    for (auto _ : state) {
        setfillstyle(1, color);
        // The fill stops at colour 15, which nothing here draws, so it spreads to the screen's
        // edges.
        floodfill(320, 175, 15);
        color = color == 1 ? 2 : 1;   // each pass fills the whole screen again
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillFullScreen);

void BM_FloodFillPatterned(benchmark::State& state)
{
    open_device();
    for (auto _ : state) {
        // The clear is kept out of the timing; it gives every pass the same blank screen instead
        // of the last pattern.
        state.PauseTiming();
        cleardevice();
        setfillstyle(9, 3);
        state.ResumeTiming();
        floodfill(320, 175, 15);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillPatterned);

void BM_RandomLines(benchmark::State& state)
{
    open_device();
    // The fixed seed gives the same lines on every run, so timings can be compared.
    std::mt19937 rng(1);
    std::vector<int> c(40000);
    for (int& v : c) {
        // The cast comes before the subtraction because the generator's values are unsigned.
        // Coordinates run from -80 to 719, so many lines need clipping.
        v = int(rng() % 800) - 80;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < c.size(); i += 4) {
            line(c[i], c[i + 1], c[i + 2], c[i + 3]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RandomLines);

void BM_Circles(benchmark::State& state)
{
    open_device();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // Radii run from 5 to 204 and start again at i = 200, five rounds in all.
            circle(320, 175, 5 + i % 200);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Circles);

// A line in each font: 0 the bitmap font, 1 to 10 the stroked fonts (10 in closed outlines).
void BM_TextLine(benchmark::State& state)
{
    const int font = int(state.range(0));
    if (font > 4) {
        registerbgifont(BgiFontId(font));
    }
    open_device();
    settextstyle(font, 0, font == 0 ? 1 : 4);
    for (auto _ : state) {
        outtextxy(0, 100, "The quick brown fox jumps over the lazy dog 0123456789");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextLine)->DenseRange(0, kLastFont);

void BM_PutImage100(benchmark::State& state)
{
    open_device();
    setfillstyle(5, 9);
    bar(0, 0, 99, 99);
    std::vector<uint8_t> block(imagesize(0, 0, 99, 99));
    getimage(0, 0, 99, 99, block.data(), block.size());
    for (auto _ : state) {
        // With XOR_PUT every second pass restores the area, so the picture alternates while the
        // work stays equal.
        putimage(200, 100, block.data(), block.size(), int(state.range(0)));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutImage100)->Arg(COPY_PUT)->Arg(XOR_PUT);

void BM_EncodePng(benchmark::State& state)
{
    open_device();
    // Sixteen bands of 40 columns fill the 640, the last at 600 to 639. The circle's colour 15 - i
    // never equals the band's i.
    for (int i = 0; i < 16; ++i) {
        setfillstyle(i % 12, i);
        bar(i * 40, 0, i * 40 + 39, 349);
        setcolor(15 - i);
        circle(i * 40 + 20, 175, 18);
    }
    std::vector<uint8_t> out;
    std::string error;
    for (auto _ : state) {
        encode_png(out, error);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodePng);

}   // namespace
