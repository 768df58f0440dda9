// A desktop canvas per iteration: a blurred wallpaper, the screen card with its shadow and inset
// frame, and a camera bubble with its shadow, 1920 × 1080, on one core. Reports milliseconds per
// canvas with warm caches, the first (cold) canvas separately, and heap allocations per warm
// canvas. The process is pinned to one CPU, so helper threads of the libraries share that core.
#include "capture/DesktopCompositor.h"
#include "layout/Layout.h"
#include "platform/image/ImageOps.h"
#include "support/GuiBench.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace tessary {
namespace {

Frame pattern(int w, int h, Color a, Color b) {
    Frame f = Frame::allocate(w, h);
    image::fill(f, a);
    for (int y = 0; y < h; y += 64) image::fillRect(f, Rect(0, y, w, 32), b);
    return f;
}

Layout benchLayout() {
    Layout layout;
    layout.mode = CaptureMode::desktop;
    layout.desktop.backgroundKind = BackgroundKind::wallpaper;
    layout.desktop.wallpaper = "tessary:0";
    layout.desktop.blur = 0.5;
    layout.desktop.inset = true;
    layout.desktop.shadowAmount = 0.6;
    layout.desktop.showsCamera = true;
    return layout;
}

struct Inputs {
    Frame screen = pattern(1920, 1080, {0.9, 0.9, 0.92, 1}, {0.2, 0.3, 0.8, 1});
    Frame camera = pattern(1280, 720, {0.7, 0.5, 0.4, 1}, {0.3, 0.2, 0.2, 1});
    Frame canvas = Frame::allocate(1920, 1080);
};

void BM_DesktopCanvasWarm(benchmark::State& state) {
    cv::setNumThreads(1);
    Inputs in;
    const Layout layout = benchLayout();
    DesktopCompositor compositor;
    for (int i = 0; i < 4; ++i) compositor.composeDesktop(layout, in.camera, in.screen, in.canvas);
    const long long before = bench::heapAllocations();
    for (auto _ : state) {
        compositor.composeDesktop(layout, in.camera, in.screen, in.canvas);
        benchmark::DoNotOptimize(in.canvas.data());
    }
    state.counters["allocs_per_canvas"] = double(bench::heapAllocations() - before) / double(state.iterations());
    state.counters["canvases_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DesktopCanvasColdFirstFrame(benchmark::State& state) {
    cv::setNumThreads(1);
    Inputs in;
    const Layout layout = benchLayout();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto compositor = std::make_unique<DesktopCompositor>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        compositor->composeDesktop(layout, in.camera, in.screen, in.canvas);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        compositor.reset();
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = totalMs / double(state.iterations());
}

BENCHMARK(BM_DesktopCanvasWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DesktopCanvasColdFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessary

// Pins the process to the first CPU it may run on.
void pinToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof(one), &one);
        return;
    }
}

int main(int argc, char** argv) {
    pinToOneCore();
    // Offscreen even on a display: the canvas is drawn in memory, with no window system at work.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return tessary::bench::runWithGui(argc, argv);
}
