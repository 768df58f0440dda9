// Recording a Wayland screen through the whole live road: a private headless Wayland session
// (sway, PipeWire, the desktop portal) showing a test window, the portal's screen cast as the
// engine's screen source, system sound from a tone played into the null sink, the engine
// ticking at 60 per second and the recorder writing a 30 fps dual movie that is then decoded.
#include "capture/CaptureEngine.h"

#include "platform/devices/PortalScreenCapture.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/RecordedMovie.h"
#include "support/ToneFile.h"
#include "support/WaylandSession.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <numeric>

namespace tessary {
namespace {

using test::runEventsFor;
using test::WaylandSession;

struct Colour {
    int r, g, b;
};

// For each colour, how many decoded frames of the 1080 × 1920 movie show at least `area`
// pixels of it (within the encoder's error); and how many frames were decoded.
std::pair<std::vector<int>, int> framesShowing(const QString& movie, const std::vector<Colour>& colours, int area) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", movie, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000)) return {{}, -1};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = 1080 * 1920 * 3;
    std::vector<int> showing(colours.size(), 0);
    int frames = 0;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes, ++frames) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(raw.constData() + at);
        std::vector<int> counts(colours.size(), 0);
        // Every fourth pixel of every fourth row is plenty for blocks this large.
        for (int y = 0; y < 1920; y += 4)
            for (int x = 0; x < 1080; x += 4) {
                const std::uint8_t* px = p + (std::ptrdiff_t(y) * 1080 + x) * 3;
                for (std::size_t c = 0; c < colours.size(); ++c)
                    if (std::abs(px[0] - colours[c].r) < 40 && std::abs(px[1] - colours[c].g) < 40 &&
                        std::abs(px[2] - colours[c].b) < 40)
                        ++counts[c];
            }
        for (std::size_t c = 0; c < colours.size(); ++c)
            if (counts[c] * 16 >= area) ++showing[c];
    }
    return {showing, frames};
}

// An engine whose screen is the session's portal screen cast, recording a dual movie of
// `seconds` with system sound into `movie`.
struct WaylandRecording {
    WaylandSession& session;
    std::shared_ptr<ScreenCaptureService> service;
    std::unique_ptr<CaptureEngine> engine;
    ShareableDisplay display;
    std::atomic<int> previews{0};

    explicit WaylandRecording(WaylandSession& s) : session(s) {
        PortalScreenCaptureOptions options;
        options.bus = session.bus();
        options.loadRestoreToken = [] { return std::string(); };
        options.saveRestoreToken = [](const std::string&) {};
        service = makePortalScreenCaptureService(options);
        CaptureEngine::Services services;
        services.screens = service;
        engine = std::make_unique<CaptureEngine>(services);
    }

    ::testing::AssertionResult start() {
        auto content = service->shareableContent(true, true);
        if (!content) return ::testing::AssertionFailure() << "listing: " << content.error().detail;
        display = content->displays.front();
        engine->setPreviewSink([this](const Frame&) { ++previews; });
        engine->setLayout(Layout{});
        engine->setFollowRegion(display.frame);
        engine->setRecordingFPS(30);
        if (auto s = engine->screen().start(ContentFilter::display(display), 60, false, true, std::nullopt, true, false); !s)
            return ::testing::AssertionFailure() << "screen: " << s.error().detail;
        engine->setRenderRate(60);
        engine->startRendering();
        if (!test::waitUntil([&] { return previews.load() > 5 && !engine->screen().latest().isNull(); }))
            return ::testing::AssertionFailure() << "no previews";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult record(const QString& movie, int ms, fixture::RecordedMovie& recorded) {
        Recorder::Configuration configuration;
        configuration.url = movie;
        configuration.width = 1080;
        configuration.height = 1920;
        configuration.fps = 30;
        configuration.bitrate = 8'000'000;
        configuration.includesSystemAudio = true;
        configuration.tracksCursor = true;
        configuration.showsCursor = false;
        configuration.recordsSources = false;
        if (auto s = engine->recorder().start(configuration); !s) return ::testing::AssertionFailure() << "recorder";
        runEventsFor(ms);
        auto finished = fixture::finishAndProbe(engine->recorder(), recorded);
        engine->setActive(false);
        engine->screen().stop();
        return finished;
    }
};

bool runsAlone() { return std::getenv("TESSARY_SERIAL_TEST") != nullptr; }

TEST(WaylandRecordingTest, ADualRecordingShowsTheWaylandWindowsColoursWithSound) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
    if (!runsAlone())
        GTEST_SKIP()
            << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    // Red, green and blue in turn, a third of a second each.
    const std::vector<Colour> colours = {{0xe0, 0x20, 0x20}, {0x20, 0xc0, 0x40}, {0x20, 0x40, 0xe0}};
    ASSERT_TRUE(session.showWindow({"--colours", "e02020,20c040,2040e0", "--period", "333"}));
    QTemporaryDir folder;
    const QString movie = folder.filePath("Recording.mp4");
    WaylandRecording recording(session);
    ASSERT_TRUE(recording.start());
    test::TonePlayer tone(test::writeToneFile(440, 0.4, 6));
    runEventsFor(300);
    fixture::RecordedMovie recorded;
    ASSERT_TRUE(recording.record(movie, 3000, recorded));

    EXPECT_EQ(recorded.width(), 1080);
    EXPECT_EQ(recorded.height(), 1920);
    // How many frames a second reach the movie depends on the machine (a starved one loses
    // frames by the pacing's rule; bench_devices_wayland and bench_recorder measure the rates):
    // here every frame shows the 640 × 480 window (scaled by 4/3 onto the canvas: well over
    // 200 000 pixels) in one of its colours, and the movie follows it as it changes.
    EXPECT_GE(recorded.frames, 10);
    const auto [showing, decoded] = framesShowing(movie, colours, 200000);
    EXPECT_EQ(decoded, recorded.frames);
    EXPECT_EQ(std::accumulate(showing.begin(), showing.end(), 0), decoded) << "frames without the window";
    EXPECT_GE(std::count_if(showing.begin(), showing.end(), [](int n) { return n > 0; }), 2) << "the movie stood still";
    // The background around the window is there too.
    const auto [background, decodedAgain] = framesShowing(movie, {{0x20, 0x40, 0x60}}, 100000);
    EXPECT_EQ(background[0], decodedAgain);
    // The system sound is in the movie.
    EXPECT_EQ(recorded.audioStreams(), 1u);
    EXPECT_GT(probe::maxVolumeDb(movie), -30);
}

TEST(WaylandRecordingTest, AStillScreenKeepsProducingRecordedFrames) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
    if (!runsAlone())
        GTEST_SKIP()
            << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
    WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    // Drawn once: the compositor sends the screen when the cast starts and then nothing.
    ASSERT_TRUE(session.showWindow({"--colours", "e0c020"}));
    QTemporaryDir folder;
    const QString movie = folder.filePath("Still.mp4");
    WaylandRecording recording(session);
    ASSERT_TRUE(recording.start());
    fixture::RecordedMovie recorded;
    ASSERT_TRUE(recording.record(movie, 3000, recorded));
    // The compositor sent one picture; the recording repeats it at every frame it keeps (the
    // pacing may drop some on a busy machine), and every frame shows the window.
    EXPECT_GE(recorded.frames, 10) << "the one picture was not repeated";
    const auto [showing, decoded] = framesShowing(movie, {{0xe0, 0xc0, 0x20}}, 200000);
    EXPECT_EQ(decoded, recorded.frames);
    EXPECT_EQ(showing[0], decoded);
}

}  // namespace
}  // namespace tessary
