// The live canvas shown in a window while the capture engine renders a dual canvas 60 times a
// second (a 2560 x 1440 screen picture and a 1920 x 1080 pattern camera): the GUI thread's
// time per shown frame (polish and the scene-graph sync that takes the picture, plus the render
// when the scene graph renders on the GUI thread; target <= 4 ms), the whole frame from sync to
// swap, the frames shown per second, and whether the preview holds back the engine (ticks per second stays at
// 60, tick p99 unchanged, frames the window did not take in time are replaced, not queued).
#include "ui/studio/LivePreview.h"
#include "ui/studio/PreviewSource.h"

#include "capture/CaptureEngine.h"
#include "support/GuiBench.h"
#include "support/PatternCamera.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickView>
#include <QQuickWindow>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

using namespace tessary;

namespace {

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

void BM_LiveCanvasAt60(benchmark::State& state) {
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

        // Per shown frame: the GUI thread's time (from the animation step through polish to the
        // end of the sync that takes the new picture, during which it is blocked; through the
        // swap when the scene graph renders on the GUI thread) and the whole frame's time from
        // the sync to the swap, wherever it renders.
        QElapsedTimer clock;
        clock.start();
        std::mutex lock;
        qint64 guiStart = 0, syncStart = 0;
        std::vector<double> guiMs, frameMs;
        guiMs.reserve(2000);
        frameMs.reserve(2000);
        const QThread* guiThread = QThread::currentThread();
        QObject::connect(
            &window, &QQuickWindow::afterAnimating, &window,
            [&] {
                std::lock_guard hold(lock);
                guiStart = clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [&] {
                std::lock_guard hold(lock);
                syncStart = clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [&] {
                std::lock_guard hold(lock);
                if (QThread::currentThread() != guiThread && guiStart)
                    guiMs.push_back(double(clock.nsecsElapsed() - guiStart) / 1e6);
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [&] {
                std::lock_guard hold(lock);
                const qint64 now = clock.nsecsElapsed();
                if (syncStart) frameMs.push_back(double(now - syncStart) / 1e6);
                if (QThread::currentThread() == guiThread && guiStart) guiMs.push_back(double(now - guiStart) / 1e6);
                syncStart = 0;
                guiStart = 0;
            },
            Qt::DirectConnection);

        bench::runEventsFor(800);
        {
            std::lock_guard hold(lock);
            guiMs.clear();
            frameMs.clear();
        }
        engine.resetTickDurations();
        const auto ticksBefore = engine.framesRendered();
        const auto shownBefore = preview->framesShown();
        const auto replacedBefore = engine.previewFramesReplaced();
        constexpr double seconds = 5;
        bench::runEventsFor(int(seconds * 1000));
        std::unique_lock hold(lock);
        auto pct = [](std::vector<double>& ms, double f) {
            std::sort(ms.begin(), ms.end());
            return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, std::size_t(f * ms.size()))];
        };
        state.counters["gui_ms_p50"] = pct(guiMs, 0.5);
        state.counters["gui_ms_p99"] = pct(guiMs, 0.99);
        state.counters["frame_ms_p50"] = pct(frameMs, 0.5);
        state.counters["frame_ms_p99"] = pct(frameMs, 0.99);
        state.counters["shown_per_s"] = double(preview->framesShown() - shownBefore) / seconds;
        state.counters["ticks_per_s"] = double(engine.framesRendered() - ticksBefore) / seconds;
        state.counters["tick_p99_ms"] = engine.tickDurationPercentileMs(0.99);
        state.counters["replaced"] = double(engine.previewFramesReplaced() - replacedBefore);
        hold.unlock();  // the render thread reports the last frames while the window goes
        engine.setActive(false);
        window.hide();
    }
}
BENCHMARK(BM_LiveCanvasAt60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
