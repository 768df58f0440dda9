// The live loop under load: the capture engine ticking 60 times a second on a dual canvas with
// a 2560 × 1440 screen stream at full size, a 1920 × 1080 camera at 30 pictures a second (both
// fresh pictures with moving detail, see BenchSources.h) and a non-neutral camera look with skin
// smoothing. Reports the tick duration at the 50th and 99th percentile (exact past the
// histogram's buckets) while idle and while recording 20 s at 30 fps with real H.264 encoding of
// the canvas and both source movies; the frames due, recorded and found in each movie, and the
// dropped ones: every due frame missing from the movie, wherever it was lost. The CPU time of
// the whole process per recorded frame is the figure that a loaded machine does not disturb.
// Run it pinned to two cores (`taskset -c 0,1`) for the figure of the smallest machine.
#include "BenchSources.h"

#include "capture/CaptureEngine.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"

#include "support/GuiBench.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <future>

using namespace tessary;

namespace {

constexpr int kScreenWidth = 2560, kScreenHeight = 1440;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Rig {
    std::shared_ptr<bench::BusyCameraBackend> cameras = std::make_shared<bench::BusyCameraBackend>(PixelDimensions{1920, 1080},
                                                                                                   30);
    std::shared_ptr<bench::BusyScreenService> screens = std::make_shared<bench::BusyScreenService>(kScreenWidth,
                                                                                                   kScreenHeight);

    CaptureEngine::Services services() const {
        CaptureEngine::Services s;
        s.cameras = {cameras};
        s.screens = screens;
        return s;
    }

    // Starts the sources and the render timer at 60 Hz, with the look and layout of a dual
    // recording, and lets pools and scratch settle.
    bool start(CaptureEngine& engine) {
        engine.setLayout(Layout{});
        CameraLook look;
        look.warmth = 0.3;
        look.contrast = 0.2;
        look.smoothing = 0.5;
        engine.setCameraLook(look);
        engine.setPreviewSink([](const Frame&) {});
        engine.camera().configure(std::string(bench::BusyCameraBackend::id), std::nullopt);
        engine.camera().start();
        const ContentFilter filter = ContentFilter::display(screens->display());
        if (!engine.screen().start(filter, 30, false, true, std::nullopt, false, false).ok()) return false;
        engine.setRenderRate(60);
        engine.startRendering();
        bench::runEventsFor(1000);
        return engine.screen().latestIsFull();
    }
};

void BM_TickIdleAt60(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        CaptureEngine engine(rig.services());
        if (!rig.start(engine)) {
            state.SkipWithError("the screen stream did not run at full size");
            return;
        }
        engine.resetTickDurations();
        const auto before = engine.framesRendered();
        const double cpu0 = processCpuSeconds();
        bench::runEventsFor(5000);
        const double cpu = processCpuSeconds() - cpu0;
        const auto ticks = engine.framesRendered() - before;
        state.counters["ticks_per_s"] = double(ticks) / 5;
        state.counters["tick_p50_ms"] = engine.tickDurationPercentileMs(0.5);
        state.counters["tick_p99_ms"] = engine.tickDurationPercentileMs(0.99);
        state.counters["tick_max_ms"] = engine.tickDurationPercentileMs(1);
        // Everything the process did (sources, look, ticks) per tick.
        state.counters["cpu_ms_per_tick"] = ticks > 0 ? cpu * 1000 / double(ticks) : 0;
        engine.setActive(false);
        engine.screen().stop();
        engine.camera().stop();
    }
}
BENCHMARK(BM_TickIdleAt60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double framesIn(const QString& path) {
    auto info = MovieInfo::probe(path);
    if (!info || !info->firstVideoTrack()) return 0;
    return double(info->firstVideoTrack()->frameCount);
}

void BM_RecordTwentySecondsAt30(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        QTemporaryDir folder;
        CaptureEngine engine(rig.services());
        engine.setRecordingFPS(30);
        if (!rig.start(engine)) {
            state.SkipWithError("the screen stream did not run at full size");
            return;
        }

        Recorder::Configuration configuration;
        configuration.url = folder.filePath("Bench.mp4");
        configuration.fps = 30;
        configuration.bitrate = 12'000'000;
        configuration.tracksCursor = true;
        configuration.recordsSources = true;
        engine.resetTickDurations();
        const auto recordedBefore = engine.framesRecorded();
        const double cpu0 = processCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        if (!engine.recorder().start(configuration).ok()) {
            state.SkipWithError("the recorder did not start");
            return;
        }
        bench::runEventsFor(20000);
        std::promise<bool> finished;
        engine.recorder().finish([&](Result<Recorder::Finished, RecorderError> result) { finished.set_value(result.ok()); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = processCpuSeconds() - cpu0;
        const auto recorded = engine.framesRecorded() - recordedBefore;
        const double p50 = engine.tickDurationPercentileMs(0.5), p99 = engine.tickDurationPercentileMs(0.99);
        const double worst = engine.tickDurationPercentileMs(1);
        const bool ok = finished.get_future().get();
        engine.setActive(false);
        engine.screen().stop();
        engine.camera().stop();
        if (!ok) {
            state.SkipWithError("the recording did not finish");
            return;
        }
        // Frames were due from the start of the recording to the moment finish was asked.
        const double due = std::floor(seconds * 30);
        const double canvas = framesIn(configuration.url);
        const double screen = framesIn(files::sidecarPath(configuration.url, ".screen.mov"));
        const double camera = framesIn(files::sidecarPath(configuration.url, ".camera.mov"));
        state.counters["tick_p50_ms"] = p50;
        state.counters["tick_p99_ms"] = p99;
        state.counters["tick_max_ms"] = worst;
        state.counters["frames_due"] = due;
        state.counters["frames_recorded"] = double(recorded);
        state.counters["frames_written"] = canvas;
        state.counters["dropped"] = std::max(0.0, due - canvas);
        state.counters["dropped_screen"] = std::max(0.0, due - screen);
        state.counters["dropped_camera"] = std::max(0.0, due - camera);
        // The whole process (sources, look, ticks, three encoders) per due frame.
        state.counters["cpu_ms_per_frame"] = cpu * 1000 / std::max(1.0, due);
    }
}
BENCHMARK(BM_RecordTwentySecondsAt30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
