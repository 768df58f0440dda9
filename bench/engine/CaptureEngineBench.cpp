// The live loop under load: the capture engine ticking 60 times a second on a dual canvas with
// a 2560 × 1440 screen picture, a 1920 × 1080 camera (a pattern camera back-end) and a non-neutral camera look.
// Reports the tick duration at the 50th and 99th percentile while idle and while recording
// 20 s at 30 fps (real H.264 encoding with both source movies), the frames recorded, the frames
// found in the movie and the dropped ones (target: 0 dropped, p99 under 8 ms).
#include "capture/CaptureEngine.h"

#include "support/PatternCamera.h"

#include "platform/image/FrameMat.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <future>

using namespace tessary;

namespace {

// Noise with bands of gradients: detail at every scale, like a real desktop.
Frame pattern(int w, int h) {
    Frame f = Frame::allocate(w, h);
    cv::Mat m = frameMat(f);
    cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat band(1, w, CV_8UC4);
    for (int x = 0; x < w; ++x) band.at<cv::Vec4b>(0, x) = cv::Vec4b::all(std::uint8_t(x * 255 / w));
    for (int y = 0; y < h; y += 36) band.copyTo(m.row(y));
    m.reshape(1, h * w).col(3).setTo(255);
    return f;
}

void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Keeps the screen source's newest frame fresh, as a running stream would.
void feed(CaptureEngine& engine, const Frame& screen) {
    ScreenSample sample;
    sample.frame = screen;
    engine.screen().didOutputScreenSample(sample);
}

// A 1920 × 1080 camera streaming 50 pictures a second through the real camera source.
struct BenchCamera {
    std::shared_ptr<test::PatternCameraBackend> backend = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{{{"test:bench", "Bench Camera"}, {{1920, 1080}}, 150}});
    // The application's cameras and this one.
    CaptureEngine::Services services() const {
        CaptureEngine::Services s;
        s.cameras.push_back(backend);
        return s;
    }
    void startIn(CaptureEngine& engine) {
        engine.camera().configure(std::string("test:bench"), std::nullopt);
        engine.camera().start();
    }
};

void prepare(CaptureEngine& engine) {
    engine.setLayout(Layout{});
    CameraLook look;
    look.warmth = 0.3;
    look.contrast = 0.2;
    look.smoothing = 0.5;
    engine.setCameraLook(look);
    engine.setPreviewSink([](const Frame&) {});
}

void BM_TickIdleAt60(benchmark::State& state) {
    const Frame screen = pattern(2560, 1440);
    BenchCamera camera;
    for (auto _ : state) {
        CaptureEngine engine(camera.services());
        prepare(engine);
        feed(engine, screen);
        camera.startIn(engine);
        engine.setRenderRate(60);
        engine.startRendering();
        runEventsFor(500);  // warm-up: pools and scratch settle
        engine.resetTickDurations();
        const auto before = engine.framesRendered();
        runEventsFor(5000);
        state.counters["ticks_per_s"] = double(engine.framesRendered() - before) / 5;
        state.counters["tick_p50_ms"] = engine.tickDurationPercentileMs(0.5);
        state.counters["tick_p99_ms"] = engine.tickDurationPercentileMs(0.99);
        engine.setActive(false);
    }
}
BENCHMARK(BM_TickIdleAt60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int framesInMovie(const QString& path) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (!ffprobe.waitForFinished(120000)) return -1;
    return ffprobe.readAllStandardOutput().trimmed().toInt();
}

void BM_RecordTwentySecondsAt30(benchmark::State& state) {
    const Frame screen = pattern(2560, 1440);
    BenchCamera camera;
    for (auto _ : state) {
        QTemporaryDir folder;
        CaptureEngine engine(camera.services());
        prepare(engine);
        feed(engine, screen);
        camera.startIn(engine);
        engine.setRecordingFPS(30);
        engine.setRenderRate(60);
        engine.startRendering();
        runEventsFor(500);

        Recorder::Configuration configuration;
        configuration.url = folder.filePath("Bench.mp4");
        configuration.fps = 30;
        configuration.bitrate = 12'000'000;
        configuration.tracksCursor = true;
        configuration.recordsSources = true;
        if (!engine.recorder().start(configuration).ok()) {
            state.SkipWithError("the recorder did not start");
            return;
        }
        engine.resetTickDurations();
        const auto recordedBefore = engine.framesRecorded();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            feed(engine, screen);  // new frames keep arriving from the sources
            runEventsFor(16);
        }
        const double seconds = clock.elapsed() / 1000.0;
        const auto recorded = engine.framesRecorded() - recordedBefore;
        std::promise<bool> finished;
        engine.recorder().finish([&](Result<Recorder::Finished, RecorderError> result) { finished.set_value(result.ok()); });
        const bool ok = finished.get_future().get();
        engine.setActive(false);
        const int written = ok ? framesInMovie(configuration.url) : 0;
        state.counters["tick_p50_ms"] = engine.tickDurationPercentileMs(0.5);
        state.counters["tick_p99_ms"] = engine.tickDurationPercentileMs(0.99);
        state.counters["frames_due"] = std::floor(seconds * 30);
        state.counters["frames_recorded"] = double(recorded);
        state.counters["frames_written"] = written;
        state.counters["dropped"] = double(recorded - written);
    }
}
BENCHMARK(BM_RecordTwentySecondsAt30)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
