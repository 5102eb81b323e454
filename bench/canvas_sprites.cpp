// Sprite throughput of the 2D canvas in the running engine: frames of 1, 500,
// 2,000 and 8,000 drawImage calls of one 32x32 image on an 800x600 canvas,
// each frame finished by a one-pixel getImageData. The frames are drawn by
// the script of bench/pages/sprites.html, evaluated in the engine's runtime
// with the built-in browser scripts and an 800x600 screen (the page's canvas
// is the screen's); one benchmark iteration is one frame as the player runs
// it (begin frame, tick with the page's animation frame and
// the render pass, swap). "items_per_second" is sprites a second;
// "main_thread_ms" is the CPU time a frame of the thread that runs the
// script and the renderer (the player's main thread), without the GL
// driver's own threads.
//
// Usage, from the build folder:
//   ./bench_canvas_sprites [--benchmark_min_time=3] [--benchmark_repetitions=3]
//
// The same page in a browser, for comparison (frames uncapped, as here;
// "#counts;seconds" picks what it measures, and it prints one line a count):
//   chromium --headless --no-sandbox --enable-logging=stderr --disable-frame-rate-limit --disable-gpu-vsync
//       --user-data-dir=$(mktemp -d) "file://$SOURCE/bench/pages/sprites.html#500,2000,8000;5" 2>&1 | grep 'sprites '
// (one command line).
// Machines are shared: compare the two in interleaved runs and note the load.

#include "BenchMain.h"
#include "BenchPageRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>


namespace {

using namespace ostrel;

constexpr const char* kPagePath = OSTREL_SOURCE_DIR "/bench/pages/sprites.html";

bench::PageRuntime& runtime()
{
    return bench::programPageRuntime(kPagePath, "sprites.html", "spriteBench", 800, 600);
}

void BM_CanvasSprites(benchmark::State& state)
{
    bench::PageRuntime& page = runtime();
    if (!page.error().empty()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    const int64_t count = state.range(0);
    page.eval("spriteBench.frames = 0; spriteBench.loop(" + std::to_string(count) + ");");
    // A few frames first, so the run starts with warm caches.
    for (int i = 0; i < 5; ++i)
        page.frame();
    page.eval("spriteBench.frames = 0;");
    const double cpuBefore = bench::threadCpuSeconds();
    for (auto _ : state)
        page.frame();
    const double mainThread = bench::threadCpuSeconds() - cpuBefore;
    page.eval("spriteBench.stop();");
    page.frame();
    const long drawn = std::strtol(page.eval("String(spriteBench.frames)").c_str(), nullptr, 10);
    // Every timed frame must have drawn the page's frame, or the figure
    // means nothing.
    if (drawn < static_cast<long>(state.iterations()))
        state.SkipWithError("the page drew fewer frames than were run");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_thread_ms"] = mainThread * 1000 / static_cast<double>(state.iterations());
}

// Rates go by wall time; the CPU column is the whole process's, the GL
// driver's rasteriser threads included, which shows the cost of a frame also
// when a busy machine stretches its wall time.
BENCHMARK(BM_CanvasSprites)->Arg(1)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, [] { bench::releaseProgramPageRuntime(); });
}
