// Start-up of the studio and its remembered settings.
#include "StudioFixture.h"

#include "platform/files/Files.h"
#include "support/EventWait.h"
#include "support/FullFileSystem.h"

#include <algorithm>

namespace tessary {
namespace {

using test::StudioFixture;

std::ptrdiff_t indexOf(const std::vector<std::string>& calls, const std::string& call) {
    auto it = std::find(calls.begin(), calls.end(), call);
    return it == calls.end() ? -1 : it - calls.begin();
}

class StudioStartTest : public StudioFixture {};

TEST_F(StudioStartTest, StartsInOrderAndSwitchesCaptureOnlyAfterAccess) {
    model = std::make_unique<StudioModel>(StudioModel::Services{engine, *library, *presets, *settings, clock, &editor, {}});
    const auto& c = engine.calls;
    // Values pushed, then paused, then the timer made; access asked for video, then audio.
    const auto layout = indexOf(c, "setLayout"), look = indexOf(c, "setCameraLook"), fps = indexOf(c, "setRecordingFPS 30"),
               pointer = indexOf(c, "setShowsPointer"), inactive = indexOf(c, "setActive 0"),
               rendering = indexOf(c, "startRendering"), video = indexOf(c, "requestAccess video");
    ASSERT_GE(layout, 0);
    EXPECT_LT(layout, look);
    EXPECT_LT(look, fps);
    EXPECT_LT(fps, pointer);
    EXPECT_LT(pointer, inactive);
    EXPECT_LT(inactive, rendering);
    EXPECT_LT(rendering, video);
    // The default devices were chosen, but access is not answered yet: nothing is configured
    // with a device, and page changes switch nothing.
    EXPECT_EQ(model->cameraID(), std::optional<std::string>("cam1"));
    EXPECT_EQ(model->microphoneID(), std::optional<std::string>("mic1"));
    model->setShowingLibrary(false);
    EXPECT_EQ(engine.count("startCamera"), 0);
    EXPECT_EQ(engine.configures.back(), std::make_pair(std::optional<std::string>(), std::optional<std::string>()));

    clock.settle();  // both answers arrive
    EXPECT_EQ(model->cameraAccess(), AccessState::granted);
    EXPECT_EQ(model->microphoneAccess(), AccessState::granted);
    EXPECT_LT(indexOf(c, "requestAccess video"), indexOf(c, "requestAccess audio"));
    EXPECT_EQ(engine.configures.back(),
              std::make_pair(std::optional<std::string>("cam1"), std::optional<std::string>("mic1")));
    EXPECT_EQ(engine.count("startCamera"), 1);  // the studio page is shown now
    EXPECT_EQ(engine.active, std::optional<bool>(true));
}

TEST_F(StudioStartTest, NothingStoredGivesTheDefaults) {
    engine.defaultCamera = std::nullopt;
    StudioModel& m = start();
    EXPECT_EQ(m.layout(), Layout{});
    EXPECT_EQ(m.output(), OutputSettings::studioDefaults());
    EXPECT_EQ(m.output().fps, 30);
    EXPECT_TRUE(m.cameraLook().isNeutral());
    EXPECT_TRUE(m.showDeviceFrame());
    EXPECT_FALSE(m.showPlatformOverlay());
    EXPECT_FALSE(m.showsCameraBubble());
    EXPECT_FALSE(m.recordsSystemAudio());
    EXPECT_EQ(m.cameraID(), std::nullopt);
    EXPECT_TRUE(m.showingLibrary());
}

TEST_F(StudioStartTest, StoredValuesAreReadAndBadOnesFallBack) {
    Layout stored;
    stored.mode = CaptureMode::desktop;
    stored.split = 0.7;
    ASSERT_TRUE(settings->setJson("layout", *encodeJson(stored)));
    ASSERT_TRUE(settings->setJson("output", Json{{"fps", "sixty"}}));
    CameraLook look;
    look.warmth = 0.4;
    ASSERT_TRUE(settings->setJson("cameraLook", *encodeJson(look)));
    settings->setString("showDeviceFrame", "yes");
    settings->setString("cameraID", "gone");
    engine.cameraList.push_back({"cam2", "Camera Two"});
    settings->setString("microphoneID", "mic1");

    StudioModel& m = start();
    EXPECT_EQ(m.layout().mode, CaptureMode::dual);  // desktop mode waits for the launcher
    EXPECT_DOUBLE_EQ(m.layout().split, 0.7);
    EXPECT_EQ(m.output(), OutputSettings::studioDefaults());
    EXPECT_EQ(m.cameraLook(), look);
    EXPECT_TRUE(m.showDeviceFrame());
    EXPECT_EQ(m.cameraID(), std::optional<std::string>("cam1"));                  // the stored one is gone
    EXPECT_EQ(settings->string("cameraID"), std::optional<std::string>("gone"));  // kept until assigned

    // 400 ms after start-up the layout is written back, as dual.
    clock.advance(0.39);
    EXPECT_EQ(decodeJson<Layout>(*settings->json("layout"))->mode, CaptureMode::desktop);
    clock.advance(0.02);
    EXPECT_EQ(decodeJson<Layout>(*settings->json("layout"))->mode, CaptureMode::dual);
}

TEST_F(StudioStartTest, LookChangesInQuickSuccessionAreWrittenOnceWithTheLast) {
    StudioModel& m = start();
    clock.advance(1);
    CameraLook look;
    for (int i = 1; i <= 5; ++i) {
        look.brightness = 0.1 * i;
        m.setCameraLook(look);
        clock.advance(0.05);  // five changes within 250 ms
    }
    // Nothing is written while changes keep coming within 300 ms of each other...
    EXPECT_FALSE(settings->contains("cameraLook"));
    clock.advance(0.24);
    EXPECT_FALSE(settings->contains("cameraLook"));
    // ...then once, the last look.
    clock.advance(0.02);
    EXPECT_EQ(*decodeJson<CameraLook>(*settings->json("cameraLook")), look);
}

TEST_F(StudioStartTest, ImmediateSettingsAndTheQuitFlush) {
    StudioModel& m = start();
    m.setCameraID(std::nullopt);
    EXPECT_FALSE(settings->contains("cameraID"));
    m.setShowsCameraBubble(true);
    EXPECT_EQ(settings->boolValue("showsCameraPreview"), std::optional<bool>(true));
    OutputSettings o = m.output();
    o.fps = 60;
    m.setOutput(o);
    EXPECT_EQ(decodeJson<OutputSettings>(*settings->json("output"))->fps, 60);
    EXPECT_EQ(engine.calls.back(), "setShowsPointer");

    // A pending layout write is not lost at quit.
    Layout l = m.layout();
    l.split = 0.42;
    m.setLayout(l);
    m.flushSettings();
    Settings reread(settings->filePath());
    EXPECT_DOUBLE_EQ(decodeJson<Layout>(*reread.json("layout"))->split, 0.42);
}

// Settings that cannot be written (the disk is full) are told once, naming the file; the file
// keeps what it held.
TEST_F(StudioStartTest, SettingsThatCannotBeSavedAreToldNamingTheFile) {
    test::FullFileSystem disk;
    if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
    presets.reset();
    settings = std::make_unique<Settings>(disk.filePath("settings.json"));
    presets = std::make_unique<PresetStore>(*settings);
    StudioModel& m = start();
    settings->setString("editorPane", "captions");
    m.flushSettings();
    const QByteArray before = *files::readAll(settings->filePath());
    ASSERT_TRUE(disk.fill());

    m.setShowsCameraBubble(!m.showsCameraBubble());
    m.flushSettings();
    ASSERT_TRUE(test::waitUntil([&] { return m.toast().has_value(); }));
    EXPECT_EQ(m.toast()->symbol, "exclamationmark.triangle.fill");
    EXPECT_TRUE(m.toast()->message.contains("settings.json")) << m.toast()->message.toStdString();
    EXPECT_TRUE(m.toast()->message.contains("No space left")) << m.toast()->message.toStdString();
    EXPECT_EQ(*files::readAll(settings->filePath()), before);
    // Gone while the disk is still there to take the last write.
    disk.makeRoom();
    model.reset();
    presets.reset();
    settings.reset();
}

TEST_F(StudioStartTest, OnlyARealPageChangeSchedulesACaptureDecision) {
    StudioModel& m = start();
    const auto before = engine.calls.size();
    m.setShowingLibrary(true);  // already shown
    clock.settle();
    EXPECT_EQ(engine.calls.size(), before);
    m.setShowingLibrary(false);
    clock.settle();
    EXPECT_GT(engine.calls.size(), before);
}

}  // namespace
}  // namespace tessary
