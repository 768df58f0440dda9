// The per-frame effects of an edited 1080 × 1920 frame: every transition kind half way into a
// 0.7 s cut, near its anchor (strength 0.85: "/strong", where the blurs are widest) and at it
// (full strength: "/anchor", where the glitch's shifts and the turns are largest) and, for
// the sampled kinds (zoom, spin, pull, flip, tumble: the most work), also near the window's edge
// (strength 0.15) and half way through the incoming side ("/incoming", progress 0.5), the motion-blur average of the largest sample count,
// and the seam decorations. Each reports milliseconds per frame, the ratio to a plain copy of
// the frame (measured the same way in this process) and heap allocations per warm frame.
// Run pinned to two cores: taskset -c 0,1 bench_frame_effects (OpenCV and the sampled kinds'
// own helper then use both; target for every kind and the average: under 25 ms). Pinned to one core
// (taskset -c 0) everything runs on one.
#include "layout/DividerRenderer.h"
#include "layout/MotionBlur.h"
#include "layout/TransitionKind.h"
#include "layout/TransitionRenderer.h"
#include "platform/image/ImageOps.h"
#include "support/CopyYardstick.h"
#include "support/GuiBench.h"
#include "support/HeapCounter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tessary {
namespace {

constexpr int kWidth = 1080, kHeight = 1920;

Frame pattern(int seed) {
    Frame f = Frame::allocate(kWidth, kHeight);
    image::fill(f, Color{0.85, 0.86, 0.9, 1});
    for (int y = (seed * 7) % 64; y < kHeight; y += 64) image::fillRect(f, Rect(0, y, kWidth, 24), Color{0.2, 0.3, 0.8, 1});
    for (int x = (seed * 13) % 90; x < kWidth; x += 90) image::fillRect(f, Rect(x, 0, 12, kHeight), Color{0.9, 0.4, 0.2, 1});
    return f;
}

// Milliseconds of one plain copy of a frame, the yardstick of every ratio below.
double copyMs() {
    static const double ms = bench::copyMs(pattern(1));
    return ms;
}

// Runs `frame()` per iteration after a few warm-up runs and reports the figures.
template <class F>
void measure(benchmark::State& state, F frame) {
    cv::setNumThreads(std::min(2, cv::getNumberOfCPUs()));
    for (int i = 0; i < 3; ++i) frame();
    const long long before = bench::heapAllocations();
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["ms_per_frame"] = totalMs / n;
    state.counters["x_copy"] = totalMs / n / copyMs();
    state.counters["allocs_per_frame"] = double(bench::heapAllocations() - before) / n;
}

void BM_FrameCopy(benchmark::State& state) {
    const Frame a = pattern(1), b = Frame::allocate(kWidth, kHeight);
    measure(state, [&] {
        image::copy(a, b);
        benchmark::DoNotOptimize(b.data());
    });
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

void BM_Transition(benchmark::State& state, TransitionKind kind, double x) {
    TransitionRenderer renderer;
    const Frame source = pattern(2);
    Frame frame = source.clone();
    PlacedTransition cut;
    cut.kind = kind;
    cut.place = CutTransition::Place::cut;
    cut.time = 5;
    cut.length = 0.7;
    // At progress x (strength 1 - |x|). Each frame starts from the clean picture, as the
    // renderer would get it; that copy is part of the figure (one x_copy).
    measure(state, [&] {
        image::copy(source, frame);
        renderer.draw(frame, cut, x, 5 + x * 0.35);
        benchmark::DoNotOptimize(frame.data());
    });
}

void BM_MotionBlurAverage(benchmark::State& state) {
    std::vector<Frame> samples;
    for (int i = 0; i < MotionBlur::maxSamples; ++i) samples.push_back(pattern(i));
    Frame out = Frame::allocate(kWidth, kHeight);
    measure(state, [&] {
        const bool ok = MotionBlur::average(samples, out);
        benchmark::DoNotOptimize(ok);
    });
    state.counters["samples"] = MotionBlur::maxSamples;
}
BENCHMARK(BM_MotionBlurAverage)->Unit(benchmark::kMillisecond);

void BM_Divider(benchmark::State& state, DividerStyle style) {
    DividerRenderer renderer;
    Frame frame = pattern(3);
    DividerSettings settings;
    settings.style = style;
    settings.labelText = "Before and after";
    measure(state, [&] {
        renderer.draw(settings, 0.5, frame);
        benchmark::DoNotOptimize(frame.data());
    });
}

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
    using namespace tessary;
    return bench::runWithGui(argc, argv, [] {
        for (TransitionKind kind : allTransitionKinds()) {
            benchmark::RegisterBenchmark(("BM_Transition/" + std::string(rawValue(kind))).c_str(), BM_Transition, kind, -0.5)
                ->Unit(benchmark::kMillisecond);
            const bool sampled = kind == TransitionKind::zoom || kind == TransitionKind::spin ||
                                 kind == TransitionKind::pull || kind == TransitionKind::flip ||
                                 kind == TransitionKind::tumble;
            if (sampled) {
                benchmark::RegisterBenchmark(("BM_Transition/" + std::string(rawValue(kind)) + "/edge").c_str(),
                                             BM_Transition, kind, -0.85)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("BM_Transition/" + std::string(rawValue(kind)) + "/incoming").c_str(),
                                             BM_Transition, kind, 0.5)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(("BM_Transition/" + std::string(rawValue(kind)) + "/strong").c_str(), BM_Transition,
                                         kind, -0.15)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Transition/" + std::string(rawValue(kind)) + "/anchor").c_str(), BM_Transition,
                                         kind, 0.0)
                ->Unit(benchmark::kMillisecond);
        }
        for (DividerStyle style : {DividerStyle::line, DividerStyle::shadow, DividerStyle::label})
            benchmark::RegisterBenchmark(("BM_Divider/" + std::string(enumName(style))).c_str(), BM_Divider, style)
                ->Unit(benchmark::kMillisecond);
    });
}
