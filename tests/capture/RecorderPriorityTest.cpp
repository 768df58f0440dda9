#include "capture/Recorder.h"

#include "support/FinishRecording.h"
#include "RecordingFixture.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "platform/image/FrameMat.h"

#include <sched.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace tessary;
using fixture::clockAt;

namespace {

// Pictures of fresh noise: every one costs an encoder all it can give.
std::vector<Frame> noisePictures(int width, int height, int count) {
    std::vector<Frame> out;
    cv::RNG random(11);
    for (int i = 0; i < count; ++i) {
        Frame f = Frame::allocate(width, height);
        cv::Mat m = frameMat(f);
        random.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
        m.reshape(1, height * width).col(3).setTo(255);
        out.push_back(f);
    }
    return out;
}

std::int64_t framesIn(const QString& path) {
    auto info = MovieInfo::probe(path);
    if (!info || !info->firstVideoTrack()) return 0;
    return info->firstVideoTrack()->frameCount;
}

} // namespace

// The writer throttled: the recorder and every encoder thread it makes share one core (threads
// inherit the core of the thread that makes them), and the raw sources are pictures of noise
// (a 2560 × 1440 screen, a 1280 × 720 camera), more than one core encodes 30 times a second.
// The canvas is small, so that even a core shared with other work has time for it. The
// recording's own movie keeps every frame, the source movies give way, and the sound has no
// hole.
TEST(RecorderPriorityTest, SourcesGiveWayToTheRecordingAndSoundIsKept) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Priority.mp4");
    constexpr int fps = 30, frames = 4 * fps;
    const std::vector<Frame> screens = noisePictures(2560, 1440, 6);
    const std::vector<Frame> cameras = noisePictures(1280, 720, 6);

    std::optional<Recorder> recorder;
    bool started = false;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        recorder.emplace();
        Recorder::Configuration c;
        c.url = movie;
        c.width = 180;
        c.height = 320;
        c.fps = fps;
        c.bitrate = 1'000'000;
        c.includesAudio = true;
        c.recordsSources = true;
        started = recorder->start(c).ok();
    }).join();
    ASSERT_TRUE(started);

    const auto begin = std::chrono::steady_clock::now();
    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / fps;
        Recorder::Sources sources;
        sources.screen = screens[std::size_t(n) % screens.size()];
        sources.camera = cameras[std::size_t(n) % cameras.size()];
        recorder->appendVideo(fixture::patternFrame(180, 320, n), clockAt(t), Rect{0, 0.5, 1, 0.5}, std::nullopt, false,
                              sources);
        recorder->appendAudio(fixture::tone(clockAt(t), 1, 0.1, 48000 / fps).view());
        std::this_thread::sleep_until(begin + std::chrono::microseconds(std::int64_t((n + 1) * 1e6 / fps)));
    }
    auto result = fixture::finishRecording(*recorder, std::chrono::seconds(120));
    ASSERT_TRUE(result && result->ok());

    const std::int64_t canvas = framesIn(movie);
    const std::int64_t screen = framesIn(files::sidecarPath(movie, ".screen.mov"));
    const std::int64_t camera = framesIn(files::sidecarPath(movie, ".camera.mov"));
    // The throttle bit: the source movies lost frames...
    EXPECT_LT(screen + camera, 2 * frames * 9 / 10) << "screen " << screen << ", camera " << camera;
    // ...and the recording's own movie did not (one frame of slack for a machine so loaded
    // that even the small canvas waits for its turn).
    EXPECT_GE(canvas, frames - 1) << "screen " << screen << ", camera " << camera;

    // Every 20 ms of the sound holds the tone: a dropped buffer would be a stretch of silence.
    const std::vector<float> sound = fixture::decodedSound(movie);
    ASSERT_GT(sound.size(), std::size_t(48000 * 2.5));
    const std::size_t window = 960;
    int quiet = 0;
    for (std::size_t at = 4800; at + window + 4800 <= sound.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(sound[i]) * sound[i];
        if (std::sqrt(sum / window) < 0.03) ++quiet;
    }
    EXPECT_EQ(quiet, 0);
}
