// What a rounded glow costs when its radius, colour or (for a side too short to stretch) size
// changes: the picture the glow stretches, made on the render thread. Nothing is made per frame;
// the figure is per change. Cases: the stage's shadow (stretched), a glass capsule (too short to
// stretch across), a library card.
#include "ui/chrome/RoundedGlow.h"

#include <benchmark/benchmark.h>

using namespace tessary;

namespace {

void BM_RoundedGlowPicture(benchmark::State& state) {
    const QSizeF sizes[] = {{900, 506}, {120, 30}, {220, 120}};
    const qreal glows[] = {30, 16, 18};
    const qreal corners[] = {40, 31, 30};
    const auto i = size_t(state.range(0));
    const RoundedGlow::Shape shape = RoundedGlow::shape(sizes[i], glows[i], 0, corners[i], QColor::fromRgbF(0, 0, 0, 0.45f));
    qint64 pixels = 0;
    for (auto _ : state) {
        const RoundedGlow::Picture p = RoundedGlow::picture(shape);
        pixels = qint64(p.image.width()) * p.image.height();
        benchmark::DoNotOptimize(p.image.constBits());
    }
    state.counters["pixels"] = double(pixels);
    state.SetLabel(i == 0 ? "stage shadow" : i == 1 ? "glass capsule" : "library card");
}
BENCHMARK(BM_RoundedGlowPicture)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
