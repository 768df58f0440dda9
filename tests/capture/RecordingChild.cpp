// A recording in a process of its own, for the tests that kill it or starve it of disk space.
//   recording_child <movie> forever       records in real time until killed
//   recording_child <movie> sidecars      the same with a pointer track and a screen source
//   recording_child <movie> filelimit     records 3 s with a 400 kB file-size limit, then
//                                         finishes and prints the result's message
#include "capture/Recorder.h"

#include "RecordingFixture.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <random>
#include <sys/resource.h>
#include <thread>

using namespace tessary;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString movie = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    const bool limited = mode == "filelimit";
    if (limited) {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        rlimit limit{400 * 1024, 400 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    Recorder recorder;
    Recorder::Configuration c;
    c.url = movie;
    c.width = 320;
    c.height = 240;
    c.fps = 30;
    c.bitrate = 4'000'000;
    c.includesAudio = true;
    const bool withSidecars = mode == "sidecars";
    c.tracksCursor = withSidecars;
    c.recordsSources = withSidecars;
    auto started = recorder.start(c);
    if (!started) {
        std::printf("start failed: %s\n", qPrintable(started.error().message()));
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);

    // Noise frames: hard to compress, so the file grows quickly.
    std::mt19937 random(7);
    Frame frames[8];
    for (Frame& f : frames) {
        f = Frame::allocate(c.width, c.height);
        auto* p = reinterpret_cast<std::uint32_t*>(f.data());
        for (int i = 0; i < f.stride() / 4 * f.height(); ++i) p[i] = random() | 0xff000000u;
    }
    const auto begin = std::chrono::steady_clock::now();
    for (int n = 0; limited ? n < 90 : true; ++n) {
        const double t = double(n) / c.fps;
        std::optional<CursorSample> cursor;
        std::optional<Recorder::Sources> sources;
        if (withSidecars) {
            cursor = CursorSample{{0.5, double(n % 100) / 100}, 0.01, CursorKind::arrow, true};
            sources = Recorder::Sources{frames[n % 8], Frame(), Layout{}, std::nullopt};
        }
        recorder.appendVideo(frames[n % 8], fixture::clockAt(t), Rect(0.6, 0.6, 0.3, 0.3), cursor, n % 30 == 0,
                             sources);
        recorder.appendAudio(fixture::tone(fixture::clockAt(t), 1, 0.2, 1600).view());
        std::this_thread::sleep_until(begin + std::chrono::microseconds(std::int64_t((n + 1) * 1e6 / c.fps)));
    }

    std::promise<Result<Recorder::Finished, RecorderError>> done;
    recorder.finish([&](Result<Recorder::Finished, RecorderError> r) { done.set_value(std::move(r)); });
    auto result = done.get_future().get();
    std::printf("%s\n", result ? "finished" : qPrintable(result.error().message()));
    return 0;
}
