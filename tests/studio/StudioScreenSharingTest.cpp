// What the studio says and does when the screen cannot be had: each failure's own message, the
// picker offered again where that can help, a running stream and its sound kept, and no take
// without a screen.
#include "StudioFixture.h"

#include "support/EventWait.h"

#include <QCoreApplication>

namespace tessary {
namespace {

using test::display;

class StudioScreenSharingTest : public test::StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        engine.content = chosenDisplay();
    }
    static ShareableContent chosenDisplay() {
        ShareableContent content;
        content.displays = {display(5, {0, 0, 1280, 720}, true)};
        content.mainDisplayID = 5;
        return content;
    }
};

TEST_F(StudioScreenSharingTest, EachListingFailureShowsItsOwnMessageAndOnlyARefusedPermissionIsDenied) {
    struct Case {
        DeviceErrorCode code;
        bool denied;
        bool choiceHelps;
    };
    const Case cases[] = {
        {DeviceErrorCode::sharingRefused, false, true}, {DeviceErrorCode::portalUnavailable, false, false},
        {DeviceErrorCode::captureFailed, false, true},  {DeviceErrorCode::displayServerUnavailable, false, false},
        {DeviceErrorCode::accessDenied, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(deviceErrorMessage(c.code));
        model.reset();
        engine.content = DeviceError{c.code, "told by the system"};
        StudioModel& m = start();
        m.setShowingLibrary(false);
        clock.settle();
        EXPECT_EQ(m.screenAccess() == AccessState::denied, c.denied);
        EXPECT_EQ(m.screenUnavailable(), !c.denied);
        if (!c.denied) {
            EXPECT_EQ(m.screenErrorText().toStdString(), deviceErrorMessage(c.code));
        }
        EXPECT_EQ(m.screenChoiceHelps(), c.choiceHelps);
    }
}

TEST_F(StudioScreenSharingTest, ChoosingAgainAfterARefusalClearsTheMessageAndStartsTheStream) {
    engine.content = DeviceError{DeviceErrorCode::sharingRefused, "response 1"};
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.settle();
    ASSERT_TRUE(m.screenUnavailable());
    EXPECT_FALSE(engine.screenRunning);

    engine.content = chosenDisplay();
    m.chooseScreenAgain();
    clock.settle();
    EXPECT_FALSE(m.screenUnavailable());
    EXPECT_EQ(m.screenErrorText(), QString());
    EXPECT_EQ(m.screenAccess(), AccessState::granted);
    EXPECT_TRUE(engine.screenRunning);
}

TEST_F(StudioScreenSharingTest, AFailedReloadOnATabSwitchKeepsTheStreamAndTheTakesSystemSound) {
    StudioModel& m = warmStudio(false);
    m.setRecordsSystemAudio(true);
    clock.settle();
    ASSERT_TRUE(engine.screenRunning);
    ASSERT_EQ(m.screenAccess(), AccessState::granted);

    // The screen page's visit reloads the sources; this time the desktop's service fails.
    engine.content = DeviceError{DeviceErrorCode::captureFailed, "response 2"};
    m.refreshScreenSources();
    clock.settle();
    EXPECT_NE(m.screenAccess(), AccessState::denied);
    EXPECT_TRUE(engine.screenRunning);

    m.toggleRecording();
    clock.settle();
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    ASSERT_EQ(engine.recorderStarts.size(), 1u);
    EXPECT_TRUE(engine.recorderStarts.back().includesSystemAudio);
}

TEST_F(StudioScreenSharingTest, ATakeWithoutAScreenStreamDoesNotStartAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(test::FakeStudioEngine&)> set;
        DeviceErrorCode code;
    };
    const Case cases[] = {
        {"the picker was refused",
         [](test::FakeStudioEngine& e) {
             e.content = DeviceError{DeviceErrorCode::sharingRefused, "response 1"};
         },
         DeviceErrorCode::sharingRefused},
        {"the stream did not start",
         [](test::FakeStudioEngine& e) {
             e.screenStartFailure = DeviceError{DeviceErrorCode::captureFailed, "no node"};
         },
         DeviceErrorCode::captureFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model.reset();
        engine.content = chosenDisplay();
        engine.screenStartFailure.reset();
        engine.recorderStarts.clear();
        c.set(engine);
        StudioModel& m = warmStudio(false);
        engine.screenFrame = Frame();
        ASSERT_EQ(m.layout().mode, CaptureMode::dual);

        m.toggleRecording();
        clock.settle();
        clock.advance(5);
        EXPECT_TRUE(m.recordingState().isIdle());
        EXPECT_EQ(engine.count("startRecorder"), 0);
        ASSERT_TRUE(m.toast());
        EXPECT_TRUE(m.toast()->message.contains(QString::fromUtf8(deviceErrorMessage(c.code))))
            << m.toast()->message.toStdString();
    }
}

TEST_F(StudioScreenSharingTest, SharingStoppedByTheDesktopEndsStreamingUntilChosenAgain) {
    StudioModel& m = warmStudio(false);
    ASSERT_TRUE(engine.screenRunning);
    ASSERT_TRUE(engine.stopHandler);
    engine.stopHandler(DeviceError{DeviceErrorCode::sharingEnded, "node removed"});
    ASSERT_TRUE(test::waitUntil([&] { return !m.screenErrorText().isEmpty(); })) << "the stop reached the studio";
    clock.settle();
    EXPECT_TRUE(m.screenChoiceHelps());

    m.toggleRecording();
    clock.settle();
    EXPECT_TRUE(m.recordingState().isIdle());
    EXPECT_EQ(engine.count("startRecorder"), 0);

    m.chooseScreenAgain();
    clock.settle();
    m.toggleRecording();
    clock.settle();
    EXPECT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
}

TEST_F(StudioScreenSharingTest, ATakeNotesWhetherTheDesktopDrewThePointerIntoThePictures) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "the pointer reported apart" : "the pointer drawn in");
        model.reset();
        engine.recorderStarts.clear();
        engine.abilities.reportsPointer = reported;
        StudioModel& m = warmStudio(false);
        m.toggleRecording();
        clock.settle();
        ASSERT_EQ(engine.recorderStarts.size(), 1u);
        EXPECT_EQ(engine.recorderStarts.back().pointerInPicture, !reported);
        m.toggleRecording();
        engine.answerFinish();
        clock.settle();
    }
}

}  // namespace
}  // namespace tessary
