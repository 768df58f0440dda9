// The live canvas shown in a window while the capture engine renders a dual canvas 60 times a
// second (a 2560 x 1440 screen picture and a 1920 x 1080 pattern camera): the GUI thread's
// time per shown frame (frame delivery, scene-graph sync and render; target <= 4 ms), the frames
// shown per second, and whether the preview holds back the engine (ticks per second stays at
// 60, tick p99 unchanged, frames the window did not take in time are replaced, not queued).
#include "ui/studio/LivePreview.h"
#include "ui/studio/PreviewSource.h"

#include "capture/CaptureEngine.h"
#include "support/PatternCamera.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QQuickWindow>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace tessary;

namespace {

void runEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct BenchCamera {
    std::shared_ptr<test::PatternCameraBackend> backend = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{{{"test:bench", "Bench Camera"}, {{1920, 1080}}, 150}});
    // The application's cameras and this one.
    CaptureEngine::Services services() const {
        CaptureEngine::Services s;
        s.cameras.push_back(backend);
        return s;
    }
};

void BM_LiveCanvasAt60(benchmark::State& state)
{
    BenchCamera camera;
    for (auto _ : state) {
        CaptureEngine engine(camera.services());
        engine.setLayout(Layout{});
        Frame screen = Frame::allocate(2560, 1440);
        ScreenSample sample;
        sample.frame = screen;
        engine.screen().didOutputScreenSample(sample);
        engine.camera().configure(std::string("test:bench"), std::nullopt);
        engine.camera().start();
        engine.setRenderRate(60);
        engine.startRendering();

        PreviewSource source(engine);
        QQuickWindow window;
        window.resize(420, 746);  // the canvas of the phone on a 1440 x 900 window
        auto* preview = new LivePreview(window.contentItem());
        preview->setSize(QSizeF(420, 746));
        preview->setSource(&source);
        source.install(preview);
        window.show();

        // GUI-thread time of each frame: from the sync that takes the new picture to the swap.
        QElapsedTimer clock;
        clock.start();
        qint64 syncStart = 0;
        std::vector<double> frameMs;
        frameMs.reserve(2000);
        QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { syncStart = clock.nsecsElapsed(); }, Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (syncStart)
                frameMs.push_back(double(clock.nsecsElapsed() - syncStart) / 1e6);
            syncStart = 0;
        }, Qt::DirectConnection);

        runEventsFor(800);
        frameMs.clear();
        engine.resetTickDurations();
        const auto ticksBefore = engine.framesRendered();
        const auto shownBefore = preview->framesShown();
        const auto replacedBefore = engine.previewFramesReplaced();
        constexpr double seconds = 5;
        runEventsFor(int(seconds * 1000));
        std::sort(frameMs.begin(), frameMs.end());
        auto pct = [&](double f) { return frameMs.empty() ? 0.0 : frameMs[std::min(frameMs.size() - 1, std::size_t(f * frameMs.size()))]; };
        state.counters["gui_ms_p50"] = pct(0.5);
        state.counters["gui_ms_p99"] = pct(0.99);
        state.counters["shown_per_s"] = double(preview->framesShown() - shownBefore) / seconds;
        state.counters["ticks_per_s"] = double(engine.framesRendered() - ticksBefore) / seconds;
        state.counters["tick_p99_ms"] = engine.tickDurationPercentileMs(0.99);
        state.counters["replaced"] = double(engine.previewFramesReplaced() - replacedBefore);
        engine.setActive(false);
        window.hide();
    }
}
BENCHMARK(BM_LiveCanvasAt60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
