// Composes the live dual canvas (1080 × 1920) from a 2560 × 1440 screen picture and a
// 1280 × 720 camera picture, and blurs a full canvas with sigma 20, on one core. Each figure is
// also given as a multiple of a plain copy of the 8 MB canvas measured in the same run, and
// with the heap allocations per iteration (counted by the operator new of support/HeapCounter).
#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <QGuiApplication>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

using namespace tessary;

namespace {

constexpr int canvasWidth = 1080, canvasHeight = 1920;
const Rect screenPanel{0, 0, 1080, 960};
const Rect cameraPanel{0, 960, 1080, 960};

// Opaque test pictures with detail at every scale (fine lines like text, soft areas).
Frame pattern(int w, int h, int seed) {
    Frame f = Frame::allocate(w, h);
    cv::Mat m = frameMat(f);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = f.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            if ((y / 12 + seed) % 3 == 0) p[0] = p[1] = p[2] = std::uint8_t((x * 255) / w);
            p[3] = 255;
        }
    }
    return f;
}

struct Pictures {
    Frame screen = pattern(2560, 1440, 0);
    Frame camera = pattern(1280, 720, 1);
    Frame canvas = Frame::allocate(canvasWidth, canvasHeight);
    Frame other = Frame::allocate(canvasWidth, canvasHeight);
};

Pictures& pictures() {
    static Pictures p;
    return p;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The screen fitted into its panel, as the framer places it at zoom 1, with black bars.
void drawScreen(const Pictures& p) {
    const Frame panel = p.canvas.view(screenPanel);
    const double scale = std::min(panel.width() / 2560.0, panel.height() / 1440.0);
    const Rect placed{(panel.width() - 2560 * scale) / 2, (panel.height() - 1440 * scale) / 2, 2560 * scale, 1440 * scale};
    image::fillRect(panel, {0, 0, double(panel.width()), std::ceil(placed.minY())}, Color::black());
    image::fillRect(panel, {0, std::floor(placed.maxY()), double(panel.width()), panel.height() - std::floor(placed.maxY())},
                    Color::black());
    image::drawScaled(p.screen, panel, placed, 1, BlendMode::copy);
}

// The camera filling its panel (cover-fit, centred) and mirrored.
void drawCamera(const Pictures& p) {
    const Frame panel = p.canvas.view(cameraPanel);
    const double scale = std::max(panel.width() / 1280.0, panel.height() / 720.0);
    const double visibleW = panel.width() / scale, visibleH = panel.height() / scale;
    const Rect crop{(1280 - visibleW) / 2, (720 - visibleH) / 2, visibleW, visibleH};
    image::drawScaledMirrored(p.camera, crop, panel, panel.bounds(), 1, BlendMode::copy);
}

// The reference: one memcpy of the canvas's whole buffer (8.4 MB with row padding).
void plainCopy(const Pictures& p) {
    std::memcpy(p.other.data(), p.canvas.data(), std::size_t(p.canvas.stride()) * p.canvas.height());
}

double copyCanvasMs() {
    static const double ms = [] {
        Pictures& p = pictures();
        const int n = 200;
        for (int i = 0; i < 10; ++i) plainCopy(p);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            plainCopy(p);
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    }();
    return ms;
}

template <class Work>
void run(benchmark::State& state, Work work) {
    Pictures& p = pictures();
    const double copyMs = copyCanvasMs();
    work(p);  // warm-up: scratch buffers reach their sizes
    const long allocationsBefore = bench::heapAllocations();
    const double cpuBefore = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        work(p);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = (processCpuMs() - cpuBefore) / n;
    state.counters["x_copy"] = ms / copyMs;
    state.counters["copy_ms"] = copyMs;
    state.counters["allocs"] = double(bench::heapAllocations() - allocationsBefore) / n;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * canvasWidth * canvasHeight * 4);
}

void BM_CopyCanvas(benchmark::State& state) { run(state, plainCopy); }
// The same copy row by row, as image::copy does for frames that may be views.
void BM_CopyCanvasRows(benchmark::State& state) {
    run(state, [](Pictures& p) { image::copy(p.canvas, p.other); });
}
void BM_ScreenPanel(benchmark::State& state) { run(state, drawScreen); }
void BM_CameraPanelMirrored(benchmark::State& state) { run(state, drawCamera); }
void BM_DualCanvas(benchmark::State& state) {
    run(state, [](Pictures& p) {
        drawScreen(p);
        drawCamera(p);
    });
}
void BM_BlurCanvasSigma20(benchmark::State& state) {
    run(state, [](Pictures& p) { image::gaussianBlur(p.canvas, p.other, 20); });
}

BENCHMARK(BM_CopyCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCanvasRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPanelMirrored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DualCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurCanvasSigma20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // One core, as the target is stated: OpenCV and Qt's painting would otherwise spread work
    // over every core. The process stays on the core it started on.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof(one), &one);
    cv::setNumThreads(1);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
