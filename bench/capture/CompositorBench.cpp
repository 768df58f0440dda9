// The live dual canvas: a 2560 × 1440 screen and a 1280 × 720 camera with a look (warmth,
// contrast, skin smoothing) composed into a 1080 × 1920 canvas, as the capture engine does on
// every render tick: the camera picture made as its camera thread makes it (the camera's gamma,
// the look on the part the canvas shows), then the canvas. Prints milliseconds per canvas, the ratio to a plain copy of the canvas
// measured in the same run, and heap allocations per frame after the first.
#include "capture/CameraPictureMaker.h"
#include "capture/Compositor.h"
#include "layout/CameraLook.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>

using namespace tessary;

namespace {

Frame gradientPicture(int w, int h, int seed) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = f.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = std::uint8_t((x * 255 / w + seed) & 255);
            p[1] = std::uint8_t((y * 255 / h) & 255);
            p[2] = std::uint8_t(((x ^ y) + seed * 3) & 255);
            p[3] = 255;
        }
    }
    return f;
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double secondsOf(auto&& work, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void DualCanvas(benchmark::State& state) {
    const int threads = int(state.range(0));
    const int previousThreads = cv::getNumThreads();
    if (threads > 0) cv::setNumThreads(threads);

    const Frame screen = gradientPicture(2560, 1440, 0);
    const Frame camera = gradientPicture(1280, 720, 40);
    CameraLook look;
    look.warmth = 0.3;
    look.contrast = 0.2;
    look.smoothing = 0.4;
    Layout layout;  // dual, split 0.5, camera mirrored
    Compositor compositor;
    auto lookPool = FramePool::create("bench-look", 3);

    const Rect shown = Compositor::shownCameraPart(layout, camera.size(), CameraPictureMaker::lookMargin(camera.size()));
    auto frame = [&] {
        Frame looked = CameraPictureMaker::make(camera, look, shown, *lookPool).frame;
        Frame canvas = compositor.compose(layout, looked, screen);
        benchmark::DoNotOptimize(canvas.data());
    };
    frame();  // the first frame sizes every pool and scratch buffer

    Frame copyFrom = Frame::allocate(1080, 1920), copyTo = Frame::allocate(1080, 1920);
    const double copySeconds = secondsOf([&] { image::copy(copyFrom, copyTo); }, 50);

    long frames = 0;
    const long allocationsBefore = bench::heapAllocations();
    const double cpu0 = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpu0;
    const long allocations = bench::heapAllocations() - allocationsBefore;

    const double msPerCanvas = seconds / double(frames) * 1000;
    state.counters["ms_per_canvas"] = msPerCanvas;
    // CPU time of every thread per canvas: the figure a loaded machine does not disturb.
    state.counters["cpu_ms_per_canvas"] = cpu / double(frames) * 1000;
    state.counters["copy_ms"] = copySeconds * 1000;
    state.counters["ratio_to_copy"] = msPerCanvas / (copySeconds * 1000);
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["canvases_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    cv::setNumThreads(previousThreads);
}

// The parts of a dual canvas apart, on one core: the camera picture alone (0: gamma, and the
// look on the shown part), the composition of the finished pictures alone (1), and the look
// over the whole camera picture (2), so a change to either reads on its own.
void DualCanvasPart(benchmark::State& state) {
    const int previousThreads = cv::getNumThreads();
    cv::setNumThreads(1);
    const Frame screen = gradientPicture(2560, 1440, 0);
    const Frame camera = gradientPicture(1280, 720, 40);
    CameraLook look;
    look.warmth = 0.3;
    look.contrast = 0.2;
    look.smoothing = 0.4;
    Layout layout;
    Compositor compositor;
    auto lookPool = FramePool::create("bench-look", 3);
    const Rect shown = Compositor::shownCameraPart(layout, camera.size(), CameraPictureMaker::lookMargin(camera.size()));
    const Frame looked = CameraPictureMaker::make(camera, look, shown, *lookPool).frame;
    const int part = int(state.range(0));
    auto frame = [&] {
        if (part == 0) {
            Frame out = CameraPictureMaker::make(camera, look, shown, *lookPool).frame;
            benchmark::DoNotOptimize(out.data());
        } else if (part == 2) {
            Frame out = look.apply(camera, camera.bounds(), *lookPool);
            benchmark::DoNotOptimize(out.data());
        } else {
            Frame canvas = compositor.compose(layout, looked, screen);
            benchmark::DoNotOptimize(canvas.data());
        }
    };
    frame();
    const double cpu0 = processCpuSeconds();
    long frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["cpu_ms"] = (processCpuSeconds() - cpu0) / double(frames) * 1000;
    state.SetLabel(part == 0 ? "camera picture" : part == 1 ? "compose" : "look on the whole camera");
    cv::setNumThreads(previousThreads);
}

}  // namespace

BENCHMARK(DualCanvasPart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: OpenCV threads (1 = one core, 0 = the library's default).
BENCHMARK(DualCanvas)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
