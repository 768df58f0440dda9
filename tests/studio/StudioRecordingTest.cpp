// The recording state machine on the fake engine: countdown, warm-up, pause, stop, discard.
#include "StudioFixture.h"

#include <QCoreApplication>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;

// Drives the studio's recording from press to saved movie, using a fake engine and a clock that
// the tests move by hand. A test gets its model from `warmStudio`, whose argument chooses between
// a three-second countdown (true) and an immediate start (false). Pressing `toggleRecording` then
// moves the state through countdown or warm-up, recording and finishing. Finishing lasts until the
// engine reports back, which a test does with `answerFinish` after a stop or with `clock.settle`
// after a discard. Results are read from the model's state and toast, the engine's
// `recorderStarts` and the editor's `opened` list.
class StudioRecordingTest : public test::StudioFixture {};

TEST_F(StudioRecordingTest, CountdownShowsThreeTwoOneAndStartsAtThreeSeconds) {
    StudioModel& m = warmStudio(true);
    const double pressed = clock.now();
    m.toggleRecording();
    EXPECT_EQ(m.recordingState(), RecordingState::countdown(3));
    EXPECT_EQ(engine.renderRate, 60);  // already while counting down
    EXPECT_EQ(engine.calls.back(), "setScreenRecording 1 60");
    clock.advance(1);
    EXPECT_EQ(m.recordingState(), RecordingState::countdown(2));
    clock.advance(1);
    EXPECT_EQ(m.recordingState(), RecordingState::countdown(1));
    // This stops 10 ms short of the third second (1 + 1 + 0.99 = 2.99), so a recorder that starts
    // early is caught before the last step completes the countdown.
    clock.advance(0.99);
    EXPECT_TRUE(engine.recorderStarts.empty());
    clock.advance(0.01);
    ASSERT_EQ(m.recordingState().phase, Phase::recording);
    // `since` is the clock time at which recording began, not the time of the press, so the whole
    // countdown lies between the two.
    EXPECT_NEAR(m.recordingState().since - pressed, 3.0, 1e-6);
    ASSERT_EQ(engine.recorderStarts.size(), 1u);
    EXPECT_TRUE(engine.recorderStarts[0].url.endsWith(".mp4"));
}

TEST_F(StudioRecordingTest, PressDuringCountdownCancelsWithoutAFile) {
    StudioModel& m = warmStudio(true);
    m.toggleRecording();
    // At 1.5 s the countdown is between two of its steps, so the cancel has to stop a timer that
    // is still waiting.
    clock.advance(1.5);
    m.toggleRecording();
    EXPECT_TRUE(m.recordingState().isIdle());
    EXPECT_EQ(engine.renderRate, 30);
    // The countdown would have ended 1.5 s from here. Going 5 s on shows that no leftover step
    // starts a recorder after the cancel.
    clock.advance(5);
    EXPECT_TRUE(engine.recorderStarts.empty());
    EXPECT_TRUE(m.recordingState().isIdle());
}

TEST_F(StudioRecordingTest, PauseHoldsTheShownTime) {
    StudioModel& m = warmStudio(false);
    m.toggleRecording();  // warm: starts at once
    ASSERT_EQ(m.recordingState().phase, Phase::recording);
    clock.advance(10);
    m.togglePause();
    EXPECT_NEAR(m.recordingElapsed(), 10, 1e-6);
    // Time spent paused must not count. By the end 17 s have passed on the clock (10 + 5 + 2), but
    // the shown time is 12 s.
    clock.advance(5);
    EXPECT_NEAR(m.recordingElapsed(), 10, 1e-6);
    // Resuming must carry on from the held value; counting from the original start would make the
    // shown time jump to 15 s.
    m.togglePause();
    EXPECT_NEAR(m.recordingElapsed(), 10, 1e-6);
    clock.advance(2);
    EXPECT_NEAR(m.recordingElapsed(), 12, 1e-6);
    // The recorder has to be paused along with the shown time, with one call for each press, or
    // the movie and the displayed length would disagree.
    EXPECT_EQ(engine.count("pauseRecorder"), 1);
    EXPECT_EQ(engine.count("resumeRecorder"), 1);

    // Stopping while paused clears the pause; the finished movie opens in the editor.
    m.togglePause();
    m.toggleRecording();
    EXPECT_EQ(m.recordingState(), RecordingState::finishing());
    EXPECT_FALSE(m.paused());
    // The model stays in finishing until this answer comes. Only then does it go idle and hand the
    // movie to the editor, so the checks on `editor.opened` have to follow it.
    engine.answerFinish();
    EXPECT_TRUE(m.recordingState().isIdle());
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], engine.recorderStarts[0].url);
}

// A movie whose sidecars could not be saved opens all the same, and the user is told what
// is missing instead of being shown a complete recording.
TEST_F(StudioRecordingTest, UnsavedSidecarsAreToldAndTheMovieStillOpens) {
    StudioModel& m = warmStudio(false);
    m.toggleRecording();
    m.toggleRecording();
    // The first argument is the recorder's own error. With none given the movie itself is good,
    // and only the two listed sidecars failed, each named by its file suffix.
    engine.answerFinish(std::nullopt, {{".cursor.json", DocumentError{DocumentError::Code::cannotWrite, "x", "denied"}},
                                       {".sources.json", DocumentError{DocumentError::Code::cannotWrite, "y", "denied"}}});
    EXPECT_TRUE(m.recordingState().isIdle());
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0], engine.recorderStarts[0].url);
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.toast()->symbol, "exclamationmark.triangle.fill");
    // Two sidecars failed, but the message quotes only the first one's error, the one for "x"; "y"
    // is not mentioned.
    EXPECT_EQ(m.toast()->message,
              QString::fromUtf8(
                  "The recording was saved without its editing details. \u201cx\u201d could not be saved: denied"));
}

// A take that lost more than a tenth of its frames to a busy machine opens all the same, and the
// user is told how much of its picture stood still.
TEST_F(StudioRecordingTest, ATakeThatLostFramesSaysSo) {
    struct Case {
        std::int64_t kept, expected;
        const char* toast;  // nullptr: none
    };
    // The rows sit on both sides of the one-tenth limit. Of 45 frames, 41 kept means 4 missing, or
    // 8.9 %, which stays quiet; 40 kept means 5 missing, or 11.1 %, which is told.
    const Case cases[] = {
        {45, 45, nullptr},
        {41, 45, nullptr},  // 9 % missing
        {40, 45, "The computer was too busy: the recording skipped 5 of its 45 frames."},
        {9, 45, "The computer was too busy: the recording skipped 36 of its 45 frames."},
    };
    StudioModel& m = warmStudio(false);
    for (const Case& c : cases) {
        // One model serves all the cases, so a toast may still be up from an earlier one. Quiet
        // cases are compared with this value rather than with no toast, which keeps the check
        // right in any order of rows.
        const auto before = m.toast();
        m.toggleRecording();
        m.toggleRecording();
        engine.answerFinish(std::nullopt, {}, c.kept, c.expected);
        EXPECT_TRUE(m.recordingState().isIdle());
        // Both lists grow with each case, so the last entries are the ones that belong to this
        // take.
        EXPECT_EQ(editor.opened.back(), engine.recorderStarts.back().url) << "the take opens in the editor";
        if (c.toast) {
            ASSERT_TRUE(m.toast()) << c.kept;
            EXPECT_EQ(m.toast()->symbol, "exclamationmark.triangle.fill");
            EXPECT_EQ(m.toast()->message.toStdString(), c.toast);
        } else {
            EXPECT_EQ(m.toast(), before) << c.kept << " of " << c.expected << " frames is no news";
        }
    }
}

TEST_F(StudioRecordingTest, DiscardToastsAndRestartRecordsAgain) {
    StudioModel& m = warmStudio(false);
    m.toggleRecording();
    // The argument says whether a new take follows: false only deletes, true deletes and records
    // again.
    m.discardRecording(false);
    EXPECT_EQ(m.recordingState(), RecordingState::finishing());
    // The state is finishing right after the call; settling lets the discard complete, and only
    // then do the idle state and the toast appear.
    clock.settle();
    EXPECT_TRUE(m.recordingState().isIdle());
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.toast()->symbol, "trash");
    EXPECT_EQ(m.toast()->message, "Recording deleted");

    // A restart whose new take needs the warm-up (the camera went stale) must not stay in
    // finishing.
    m.toggleRecording();
    ASSERT_EQ(m.recordingState().phase, Phase::recording);
    const auto toast = m.toast();
    // A camera frame that is one second old counts as stale, so the replacement take cannot start
    // at once and has to go through the warm-up.
    engine.cameraTime = clock.now() - 1;
    m.discardRecording(true);
    clock.settle();
    EXPECT_TRUE(m.warmingUp());
    clock.advance(0.1);
    engine.cameraTime = clock.now();
    // The fresh frame alone changes nothing until the clock moves; within the next 20 ms the
    // warm-up notices it and starts the recorder.
    clock.advance(0.02);
    EXPECT_EQ(m.recordingState().phase, Phase::recording);
    // The three starts are the deleted take, the take that was restarted and its replacement.
    EXPECT_EQ(engine.recorderStarts.size(), 3u);
    EXPECT_EQ(m.toast(), toast);  // no toast for a restart
}

TEST_F(StudioRecordingTest, WarmUpWaitsForFreshFramesAtMostOneAndAHalfSeconds) {
    // This lies far beyond the 2 s that the loop below runs, and the loop also tests for it, so
    // such a camera gets no fresh frame.
    constexpr double never = 99;
    struct Case {
        const char* name;
        double cameraAge;      // at the press
        double cameraFreshAt;  // seconds after the press a fresh camera frame arrives
        double screenAt;       // seconds after the press the first screen frame arrives (0: already there)
        AccessState cameraAccess;
        double expectedWait;  // seconds until the recorder starts
    };
    // Both sources have to be ready, so the later one decides: in the third row the camera is
    // fresh at 0.2 s but the screen arrives at 0.6 s, and the wait is 0.6 s. The limit of 1.5 s
    // applies when a source stays away.
    const Case cases[] = {
        {"fresh frames start at once", 0.1, 0, 0, AccessState::granted, 0},
        {"a stale camera waits for a fresh frame", 0.3, 0.4, 0, AccessState::granted, 0.4},
        {"then for the first screen frame", 0.3, 0.2, 0.6, AccessState::granted, 0.6},
        {"but never longer than 1.5 s", 0.3, never, 0, AccessState::granted, 1.5},
        {"without camera access no warm-up", 5, never, 0, AccessState::denied, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old model goes before the engine is changed, so that the next one starts with this
        // row's camera access.
        model.reset();
        engine.recorderStarts.clear();
        engine.cameraAccess = c.cameraAccess;
        StudioModel& m = warmStudio(false);
        engine.cameraTime = clock.now() - c.cameraAge;
        // An empty frame stands for a screen that has delivered nothing yet; the loop fills it in
        // once `screenAt` is reached.
        if (c.screenAt > 0) engine.screenFrame = Frame();
        const double pressed = clock.now();
        const bool warmed = c.expectedWait > 0;
        m.toggleRecording();
        // The extra press is made only when a warm-up is expected. In the other rows the take is
        // already recording, and the press would stop it.
        if (warmed) m.toggleRecording();  // a second press while warming up starts nothing more
        // Two seconds outlast the 1.5 s limit, so the longest wait can end and a second start
        // would still show up in the count below.
        while (clock.now() - pressed < 2) {
            clock.advance(0.01);
            const double t = clock.now() - pressed;
            // From this moment every step stamps a new time, so the camera stays fresh while the
            // model is still waiting for the screen. The 1e-9 allows for sums of 0.01 that fall
            // just short of the round value.
            if (t >= c.cameraFreshAt - 1e-9 && c.cameraFreshAt < never) engine.cameraTime = clock.now();
            if (t >= c.screenAt - 1e-9 && engine.screenFrame.isNull()) engine.screenFrame = pool->acquire(8, 8);
        }
        ASSERT_EQ(engine.recorderStarts.size(), 1u);
        EXPECT_EQ(m.recordingState().phase, Phase::recording);
        // Frames arrive in steps of 10 ms, after the clock has moved, so a warmed start may be
        // noticed a little late. A start without warm-up must fall on the press itself.
        EXPECT_NEAR(m.recordingState().since - pressed, c.expectedWait, warmed ? 0.025 : 1e-9);
    }
}

TEST_F(StudioRecordingTest, RecorderConfigurationFollowsTheSettings) {
    StudioModel& m = start();
    struct Case {
        CaptureMode mode;
        CanvasFormat format;
        int fps;
        OutputSettings::Quality quality;
        int width, height;
        std::int64_t bitrate;
        bool sources;
    };
    // In desktop mode the canvas format has no effect: the last row asks for vertical and still
    // gets 1920 by 1080. The last two rows share quality and pixel count, yet 31 fps gets 36
    // million and 30 fps gets 24 million, half as much again above 30. Only the camera rows go
    // without cursor tracking and separate sources.
    const Case cases[] = {
        {CaptureMode::dual, CanvasFormat::vertical, 60, OutputSettings::Quality::high, 1080, 1920, 21'000'000, true},
        {CaptureMode::camera, CanvasFormat::vertical, 30, OutputSettings::Quality::standard, 1080, 1920, 8'000'000, false},
        {CaptureMode::camera, CanvasFormat::landscape, 31, OutputSettings::Quality::maximum, 1920, 1080, 36'000'000, false},
        {CaptureMode::desktop, CanvasFormat::vertical, 30, OutputSettings::Quality::maximum, 1920, 1080, 24'000'000, true},
    };
    for (const Case& c : cases) {
        Layout l = m.layout();
        l.mode = c.mode;
        l.format = c.format;
        m.setLayout(l);
        OutputSettings o = m.output();
        o.fps = c.fps;
        o.quality = c.quality;
        m.setOutput(o);
        const Recorder::Configuration r = m.recorderConfiguration("x.mp4");
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.bitrate, c.bitrate);
        EXPECT_EQ(r.tracksCursor, c.sources);
        EXPECT_EQ(r.recordsSources, c.sources);
        EXPECT_TRUE(r.includesAudio);
        EXPECT_FALSE(r.includesSystemAudio);
    }
}

TEST_F(StudioRecordingTest, FailuresAreToldAndLeaveTheStudioIdle) {
    StudioModel& m = warmStudio(false);
    engine.recorderStartFailure = RecorderError{RecorderError::Code::cannotAddInput, {}};
    m.toggleRecording();
    EXPECT_TRUE(m.recordingState().isIdle());
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.toast()->message, "The video file could not be set up.");

    // The failure stays set in the engine until it is cleared, and the next take has to get past
    // its start to reach the failure at finishing.
    engine.recorderStartFailure.reset();
    m.toggleRecording();
    m.toggleRecording();
    engine.answerFinish(RecorderError{RecorderError::Code::noFrames, {}});
    EXPECT_TRUE(m.recordingState().isIdle());
    EXPECT_EQ(m.toast()->message, "Nothing was recorded.");
    EXPECT_TRUE(editor.opened.empty());

    // Stopping with nothing recorded runs the completion at once.
    bool completed = false;
    // The completion runs inside the call, without an answer from the engine or a step of the
    // clock, so a caller waiting to go on is not left hanging when no take exists.
    m.stopRecording([&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST_F(StudioRecordingTest, AMovieThatStopsWritingStopsTheTakeAndSaysWhy) {
    StudioModel& m = warmStudio(false);
    m.toggleRecording();
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    ASSERT_TRUE(engine.recorderFailureHandler);
    const RecorderError full = RecorderError::fromWriter({MediaError::Code::writingFailed, "x.mp4", "No space left on device"});
    engine.recorderFailureHandler(full);  // from the recorder's thread, in the application
    // The failure may come from another thread and reaches the model through the event loop, so
    // events have to run before its effect can be checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.count("finishRecorder"), 1) << "stopped without waiting for the user";
    // The failed writer gives the same error again when it is finished; the toast then shows that
    // error's own text.
    engine.answerFinish(full);
    EXPECT_TRUE(m.recordingState().isIdle());
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.toast()->message, full.message());
}

TEST_F(StudioRecordingTest, ATakeKeepsItsInputDevice) {
    StudioModel& m = warmStudio(false);
    engine.microphoneList.push_back({"mic2", "Microphone Two"});
    // The model has to know the second microphone first, so that the refusal below comes from the
    // running take and not from an unknown device.
    m.refreshDevices();
    m.toggleRecording();
    EXPECT_FALSE(m.setMicrophoneID(std::string("mic2")));
    // The chosen microphone vanishing mid-take changes nothing until the take ends.
    engine.microphoneList = {{"mic2", "Microphone Two"}};
    engine.defaultMicrophone = "mic2";
    // Taken before the refresh, this count shows that the engine is not configured anew during the
    // take and exactly once after it.
    const auto configures = engine.configures.size();
    m.refreshDevices();
    EXPECT_EQ(m.microphoneID(), std::optional<std::string>("mic1"));
    EXPECT_EQ(engine.configures.size(), configures);
    m.toggleRecording();
    engine.answerFinish();
    // The device change put off during the take is made now: "mic1" is gone, so the new default
    // takes its place.
    EXPECT_EQ(m.microphoneID(), std::optional<std::string>("mic2"));
    EXPECT_EQ(engine.configures.size(), configures + 1);
}

// Camera mode with no camera to record says why and neither counts down nor records; the
// other modes record their screen as ever.
TEST_F(StudioRecordingTest, CameraModeWithoutACameraSaysWhyInsteadOfRecording) {
    // A missing camera and a refused one have different notices. The last two rows show that
    // camera mode with a camera, and dual mode without one, start as usual.
    const struct {
        AccessState access;
        bool connected;
        CaptureMode mode;
        QString notice;  // empty: the recording starts
    } cases[] = {
        {AccessState::granted, false, CaptureMode::camera, "No Camera Connected. Connect a camera."},
        {AccessState::denied, true, CaptureMode::camera,
         "Allow Camera Access. Turn on Brimvo Studio in Settings \u203A Privacy \u203A Camera."},
        {AccessState::granted, true, CaptureMode::camera, ""},
        {AccessState::granted, false, CaptureMode::dual, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.access) << " " << c.connected << " " << int(c.mode));
        engine.cameraAccess = c.access;
        engine.cameraList = c.connected ? std::vector<DeviceOption>{{"cam1", "Camera One"}} : std::vector<DeviceOption>{};
        engine.recorderStarts.clear();
        StudioModel& m = warmStudio(true);
        Layout l = m.layout();
        l.mode = c.mode;
        m.setLayout(l);
        m.toggleRecording();
        if (c.notice.isEmpty()) {
            EXPECT_EQ(m.recordingState(), RecordingState::countdown(3));
            // The countdown must begin without a notice: dual mode can do without the camera.
            EXPECT_FALSE(m.toast());
            continue;
        }
        EXPECT_TRUE(m.recordingState().isIdle());
        ASSERT_TRUE(m.toast());
        EXPECT_EQ(m.toast()->message, c.notice);
        // Five seconds would outlast a countdown of three, so one running unseen behind the notice
        // would have started the recorder by now.
        clock.advance(5);
        EXPECT_TRUE(engine.recorderStarts.empty());
    }
}

}  // namespace
}  // namespace tessary
