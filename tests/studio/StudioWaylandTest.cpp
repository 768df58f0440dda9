// The studio on a Wayland session, driven as its page drives it: a private headless Wayland
// session whose portal picker answers by itself, a changing test window, a tone played into the
// null sink as the computer's sound, the real engine, recorder and library. The desktop then
// stops sharing the screen in the middle of the take.
#include "FakeEditorHost.h"

#include "studio/Library.h"
#include "studio/LiveStudioEngine.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"

#include "capture/CaptureEngine.h"
#include "platform/devices/PortalScreenCapture.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/ToneFile.h"
#include "support/WaylandSession.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;

// Decoded frames of the 1080 × 1920 movie in which more than `share` of the sampled pixels
// are near the colour.
int framesMostly(const QString& movie, int r, int g, int b, double share) {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", movie, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000)) return -1;
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = 1080 * 1920 * 3;
    int frames = 0;
    for (qsizetype at = 0; at + frameBytes <= raw.size(); at += frameBytes) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(raw.constData() + at);
        int near = 0, sampled = 0;
        for (int y = 0; y < 1920; y += 8)
            for (int x = 0; x < 1080; x += 8, ++sampled) {
                const std::uint8_t* px = p + (std::ptrdiff_t(y) * 1080 + x) * 3;
                near += std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
            }
        if (near > share * sampled) ++frames;
    }
    return frames;
}

TEST(StudioWaylandTest, ADualTakeRecordsTheWaylandWindowWithSoundAndEndsWhenSharingStops) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server";
    if (!std::getenv("TESSARY_SERIAL_TEST"))
        GTEST_SKIP()
            << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
    test::WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.showWindow({"--colours", "e02020,20c040", "--period", "400"}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings settings(dir.filePath("settings.json"));
    Library library(Library::Options{dir.filePath("Recordings"), dir.filePath("Cache"), {}});
    PresetStore presets(settings);
    auto scheduler = StudioScheduler::eventLoop();
    test::FakeEditorHost editor;
    PortalScreenCaptureOptions options;
    options.bus = session.bus();
    options.settings = &settings;
    auto service = makePortalScreenCaptureService(options);
    CaptureEngine::Services services;
    services.screens = service;
    auto engine = std::make_unique<CaptureEngine>(services);
    auto live = std::make_unique<LiveStudioEngine>(*engine, service);
    auto model = std::make_unique<StudioModel>(
        StudioModel::Services{*live, library, presets, settings, *scheduler, &editor, [](const QString&) {}});
    StudioModel& m = *model;

    ASSERT_EQ(m.layout().mode, CaptureMode::dual);
    OutputSettings o = m.output();
    o.countdown = false;
    m.setOutput(o);
    m.setRecordsSystemAudio(true);
    m.setShowingLibrary(false);
    ASSERT_TRUE(waitUntil([&] { return m.captureRunning() && !engine->screen().latest().isNull(); }))
        << "the screen stream did not start: " << m.screenErrorText().toStdString();
    // What the page says on Wayland: the picker chose, no clicks, our windows stay in frame.
    ASSERT_TRUE(waitUntil([&] { return m.screenChosenInPicker(); }));
    EXPECT_FALSE(m.clicksObserved());
    EXPECT_FALSE(m.ownWindowsHideable());
    EXPECT_FALSE(m.pointerRestylable());
    ASSERT_EQ(m.screenOptions().size(), 1u);
    // Titled by its kind (Debian's wlr portal calls every stream a window).
    EXPECT_TRUE(m.screenOptions()[0].title == "Chosen display" || m.screenOptions()[0].title == "Chosen window")
        << m.screenOptions()[0].title.toStdString();
    EXPECT_EQ(m.screenOptions()[0].subtitle, "1280 × 720");
    EXPECT_EQ(session.pickerShown(), 1);
    EXPECT_FALSE(settings.string("screenCastRestoreToken").value_or("").empty());

    test::TonePlayer tone(test::writeToneFile(440, 0.4, 12));
    m.toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().phase == RecordingState::Phase::recording; }));
    runEventsFor(2500);

    // The desktop stops sharing: the take ends by itself, is kept and opens, and the page
    // says why.
    ASSERT_TRUE(session.endScreenSharing());
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().isIdle(); }, 30000)) << "the take did not end";
    EXPECT_EQ(m.screenErrorText().toStdString(), deviceErrorMessage(DeviceErrorCode::sharingEnded));
    ASSERT_EQ(editor.opened.size(), 1u);
    const QString movie = editor.opened[0];
    const auto report = probe::ffprobe(movie);
    ASSERT_TRUE(report) << "the take is kept";
    const auto video = probe::streamsOf(*report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].value("width", 0), 1080);
    EXPECT_EQ(video[0].value("height", 0), 1920);
    const double duration = std::stod((*report)["format"].value("duration", std::string("0")));
    EXPECT_GT(duration, 2.0);
    ASSERT_GE(probe::streamsOf(*report, "audio").size(), 1u);
    EXPECT_GT(probe::maxVolumeDb(movie), -30) << "the tone is in it";
    // The window's two colours each fill a good part of the screen's half in some frames (how
    // many depends on how many frames the machine kept).
    EXPECT_GE(framesMostly(movie, 0xe0, 0x20, 0x20, 0.1), 1);
    EXPECT_GE(framesMostly(movie, 0x20, 0xc0, 0x40, 0.1), 1);

    model.reset();
    live.reset();
}

// Quitting while the portal does not answer Start (its picker is left open): the studio's screen
// work waits for the portal, and the engine goes without waiting for it.
TEST(StudioWaylandTest, QuittingDoesNotWaitForAPortalThatNeverAnswers) {
    test::WaylandSession session;
    TESSARY_REQUIRE_WAYLAND_SESSION(session);
    ASSERT_TRUE(session.holdPicker());
    PortalScreenCaptureOptions options;
    options.bus = session.bus();
    auto service = makePortalScreenCaptureService(options);
    CaptureEngine::Services services;
    services.screens = service;
    CaptureEngine engine(services);
    auto live = std::make_unique<LiveStudioEngine>(engine, service);
    bool answered = false;
    live->screenContent([&](Result<ShareableContent, DeviceError>) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return session.pickerShown() == 1; }, 30000)) << "the picker was not shown";

    // Should the engine wait for the portal, the test says so after a generous while and ends
    // the wait itself.
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        if (changed.wait_for(guard, std::chrono::seconds(90), [&] { return gone; })) return;
        late = true;
        guard.unlock();
        service->interrupt(true);
    });
    live.reset();
    {
        std::lock_guard guard(lock);
        gone = true;
    }
    changed.notify_all();
    watchdog.join();
    EXPECT_FALSE(late) << "destroying the engine waited for the portal's answer to Start";
    runEventsFor(100);
    EXPECT_FALSE(answered) << "a result reached the studio after its engine was gone";
}

}  // namespace
}  // namespace tessary
