// One 1080 × 1920 output frame with a three-line animated caption page (pop, the spoken word
// growing in the accent colour) drawn and composited over it:
//   Animating: the active word mid-animation, every cache warm (paging, layout, outlines,
//     picture buffers); what each frame of a word's first third of a second costs.
//   Resting:   the page at rest: the kept picture composited again.
//   Cold:      a new renderer each time, so paging, layout, outlines and buffers are made anew
//     (Qt's own glyph caches stay warm; the process's very first page is reported once as
//     first_ms).
//   HugeWord:  a new renderer drawing a page whose middle word is ten megabytes long (a damaged
//     or hostile edit), animating and at rest: what one such frame costs in time and in peak
//     memory above the start (peak_mb).
// Run pinned to one core (taskset -c 0). Reports ms per frame and heap allocations per frame.
#include "effects/CaptionRenderer.h"
#include "platform/image/ImageOps.h"
#include "support/GuiBench.h"
#include "support/HeapCounter.h"
#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace tessary;

namespace {

const Rect extent{0, 0, 1080, 1920};

Captions threeLines() {
    Captions c;
    c.style.choose(CaptionPreset::pop);
    c.style.wordsPerCaption = 7;
    const char* texts[] = {"Every", "frame", "needs", "captions", "drawn", "really", "quickly"};
    double t = 1;
    for (const char* text : texts) {
        c.words.push_back({Uuid::create(), text, t, t + 0.28});
        t += 0.3;
    }
    return c;
}

double lastWordStart() { return 1 + 6 * 0.3; }

double firstMs = -1;

template <class Work>
void run(benchmark::State& state, Work work) {
    Frame frame = Frame::allocate(1080, 1920);
    work(frame, 0);  // buffers reach their sizes
    const long long before = bench::heapAllocations();
    const auto start = std::chrono::steady_clock::now();
    int i = 0;
    for (auto _ : state) {
        work(frame, ++i);
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    state.counters["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / n;
    state.counters["allocs"] = double(bench::heapAllocations() - before) / n;
    if (firstMs >= 0) state.counters["first_ms"] = firstMs;
}

void drawOver(CaptionRenderer& renderer, const Captions& captions, double t, Frame& frame) {
    if (auto picture = renderer.image(captions, t, extent)) image::composite(picture->frame, frame, picture->rect.origin);
}

void BM_CaptionAnimating(benchmark::State& state) {
    CaptionRenderer renderer;
    const Captions captions = threeLines();
    const auto lines = renderer.bounds(captions, lastWordStart(), extent.size);
    state.counters["block_height"] = lines ? lines->height() * 1920 : 0;
    run(state, [&](Frame& frame, int i) {
        // Within the last word's first 0.3 s: never at rest.
        drawOver(renderer, captions, lastWordStart() + 0.01 + 0.01 * (i % 25), frame);
    });
}
BENCHMARK(BM_CaptionAnimating)->Unit(benchmark::kMillisecond);

void BM_CaptionResting(benchmark::State& state) {
    CaptionRenderer renderer;
    const Captions captions = threeLines();
    run(state, [&](Frame& frame, int i) { drawOver(renderer, captions, lastWordStart() + 0.35 + 0.001 * (i % 100), frame); });
}
BENCHMARK(BM_CaptionResting)->Unit(benchmark::kMillisecond);

void BM_CaptionCold(benchmark::State& state) {
    const Captions captions = threeLines();
    run(state, [&](Frame& frame, int) {
        CaptionRenderer renderer;
        drawOver(renderer, captions, lastWordStart() + 0.05, frame);
    });
}
BENCHMARK(BM_CaptionCold)->Unit(benchmark::kMillisecond);

void BM_CaptionHugeWord(benchmark::State& state) {
    Captions captions = threeLines();
    captions.words[1].text.assign(10'000'000, 'w');
    const double t = state.range(0) ? lastWordStart() + 0.35 : 1.35;  // at rest, or the word bouncing
    double peakMb = 0;
    run(state, [&](Frame& frame, int) {
        const test::PeakMemory memory;
        CaptionRenderer renderer;
        drawOver(renderer, captions, t, frame);
        peakMb = std::max(peakMb, memory.extraMb());
    });
    state.counters["peak_mb"] = peakMb;
}
BENCHMARK(BM_CaptionHugeWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessary::bench::runWithGui(argc, argv, [] {
        // The process's first caption: fonts opened, glyph outlines read for the first time.
        CaptionRenderer renderer;
        Frame frame = Frame::allocate(1080, 1920);
        const auto start = std::chrono::steady_clock::now();
        drawOver(renderer, threeLines(), lastWordStart() + 0.05, frame);
        firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
}
