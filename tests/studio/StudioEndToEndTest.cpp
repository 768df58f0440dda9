// The studio driven as its page drives it, on the real capture road: the Xvfb screen, a tone
// played into the null sink as the computer's sound, the real engine, recorder and library.
#include "FakeEditorHost.h"

#include "studio/Library.h"
#include "studio/LiveStudioEngine.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"

#include "capture/CaptureEngine.h"
#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/ToneFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;

TEST(StudioEndToEndTest, ADualRecordingWithCountdownLandsInTheRecordingsFolder) {
    if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test display and sound server";
    if (!std::getenv("TESSARY_SERIAL_TEST"))
        GTEST_SKIP()
            << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1, CTest's recording. copy)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Settings settings(dir.filePath("settings.json"));
    Library library(Library::Options{dir.filePath("Recordings"), dir.filePath("Cache"), {}});
    PresetStore presets(settings);
    auto scheduler = StudioScheduler::eventLoop();
    test::FakeEditorHost editor;
    auto engine = std::make_unique<CaptureEngine>();
    auto live = std::make_unique<LiveStudioEngine>(*engine);
    auto model = std::make_unique<StudioModel>(
        StudioModel::Services{*live, library, presets, settings, *scheduler, &editor, [](const QString&) {}});
    StudioModel& m = *model;

    // The page: dual mode, countdown on, the computer's sound recorded, the studio shown.
    ASSERT_EQ(m.layout().mode, CaptureMode::dual);
    ASSERT_TRUE(m.output().countdown);
    m.setRecordsSystemAudio(true);
    m.setShowingLibrary(false);
    ASSERT_TRUE(waitUntil([&] { return m.captureRunning() && !engine->screen().latest().isNull(); }))
        << "the screen stream did not start: " << m.screenErrorText().toStdString();
    EXPECT_EQ(m.screenAccess(), AccessState::granted);
    EXPECT_FALSE(m.screenOptions().empty());
    EXPECT_FALSE(m.screenThumbnails().empty());

    test::TonePlayer tone(test::writeToneFile(440, 0.4, 12));
    m.toggleRecording();
    EXPECT_EQ(m.recordingState(), RecordingState::countdown(3));
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().phase == RecordingState::Phase::recording; }));
    QElapsedTimer recorded;
    recorded.start();
    runEventsFor(3000);
    m.toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().isIdle(); })) << "the recording did not finish";
    // Nothing went wrong; a machine too busy to render every frame is told so, and only that.
    if (m.toast()) {
        EXPECT_TRUE(m.toastMessage().startsWith("The computer was too busy")) << m.toastMessage().toStdString();
    }

    // The movie went to the library's folder and to the editor.
    ASSERT_EQ(editor.opened.size(), 1u);
    const QString movie = editor.opened[0];
    EXPECT_EQ(QFileInfo(movie).absolutePath(), QFileInfo(library.folder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(movie).fileName().startsWith("Brimvo Studio "));
    const auto report = probe::ffprobe(movie);
    ASSERT_TRUE(report);
    const auto video = probe::streamsOf(*report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].value("width", 0), 1080);
    EXPECT_EQ(video[0].value("height", 0), 1920);
    const double duration = std::stod((*report)["format"].value("duration", std::string("0")));
    EXPECT_NEAR(duration, 3.0, 0.6);
    ASSERT_GE(probe::streamsOf(*report, "audio").size(), 1u);
    EXPECT_GT(probe::maxVolumeDb(movie), -30);  // the tone is in it
    for (std::string_view suffix : {std::string_view(".screen.mov"), std::string_view(SourceStore::suffix),
                                    std::string_view(CursorTrackStore::suffix), CameraTrackStore::suffix})
        EXPECT_TRUE(QFileInfo::exists(files::sidecarPath(movie, suffix))) << suffix;
    EXPECT_TRUE(waitUntil([&] { return library.count() == 1; }));

    // A discarded take leaves nothing behind.
    m.setShowingLibrary(false);
    OutputSettings o = m.output();
    o.countdown = false;
    m.setOutput(o);
    m.toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().phase == RecordingState::Phase::recording; }));
    runEventsFor(1000);
    m.discardRecording(false);
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().isIdle(); }));
    EXPECT_EQ(m.toastMessage(), "Recording deleted");
    library.reload();
    EXPECT_TRUE(waitUntil([&] { return !library.isScanning() && library.count() == 1; }));

    // A take whose sidecars cannot be written (a file where the ".edits" folder goes, which
    // holds for root too): the movie is kept and opens, and the user is told.
    const QString edits = files::sidecarFolder(movie);
    ASSERT_TRUE(QDir().rename(edits, edits + "-aside"));
    {
        QFile blocker(edits);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    m.setShowingLibrary(false);
    m.toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().phase == RecordingState::Phase::recording; }));
    runEventsFor(1000);
    m.toggleRecording();
    ASSERT_TRUE(waitUntil([&] { return m.recordingState().isIdle(); })) << "the recording did not finish";
    EXPECT_TRUE(m.toastMessage().startsWith("The recording was saved without its editing details."))
        << m.toastMessage().toStdString();
    ASSERT_EQ(editor.opened.size(), 2u);
    const auto kept = probe::ffprobe(editor.opened[1]);
    ASSERT_TRUE(kept) << "the movie is kept";
    EXPECT_EQ(probe::streamsOf(*kept, "video").size(), 1u);

    model.reset();
    live.reset();
}

}  // namespace
}  // namespace tessary
