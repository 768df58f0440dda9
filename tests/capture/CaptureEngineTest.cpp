#include "capture/CaptureEngine.h"

#include "platform/devices/HostClock.h"
#include "platform/files/Files.h"
#include "platform/image/ImageOps.h"
#include "support/EventWait.h"
#include "support/FinishRecording.h"
#include "support/MediaProbe.h"
#include "support/PatternCamera.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;

// Hands the screen source a picture as its stream would, taken at host time `takenAt` (now
// when not given).
void deliverScreen(CaptureEngine& engine, const Frame& frame, std::optional<double> takenAt = std::nullopt) {
    ScreenSample sample;
    sample.frame = frame;
    sample.info.status = ScreenFrameStatus::complete;
    sample.info.displayTime = takenAt.value_or(hostTimeSeconds());
    engine.screen().didOutputScreenSample(sample);
}

Frame flatFrame(int width, int height, Color color) {
    Frame frame = Frame::allocate(width, height);
    image::fill(frame, color);
    return frame;
}

// Moves the X pointer (the engine reads it from the display server).
void warpPointer(int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // a round trip: applied
    xcb_disconnect(c);
}

struct PreviewLog {
    int count = 0;
    Size lastSize;
    Frame last;
};

class CaptureEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        engine.setPreviewSink([this](const Frame& frame) {
            ++previews.count;
            previews.lastSize = frame.size();
            previews.last = frame;
        });
    }
    // Ticks rendered within `ms` of running events.
    std::int64_t ticksDuring(int ms) {
        const std::int64_t before = engine.framesRendered();
        runEventsFor(ms);
        return engine.framesRendered() - before;
    }

    static CaptureEngine::Services withPatternCameras(std::shared_ptr<CameraBackend> cameras) {
        CaptureEngine::Services services;
        services.cameras.push_back(std::move(cameras));
        return services;
    }

    std::shared_ptr<test::PatternCameraBackend> cameras = std::make_shared<test::PatternCameraBackend>(
        std::vector<test::PatternCameraSpec>{{{"test:grey", "Grey Camera"}, {{640, 360}}, 150},
                                             {{"test:black", "Black Camera"}, {{640, 360}}, 0}});
    CaptureEngine engine{withPatternCameras(cameras)};
    PreviewLog previews;
};

TEST_F(CaptureEngineTest, CanvasFollowsTheLayoutsOrientationAndMode) {
    Layout layout;
    layout.mode = CaptureMode::camera;
    layout.format = CanvasFormat::landscape;
    engine.setLayout(layout);
    engine.startRendering();
    ASSERT_TRUE(waitUntil([&] { return previews.count >= 3; }));
    EXPECT_EQ(previews.lastSize, (Size{1920, 1080}));
    // No camera frame: the whole canvas is the placeholder.
    const std::uint8_t* centre = previews.last.pixel(960, 540);
    EXPECT_NEAR(centre[2], 0.1 * 255, 2);

    layout.format = CanvasFormat::vertical;
    engine.setLayout(layout);
    ASSERT_TRUE(waitUntil([&] { return previews.lastSize == Size{1080, 1920}; }));

    // Desktop canvases come from the same compositor call.
    layout.mode = CaptureMode::desktop;
    engine.setLayout(layout);
    ASSERT_TRUE(waitUntil([&] { return previews.lastSize == Size{1920, 1080}; }));
}

TEST_F(CaptureEngineTest, TimerRunsAtItsRateOnlyWhileActive) {
    engine.setActive(false);
    engine.startRendering();
    EXPECT_EQ(ticksDuring(300), 0) << "the timer is made paused";

    engine.setActive(true);
    engine.setActive(true);  // resumed once, not twice
    const auto at30 = ticksDuring(1000);
    EXPECT_GE(at30, 15);
    EXPECT_LE(at30, 33);

    // On a busy machine ticks may come late, so the rates are compared with each other.
    engine.setRenderRate(60);
    runEventsFor(100);
    const auto at60 = ticksDuring(1000);
    EXPECT_GE(at60, at30 + 10);
    EXPECT_LE(at60, 63);

    // A rate below one tick a second is ignored: the timer keeps its rate.
    engine.setRenderRate(0);
    engine.setRenderRate(-30);
    const auto stillAt60 = ticksDuring(1000);
    EXPECT_GE(stillAt60, at30 + 10);
    EXPECT_LE(stillAt60, 63);

    engine.setActive(false);
    runEventsFor(100);
    EXPECT_EQ(ticksDuring(300), 0);
}

TEST_F(CaptureEngineTest, PreviewDrawsThePointerOnlyWhenTheSwitchIsOn) {
    // A white 2560 × 1440 desktop in the top half of a dual canvas (1080 × 960, filled: the
    // desktop is scaled by 2/3 and its sides are cropped by 313 pixels).
    engine.setLayout(Layout{});
    engine.setFollowRegion(Rect{0, 0, 2560, 1440});
    deliverScreen(engine, flatFrame(2560, 1440, Color::white()));
    warpPointer(1280, 720);  // the canvas point (540, 480)
    engine.startRendering();

    auto darkPixelsNearPointer = [&] {
        if (!previews.last) return -1;
        int dark = 0;
        for (int y = 470; y < 510; ++y)
            for (int x = 530; x < 560; ++x)
                if (previews.last.pixel(x, y)[1] < 128) ++dark;
        return dark;
    };
    // Other tests on the shared display may move the pointer too: put it back while waiting.
    ASSERT_TRUE(waitUntil([&] {
        warpPointer(1280, 720);
        return darkPixelsNearPointer() > 10;
    })) << darkPixelsNearPointer();

    engine.setShowsPointer(false);
    runEventsFor(200);
    previews.last = Frame();
    ASSERT_TRUE(waitUntil([&] { return bool(previews.last); }));
    EXPECT_EQ(darkPixelsNearPointer(), 0);
}

TEST_F(CaptureEngineTest, ContentSizeIsTheCapturedPartOfTheNewestFrame) {
    EXPECT_FALSE(engine.contentSize(Panel::screen));
    EXPECT_FALSE(engine.contentSize(Panel::camera));
    EXPECT_FALSE(engine.cameraStill());
    deliverScreen(engine, flatFrame(640, 360, Color::white()));
    EXPECT_EQ(engine.contentSize(Panel::screen), (Size{640, 360}));
    // A window fitted into a larger frame: only its part counts, rounded to whole pixels.
    ScreenSample fitted;
    fitted.frame = flatFrame(1000, 600, Color::white());
    fitted.info.contentRect = Rect{0, 0, 666.6, 600};
    engine.screen().didOutputScreenSample(fitted);
    EXPECT_EQ(engine.contentSize(Panel::screen), (Size{667, 600}));
}

TEST_F(CaptureEngineTest, CameraPictureGetsItsLookAndStillsRefuseBlackFrames) {
    Layout layout;
    layout.mode = CaptureMode::camera;
    engine.setLayout(layout);
    engine.camera().configure(std::string("test:grey"), std::nullopt);
    engine.camera().start();
    engine.startRendering();
    auto centre = [&](int channel) { return previews.last ? int(previews.last.pixel(540, 960)[channel]) : -1; };
    // The grey camera fills the canvas, brighter than its raw 150 through the camera gamma.
    ASSERT_TRUE(waitUntil([&] { return centre(1) > 150; })) << centre(1);
    EXPECT_NEAR(centre(2), centre(0), 2);
    EXPECT_TRUE(engine.cameraStill());
    EXPECT_EQ(engine.contentSize(Panel::camera), (Size{640, 360}));

    // A warm look turns it reddish.
    CameraLook warm;
    warm.warmth = 1;
    engine.setCameraLook(warm);
    ASSERT_TRUE(waitUntil([&] { return centre(2) > centre(0) + 10; })) << centre(2) << " " << centre(0);

    // Another camera: nothing of the first one is shown; a black camera gives no still.
    engine.camera().configure(std::string("test:black"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return centre(1) >= 0 && centre(1) < 40; })) << centre(1);
    EXPECT_FALSE(engine.cameraStill());
    engine.camera().stop();
    engine.setActive(false);
    runEventsFor(100);
}

// The camera picture is made only where the canvas shows it. A framing that shows more of it
// waits for a picture of the new framing: no canvas ever shows what lies outside the part the
// picture was made for (here it would be the dark of a fresh buffer at the canvas's corners).
TEST_F(CaptureEngineTest, ANewCameraFramingNeverShowsWhatLiesOutsideTheMadePicture) {
    std::atomic<int> shown{0}, dark{0}, centre{0};
    engine.setPreviewSink([&](const Frame& frame) {
        ++shown;
        centre = frame.pixel(540, 960)[1];
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{1077, 2}, std::pair{2, 1917}, std::pair{1077, 1917}})
            if (frame.pixel(x, y)[1] < 100) ++dark;
    });
    Layout tight;
    tight.mode = CaptureMode::camera;
    tight.camera.zoom = 4;
    tight.camera.focus = {0.5, 0.5};
    Layout whole = tight;
    whole.camera.zoom = 1;
    engine.setLayout(tight);
    engine.camera().configure(std::string("test:grey"), std::nullopt);
    engine.camera().start();
    engine.startRendering();
    // Until the first camera picture the canvas is the dark placeholder.
    ASSERT_TRUE(waitUntil([&] { return centre > 150; }));
    dark = 0;
    for (int n = 0; n < 6; ++n) {
        engine.setLayout(n % 2 ? tight : whole);
        const int before = shown;
        ASSERT_TRUE(waitUntil([&] { return shown >= before + 4; }));
    }
    EXPECT_EQ(dark, 0);
    engine.camera().stop();
    engine.setActive(false);
    runEventsFor(100);
}

// Records about a second and returns the finished movie's path (empty on failure).
QString recordBriefly(CaptureEngine& engine, const QString& movie, bool recordsSources) {
    Recorder::Configuration configuration;
    configuration.url = movie;
    configuration.fps = 30;
    configuration.bitrate = 4'000'000;
    configuration.tracksCursor = true;
    configuration.recordsSources = recordsSources;
    if (!engine.recorder().start(configuration).ok()) return {};
    runEventsFor(1000);
    const auto finished = fixture::finishRecording(engine.recorder());
    return finished && finished->ok() ? (*finished)->url : QString();
}

TEST_F(CaptureEngineTest, CameraModeRecordsNeitherPointerNorSources) {
    QTemporaryDir folder;
    Layout layout;
    layout.mode = CaptureMode::camera;
    engine.setLayout(layout);
    engine.setFollowRegion(Rect{0, 0, 2560, 1440});
    deliverScreen(engine, flatFrame(2560, 1440, Color::white()));
    engine.setRenderRate(60);
    engine.startRendering();
    const QString movie = recordBriefly(engine, folder.filePath("Camera.mp4"), true);
    ASSERT_FALSE(movie.isEmpty());
    EXPECT_GT(engine.framesRecorded(), 5);
    // No pointer samples (no ".cursor.json") and no raw sources (no source movies, no ".sources.json").
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, ".cursor.json")));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, ".screen.mov")));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, ".sources.json")));
}

TEST_F(CaptureEngineTest, PreviewSizedScreenFramesAreRecordedButNotKeptAsTheSource) {
    QTemporaryDir folder;
    engine.setLayout(Layout{});
    engine.setFollowRegion(Rect{0, 0, 2560, 1440});
    engine.setShowsPointer(false);  // the samples still reach the recorder
    // A frame that is not the stream's full size (no stream runs: its full size is unknown).
    deliverScreen(engine, flatFrame(1280, 720, Color::white()));
    ASSERT_FALSE(engine.screen().latestIsFull());
    engine.setRenderRate(60);
    engine.startRendering();
    const QString movie = recordBriefly(engine, folder.filePath("Dual.mp4"), true);
    ASSERT_FALSE(movie.isEmpty());
    auto track = CursorTrackStore::load(movie);
    ASSERT_TRUE(track.ok());
    EXPECT_GT(track->t.size(), 5u);  // (where the pointer was is up to the shared display)
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, ".screen.mov")));
}

// A take after a countdown shown on the screen: while the screen's pictures are held nothing is
// recorded; once released, the take begins with the first picture taken after the release
// (the countdown's red picture never shows); where no newer picture comes (a still window) the
// newest is recorded shortly after; a hold nobody releases ends by itself.
TEST_F(CaptureEngineTest, AHeldTakeBeginsWithTheFirstScreenPictureTakenAfterTheRelease) {
    struct Case {
        const char* name;
        bool released;
        bool freshPicture;
        Color first;  // the movie's first picture
    };
    const Color countdown{1, 0, 0, 1}, clear{0, 1, 0, 1};
    for (const Case& k :
         {Case{"released, a fresh picture", true, true, clear}, Case{"released, no newer picture", true, false, countdown},
          Case{"never released", false, false, countdown}}) {
        SCOPED_TRACE(k.name);
        QTemporaryDir folder;
        Layout layout;
        layout.mode = CaptureMode::desktop;
        engine.setLayout(layout);
        engine.setShowsPointer(false);
        engine.setRenderRate(60);
        engine.startRendering();
        deliverScreen(engine, flatFrame(640, 360, countdown));
        engine.holdScreenFrames();
        Recorder::Configuration configuration;
        configuration.url = folder.filePath("Held.mp4");
        configuration.width = 1920;
        configuration.height = 1080;
        configuration.bitrate = 4'000'000;
        const std::int64_t before = engine.framesRecorded();
        ASSERT_TRUE(engine.recorder().start(configuration).ok());
        runEventsFor(400);
        EXPECT_EQ(engine.framesRecorded(), before) << "a frame while held";
        if (k.released) {
            engine.keepScreenFramesFrom(hostTimeSeconds());
            runEventsFor(300);
            EXPECT_EQ(engine.framesRecorded(), before) << "the picture taken before the release was recorded";
            if (k.freshPicture) deliverScreen(engine, flatFrame(640, 360, clear));
        }
        ASSERT_TRUE(waitUntil([&] { return engine.framesRecorded() > before + 10; },
                              int(1000 * (CaptureEngine::kScreenHoldLimit + 2))));
        const auto finished = fixture::finishRecording(engine.recorder());
        ASSERT_TRUE(finished && finished->ok());
        const QImage first = probe::frameAt((*finished)->url, 0);
        ASSERT_FALSE(first.isNull());
        const QColor centre = first.pixelColor(first.width() / 2, first.height() / 2);
        EXPECT_NEAR(centre.redF(), k.first.r, 0.1) << centre.name().toStdString();
        EXPECT_NEAR(centre.greenF(), k.first.g, 0.1) << centre.name().toStdString();
        engine.setActive(false);
        runEventsFor(50);
        engine.setActive(true);
    }
}

}  // namespace
}  // namespace tessary
