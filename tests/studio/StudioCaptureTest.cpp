// When capture runs, and what the screen stream is asked to show.
#include "StudioFixture.h"

#include <QCoreApplication>

namespace tessary {
namespace {

using test::application;
using test::display;
using test::window;

class StudioCaptureTest : public test::StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        ShareableContent content;
        content.displays = {display(2, {0, 0, 1512, 982}, true), display(10, {1512, 0, 1920, 1080})};
        content.mainDisplayID = 2;
        const auto notes = application("org.notes", "Notes", 40);
        content.applications = {notes};
        content.windows = {window(7, "Shopping", {100, 100, 600, 400}, notes)};
        engine.content = content;
    }
};

TEST_F(StudioCaptureTest, TheLibraryAndBackWithinTheGraceKeepsCaptureThenItStops) {
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.settle();
    EXPECT_TRUE(engine.cameraRunning);
    EXPECT_TRUE(engine.screenRunning);
    EXPECT_TRUE(m.meter()->isActive());
    ASSERT_FALSE(engine.screenStarts.empty());
    EXPECT_EQ(test::FakeStudioEngine::describe(engine.screenStarts.back()), "d2 30");
    const auto starts = engine.screenStarts.size();

    // To the library and back within 4 s: the render loop pauses at once, nothing restarts.
    m.setShowingLibrary(true);
    clock.settle();
    EXPECT_EQ(engine.active, std::optional<bool>(false));
    clock.advance(3.9);
    m.setShowingLibrary(false);
    clock.settle();
    EXPECT_EQ(engine.active, std::optional<bool>(true));
    clock.advance(10);
    EXPECT_TRUE(engine.cameraRunning);
    EXPECT_EQ(engine.count("startCamera"), 1);
    EXPECT_EQ(engine.screenStarts.size(), starts);

    // To the library for good: 4 s later camera, meter and stream stop.
    m.setShowingLibrary(true);
    clock.settle();
    clock.advance(3.99);
    EXPECT_TRUE(engine.cameraRunning);
    clock.advance(0.02);
    EXPECT_FALSE(engine.cameraRunning);
    EXPECT_FALSE(engine.screenRunning);
    EXPECT_FALSE(m.meter()->isActive());
}

TEST_F(StudioCaptureTest, TriggersInOneTurnMakeOneDecision) {
    StudioModel& m = start();
    const int before = engine.count("setActive 1") + engine.count("setActive 0");
    m.setShowingLibrary(false);
    m.openEditor(QStringLiteral("/r/a.mp4"));
    m.willStartDesktopRecording();
    clock.settle();
    EXPECT_EQ(engine.count("setActive 1") + engine.count("setActive 0"), before + 1);
    EXPECT_EQ(engine.active, std::optional<bool>(true));  // the desktop start needs capture
}

TEST_F(StudioCaptureTest, StreamStepsRunOneAtATimeInOrderWithTheSelectionOfTheirTime) {
    engine.screenLatency = 0.05;
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.advance(1);
    engine.screenStarts.clear();
    // Five changes in one turn: the first step starts at once, each later one when the one
    // before has ended, reading the selection of that moment.
    for (const char* id : {"w7", "d2", "aorg.notes", "d2", "d10"}) m.setScreenID(QString::fromLatin1(id));
    clock.advance(0.12);
    EXPECT_EQ(engine.screenStarts.size(), 3u);  // at 0, 0.05 and 0.10 s: one at a time
    m.setScreenID(QStringLiteral("aorg.notes"));
    clock.advance(1);
    std::vector<std::string> shown;
    for (const auto& r : engine.screenStarts) shown.push_back(test::FakeStudioEngine::describe(r));
    EXPECT_EQ(shown, (std::vector<std::string>{"w7 30", "d10 30", "d10 30", "d2 30", "d2 30", "d2 30"}));
    EXPECT_TRUE(engine.screenStarts.back().filter.includesOnly());  // the app: its windows only
}

TEST_F(StudioCaptureTest, AClosedWindowMovesTheSelectionToADisplayWithANotice) {
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.settle();
    m.setScreenID(QStringLiteral("w7"));
    clock.settle();
    engine.screenRunning = false;
    engine.stopHandler(DeviceError{DeviceErrorCode::windowClosed, "gone"});
    QCoreApplication::processEvents();  // the stop hops to the GUI thread
    clock.settle();
    EXPECT_EQ(m.screenID(), std::optional<QString>("d10"));  // "d10" sorts before "d2"
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.toast()->message, "The window closed. Showing your display instead.");
    EXPECT_EQ(m.toast()->symbol, "macwindow.badge.plus");
    EXPECT_EQ(test::FakeStudioEngine::describe(engine.screenStarts.back()), "d10 30");

    // A display that goes away keeps the selection and shows the error.
    engine.stopHandler(DeviceError{DeviceErrorCode::displayNotFound, "unplugged"});
    QCoreApplication::processEvents();
    EXPECT_EQ(m.screenID(), std::optional<QString>("d10"));
    EXPECT_EQ(m.screenError(),
              std::optional<QString>(QString::fromUtf8(deviceErrorMessage(DeviceErrorCode::displayNotFound))));
}

TEST_F(StudioCaptureTest, WhatTheStreamShowsByModeAndSettings) {
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.settle();
    // Camera mode: no stream without the computer's sound, a sound-only one with it.
    m.setMode(CaptureMode::camera);
    clock.settle();
    EXPECT_FALSE(engine.screenRunning);
    m.setRecordsSystemAudio(true);
    clock.settle();
    EXPECT_EQ(test::FakeStudioEngine::describe(engine.screenStarts.back()), "d2 1 audio-only");
    // Dual mode: the display without the studio's own windows while hideSelf is on.
    m.setMode(CaptureMode::dual);
    clock.settle();
    const ScreenStreamRequest& dual = engine.screenStarts.back();
    EXPECT_EQ(test::FakeStudioEngine::describe(dual), "d2 30");
    EXPECT_TRUE(dual.capturesAudio);
    // A failed start is shown; the next good one clears it.
    engine.screenStartFailure = DeviceError{DeviceErrorCode::captureFailed, "x"};
    m.setScreenID(QStringLiteral("d10"));
    clock.settle();
    EXPECT_TRUE(m.screenError());
    engine.screenStartFailure.reset();
    m.setScreenID(QStringLiteral("d2"));
    clock.settle();
    EXPECT_FALSE(m.screenError());
    // An identifier in no table leaves the stream as it was.
    const auto starts = engine.screenStarts.size();
    m.setScreenID(QStringLiteral("w999"));
    clock.settle();
    EXPECT_EQ(engine.screenStarts.size(), starts);
}

}  // namespace
}  // namespace tessary
