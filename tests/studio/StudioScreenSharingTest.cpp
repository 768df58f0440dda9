// What the studio says and does when the screen cannot be had: each failure's own message, the
// picker offered again where that can help, a running stream and its sound kept, and no take
// without a screen.
#include "StudioFixture.h"

#include "support/EventWait.h"

#include <QCoreApplication>

namespace tessary {
namespace {

using test::display;

// Follows the studio when the screen cannot be listed, cannot be streamed or stops being shared.
// Tests put either a list of displays or a `DeviceError` into the fake engine's `content`, then
// let the model ask for it at start-up, on a refresh or through `chooseScreenAgain`.
// `clock.settle` delivers the engine's answers, while a stop reported through `stopHandler`
// arrives by the event loop and is waited for. The model's error text, access state and toast show
// what the user is told, and `recorderStarts` whether a take began.
class StudioScreenSharingTest : public test::StudioFixture {
protected:
    // Every test begins with a screen that can be shared; those about failures replace `content`
    // with an error before they start the model or reload.
    void SetUp() override {
        StudioFixture::SetUp();
        engine.content = chosenDisplay();
    }
    static ShareableContent chosenDisplay() {
        ShareableContent content;
        content.displays = {display(5, {0, 0, 1280, 720}, true)};
        // The main display is the only one listed, so its number matches the 5 given above.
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
    // Only `accessDenied` counts as a refused permission. Choosing again is not offered for a
    // missing portal, a missing display server or unsupported sharing, where another look at the
    // picker would end the same way.
    const Case cases[] = {
        {DeviceErrorCode::sharingRefused, false, true},      {DeviceErrorCode::portalUnavailable, false, false},
        {DeviceErrorCode::captureFailed, false, true},       {DeviceErrorCode::displayServerUnavailable, false, false},
        {DeviceErrorCode::accessDenied, true, true},         {DeviceErrorCode::sharingUnsupported, false, false},
        {DeviceErrorCode::pipeWireUnavailable, false, true}, {DeviceErrorCode::sharingFailed, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(deviceErrorMessage(c.code));
        model.reset();
        engine.content = DeviceError{c.code, "told by the system"};
        StudioModel& m = start();
        // The studio opens on the library; leaving it brings up the page that needs the screen,
        // and settling lets the listing fail.
        m.setShowingLibrary(false);
        clock.settle();
        EXPECT_EQ(m.screenAccess() == AccessState::denied, c.denied);
        // Denied and unavailable exclude each other: a refused permission is shown through the
        // access state, any other failure through its own text.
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
    // A refusal is not final: asking again lists the sources anew, and success has to clear the
    // old message as well as start the stream.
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
    // A failed listing says nothing about permission, so the access granted earlier must not turn
    // into a refusal.
    EXPECT_NE(m.screenAccess(), AccessState::denied);
    EXPECT_TRUE(engine.screenRunning);

    m.toggleRecording();
    clock.settle();
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    ASSERT_EQ(engine.recorderStarts.size(), 1u);
    // The system sound was chosen before the failed reload. It has to reach the recorder still,
    // since the stream it goes with never stopped.
    EXPECT_TRUE(engine.recorderStarts.back().includesSystemAudio);
}

TEST_F(StudioScreenSharingTest, ATakeWithoutAScreenStreamDoesNotStartAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(test::FakeStudioEngine&)> set;
        DeviceErrorCode code;
    };
    // The two rows fail at different points: in the first no source is listed at all, in the
    // second the display is listed but its stream does not start.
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
        // Everything is put back to working order before `set` breaks one thing, so a failure from
        // the row before cannot carry over.
        engine.content = chosenDisplay();
        engine.screenStartFailure.reset();
        engine.recorderStarts.clear();
        c.set(engine);
        StudioModel& m = warmStudio(false);
        // With the frame emptied, no picture already there can pass for a working screen and let
        // the take begin.
        engine.screenFrame = Frame();
        ASSERT_EQ(m.layout().mode, CaptureMode::dual);

        m.toggleRecording();
        clock.settle();
        // Five seconds go well past the 1.5 s limit of the warm-up, so a take that was merely
        // waiting would have started or given up by now.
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
    // The stop is passed on through the event loop, so the error text appears only after events
    // have run; moving the clock alone would not bring it.
    ASSERT_TRUE(test::waitUntil([&] { return !m.screenErrorText().isEmpty(); })) << "the stop reached the studio";
    clock.settle();
    EXPECT_TRUE(m.screenChoiceHelps());

    // A press does not bring the stream back by itself. The user has to choose a screen first, as
    // the second half of the test does.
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
        // This is set before the model is made, so the new stream starts with it. A desktop that
        // reports the pointer apart leaves it out of the pictures, hence the opposite value
        // expected in `pointerInPicture`.
        engine.abilities.reportsPointer = reported;
        StudioModel& m = warmStudio(false);
        m.toggleRecording();
        clock.settle();
        ASSERT_EQ(engine.recorderStarts.size(), 1u);
        EXPECT_EQ(engine.recorderStarts.back().pointerInPicture, !reported);
        // The take is ended and answered before the next turn, so the model is not destroyed in
        // the middle of a recording.
        m.toggleRecording();
        engine.answerFinish();
        clock.settle();
    }
}

// Sharing that stops (the desktop stopped it, or PipeWire went away) is said in its own words:
// while nothing records, without any word of a recording; during a take, as why the take ended
// (it is kept), and the frames lost after it are not put down to a busy computer.
TEST_F(StudioScreenSharingTest, SharingThatStopsIsSaidAsWhatHappened) {
    struct Case {
        DeviceErrorCode code;
        bool recording;
    };
    for (const Case& c : {Case{DeviceErrorCode::sharingEnded, false}, Case{DeviceErrorCode::pipeWireUnavailable, false},
                          Case{DeviceErrorCode::sharingEnded, true}, Case{DeviceErrorCode::pipeWireUnavailable, true}}) {
        SCOPED_TRACE(std::string(deviceErrorMessage(c.code)) + (c.recording ? " during a take" : " while idle"));
        model.reset();
        engine.recorderStarts.clear();
        StudioModel& m = warmStudio(false);
        ASSERT_TRUE(engine.screenRunning);
        if (c.recording) {
            m.toggleRecording();
            clock.settle();
            ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
        }
        const QString said = QString::fromUtf8(deviceErrorMessage(c.code));
        // The checks below look for "record" as the sign of a notice about a take. They would mean
        // nothing if the system message itself contained the word.
        ASSERT_FALSE(said.contains(QStringLiteral("record"), Qt::CaseInsensitive)) << "the message itself speaks of a take";
        engine.stopHandler(DeviceError{c.code, "told by the system"});
        ASSERT_TRUE(test::waitUntil([&] { return !m.screenErrorText().isEmpty(); })) << "the stop reached the studio";
        clock.settle();
        EXPECT_EQ(m.screenErrorText(), said);
        EXPECT_TRUE(m.screenChoiceHelps());
        if (!c.recording) {
            // Having no toast passes too; what is ruled out is one that speaks of a recording when
            // none was running.
            EXPECT_FALSE(m.toast() && m.toast()->message.contains(QStringLiteral("record"), Qt::CaseInsensitive))
                << m.toast()->message.toStdString();
            continue;
        }
        // No one pressed stop: the end of sharing alone moved the take to finishing, so the part
        // recorded so far can be saved.
        ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::finishing);
        // The recorder counted the frames it had no picture for after sharing stopped.
        engine.answerFinish(std::nullopt, {}, 80, 111);
        clock.settle();
        EXPECT_TRUE(m.recordingState().isIdle());
        ASSERT_TRUE(m.toast());
        EXPECT_TRUE(m.toast()->message.startsWith(said)) << m.toast()->message.toStdString();
        // With 80 of 111 frames kept, 31 are missing, about 28 %. That is far over the tenth that
        // normally brings the notice about a busy computer, so the stopped sharing has to take its
        // place.
        EXPECT_FALSE(m.toast()->message.contains(QStringLiteral("busy"))) << m.toast()->message.toStdString();
    }
}

// A take whose screen stream is still on its way (the desktop's sharing hangs, as with PipeWire
// gone) does not wait for it for good: the countdown, or the start without one, ends within
// seconds with a notice, and nothing is recorded.
TEST_F(StudioScreenSharingTest, ATakeDoesNotWaitForAScreenThatNeverComes) {
    for (const bool countdown : {true, false}) {
        SCOPED_TRACE(countdown ? "with the countdown" : "without a countdown");
        model.reset();
        // The first stream has to start at once; the long delay is set only after the studio is
        // warm, so that it affects the second choice alone.
        engine.screenLatency = 0;
        engine.recorderStarts.clear();
        StudioModel& m = warmStudio(countdown);
        ASSERT_TRUE(engine.screenRunning);
        // A new choice whose stream never starts.
        engine.screenLatency = 3600;
        m.chooseScreenAgain();
        clock.settle();
        m.toggleRecording();
        clock.settle();
        // The first 3 s use up the countdown where there is one. The other 12 s give the wait for
        // the screen time to run out, while the stream is still most of an hour away.
        clock.advance(3);
        clock.advance(12);
        EXPECT_TRUE(m.recordingState().isIdle());
        EXPECT_EQ(engine.count("startRecorder"), 0);
        ASSERT_TRUE(m.toast());
        EXPECT_TRUE(m.toast()->message.startsWith(QStringLiteral("Recording did not start.")))
            << m.toast()->message.toStdString();
    }
    engine.screenLatency = 0;
}

}  // namespace
}  // namespace tessary
