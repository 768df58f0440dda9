// A real recording through the whole live road: the X screen of the test display (Xvfb) with a
// moving window, system sound from a tone played into the null sink, pointer clicks sent with
// XTest, the engine ticking at 60 per second and the recorder writing a 30 fps dual movie.
#include "capture/CaptureEngine.h"

#include "document/CursorTrack.h"
#include "platform/devices/HostClock.h"
#include "platform/devices/X11TestWindow.h"
#include "support/EventWait.h"
#include "support/RecordedMovie.h"
#include "support/ToneFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <regex>
#include <vector>

namespace tessary {
namespace {

using test::runEventsFor;

// The test's own connection to the display, for the pointer.
class XPointer {
public:
    XPointer() {
        m_c = xcb_connect(nullptr, nullptr);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~XPointer() { xcb_disconnect(m_c); }
    void moveTo(int x, int y) {
        xcb_warp_pointer(m_c, XCB_NONE, m_root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        sync();
    }
    void click() {
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        sync();
        // Held over several ticks (a person holds a click about this long): still one click, and
        // seen even when a busy two-core machine stretches a tick.
        runEventsFor(150);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        sync();
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

// Pixels darker than mid-grey in a small square of a BGRA picture.
int darkPixels(const std::uint8_t* bgra, int stride, int cx, int cy, int half) {
    int dark = 0;
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x)
            if (bgra[std::ptrdiff_t(y) * stride + x * 4 + 1] < 128) ++dark;
    return dark;
}

// Decodes every frame of the movie as 1080 × 1920 BGRA and counts the frames showing dark
// pixels around (cx, cy), and the frames decoded.
std::pair<int, int> recordedFramesWithDarkSpot(const QString& movie, int cx, int cy) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", movie, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    if (!ffmpeg.waitForFinished(tessary::test::scaled(120000))) return {-1, -1};
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    const int frameBytes = 1080 * 1920 * 4;
    int withSpot = 0, frames = 0;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes, ++frames)
        if (darkPixels(reinterpret_cast<const std::uint8_t*>(raw.constData() + at), 1080 * 4, cx, cy, 12) > 0) ++withSpot;
    return {withSpot, frames};
}

TEST(CaptureEngineRecordingTest, FourSecondsOfDualRecordingWithPointerClicksAndSystemSound) {
    if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test display and sound server";
    if (!std::getenv("TESSARY_SERIAL_TEST"))
        GTEST_SKIP() << "records the display in real time: runs alone (TESSARY_SERIAL_TEST=1, CTest's serial. copy)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString movie = folder.filePath("Recording.mp4");

    // A white window under the pointer, and a window of colours moving beside it.
    test::X11TestWindow backdrop({.x = 0, .y = 0, .width = 2560, .height = 700, .quadrants = false, .colour = 0xffffff});
    test::X11TestWindow mover({.x = 100, .y = 900, .width = 300, .height = 200});
    XPointer pointer;
    // On the dual canvas the 2560 × 1440 screen fills 1080 × 960 at 2/3 scale, its sides cut by
    // 313 pixels: the desktop point (1280, 330) is the canvas point (540, 220).
    pointer.moveTo(1280, 330);
    const int spotX = 540, spotY = 220;

    CaptureEngine engine;
    std::atomic<int> previewsWithPointer{0}, previews{0};
    engine.setPreviewSink([&](const Frame& frame) {
        ++previews;
        if (frame.width() == 1080 && darkPixels(frame.data(), frame.stride(), spotX, spotY, 12) > 3) ++previewsWithPointer;
    });
    auto content = ScreenCaptureService::standard()->shareableContent(true, true);
    ASSERT_TRUE(content.ok());
    const ShareableDisplay display = *content->display(content->mainDisplayID);
    engine.setLayout(Layout{});
    engine.setFollowRegion(display.frame);
    engine.setRecordingFPS(30);
    ASSERT_TRUE(engine.screen().start(ContentFilter::display(display), 60, false, true, std::nullopt, true, false).ok());
    engine.setRenderRate(60);
    engine.startRendering();
    // The screen stream and first previews take a moment to come up, longer on a busy machine.
    ASSERT_TRUE(test::waitUntil([&] { return previews.load() > 5; }));

    test::TonePlayer tone(test::writeToneFile(440, 0.4, 6));
    runEventsFor(300);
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
    ASSERT_TRUE(engine.recorder().start(configuration).ok());
    const double started = hostTimeSeconds();

    std::vector<double> clicksSent;
    QElapsedTimer clock;
    clock.start();
    bool clicked1 = false, clicked2 = false;
    while (clock.elapsed() < 4000) {
        const int step = int(clock.elapsed() / 50);
        mover.moveResize(100 + (step * 23) % 1800, 900 + (step * 7) % 300, 300, 200);
        if (!clicked1 && clock.elapsed() >= 1000) {
            clicksSent.push_back(hostTimeSeconds() - started);
            pointer.click();
            clicked1 = true;
        }
        if (!clicked2 && clock.elapsed() >= 2500) {
            clicksSent.push_back(hostTimeSeconds() - started);
            pointer.click();
            clicked2 = true;
        }
        runEventsFor(20);
    }
    fixture::RecordedMovie recorded;
    ASSERT_TRUE(fixture::finishAndProbe(engine.recorder(), recorded));
    engine.setActive(false);
    engine.screen().stop();

    EXPECT_EQ(recorded.width(), 1080);
    EXPECT_EQ(recorded.height(), 1920);
    // Each frame on a slot of its own at 30 a second: never more frames than the movie's length
    // holds. How many of them a busy machine keeps is bench_capture_engine's figure
    // (frames_written and dropped of its recording row); here it is only recorded.
    const int frames = recorded.frames;
    const double movieSeconds = std::stod(recorded.video.value("duration", std::string("0")));
    RecordProperty("frames", frames);
    RecordProperty("tick_p99_ms", std::to_string(engine.tickDurationPercentileMs(0.99)));
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, int(std::lround(movieSeconds * 30)) + 1) << "in " << movieSeconds << " s";

    // One pointer sample per recorded frame (the movie may repeat a picture across a gap of
    // frames a busy machine dropped), the two clicks in order within the movie (how far from the
    // moment each was sent is recorded: a figure of the machine).
    auto track = CursorTrackStore::load(movie);
    ASSERT_TRUE(track.ok());
    EXPECT_EQ(std::int64_t(track->t.size()), recorded.finished.framesKept);
    EXPECT_GE(frames, recorded.finished.framesKept);
    ASSERT_EQ(track->clicks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GE(track->clicks[i], 0) << "click " << i;
        EXPECT_LE(track->clicks[i], movieSeconds) << "click " << i;
        RecordProperty("click_" + std::to_string(i) + "_late_ms", std::to_string(1000 * (track->clicks[i] - clicksSent[i])));
    }
    EXPECT_LT(track->clicks[0], track->clicks[1]);
    EXPECT_NEAR(track->x.at(0), 0.5, 0.01);
    EXPECT_TRUE(track->v.at(0));

    // The system sound is in the movie.
    EXPECT_EQ(recorded.audioStreams(), 1u);
    EXPECT_GT(probe::maxVolumeDb(movie), -30);

    // The preview shows the pointer; no recorded frame does.
    EXPECT_GT(previewsWithPointer.load(), 0);
    const auto [withSpot, decoded] = recordedFramesWithDarkSpot(movie, spotX, spotY);
    EXPECT_EQ(decoded, frames);
    EXPECT_EQ(withSpot, 0);
}

}  // namespace
}  // namespace tessary
