// The recorded pointer drawn over an edited 1080 × 1920 frame, one core: the bold arrow with a
// click circle, half way through the click's life, with and without its motion blur. Reports
// milliseconds per frame, the ratio to a plain copy of the frame and heap allocations per warm
// frame. Run pinned: taskset -c 0 bench_cursor_timeline.
#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "platform/image/ImageOps.h"
#include "support/HeapCounter.h"

#include "support/CopyYardstick.h"
#include "support/GuiBench.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <chrono>

namespace tessary {
namespace {

constexpr int kWidth = 1080, kHeight = 1920;

double copyMs() {
    static const double ms = [] {
        Frame grey = Frame::allocate(kWidth, kHeight);
        image::fill(grey, Color{0.8, 0.8, 0.8, 1});
        return bench::copyMs(grey);
    }();
    return ms;
}

void BM_CursorWithClick(benchmark::State& state) {
    cv::setNumThreads(1);
    // Ten seconds of a pointer circling the screen at 60 samples a second, a click at 5 s.
    CursorTrack track;
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 60.0;
        track.append({{0.5 + 0.3 * std::cos(t), 0.3 + 0.2 * std::sin(t)}, 1.0 / 1080, CursorKind::arrow, true}, t);
    }
    track.clicks = {5.0};
    const auto timeline = CursorTimeline::make(track);
    const EditDocument document(10.0);
    CursorSettings settings;
    settings.style = CursorStyle::bold;
    settings.clickEffect = ClickEffect::circle;
    settings.motionBlur = double(state.range(0)) / 100;
    CursorRenderer renderer;
    renderer.prepare(settings.style);
    Frame frame = Frame::allocate(kWidth, kHeight);
    image::fill(frame, Color{0.8, 0.8, 0.8, 1});
    const Rect screen{0, 0, 1, 0.5};
    auto draw = [&] { return timeline->render(frame, 5.25, 5.25, document, settings, screen, std::nullopt, renderer); };
    for (int i = 0; i < 3; ++i) draw();
    const long long before = bench::heapAllocations();
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(draw());
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["ms_per_frame"] = totalMs / n;
    state.counters["x_copy"] = totalMs / n / copyMs();
    state.counters["allocs_per_frame"] = double(bench::heapAllocations() - before) / n;
}
// Argument: the motion-blur setting in hundredths.
BENCHMARK(BM_CursorWithClick)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
