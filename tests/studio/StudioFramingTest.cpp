// Framing the screen and camera on the canvas, and desktop-mode targets.
#include "StudioFixture.h"

namespace tessary {
namespace {

using test::display;

// Checks how StudioModel turns framing, mode and target choices into a layout, a screen stream and
// a recording. The fake engine supplies screen sizes and displays, records the calls it gets, and
// answers when a test calls answerFinish or stopHandler; time passes only as the tests advance the
// manual clock. A desktop take goes through enterDesktopMode, willStartDesktopRecording and
// startDesktopRecording, then clock time for the start and any countdown, then toggleRecording and
// the engine's answer. A take that ends well leaves desktop mode, while a failed one stays there.
class StudioFramingTest : public test::StudioFixture {};

TEST_F(StudioFramingTest, FittingTheSplitToTheScreenAndRestoringIt) {
    StudioModel& m = start();
    struct Case {
        Size screen;
        bool screenOnTop;
        double split;
    };
    // On the 1080 × 1920 canvas a 1920 × 1080 screen at full width is 607.5 high, and 607.5 / 1920
    // = 0.31640625; with the screen below, the split is 1 minus that. The split is held within 0.2
    // to 0.8: a 1080 × 1920 screen would need 1.0 and gets 0.8, a 3840 × 1080 one would need about
    // 0.158 and gets 0.2.
    const Case cases[] = {
        {{1920, 1080}, true, 0.31640625}, {{1920, 1080}, false, 0.68359375}, {{1080, 1920}, true, 0.8},
        {{1080, 1920}, false, 0.2},       {{3840, 1080}, true, 0.2},         {{3840, 1080}, false, 0.8},
    };
    for (const Case& c : cases) {
        engine.screenSize = c.screen;
        Layout l = Layout{};
        l.screenOnTop = c.screenOnTop;
        m.setLayout(l);
        m.setScreenFraming(ScreenFraming::fit);
        EXPECT_DOUBLE_EQ(m.layout().split, c.split);
        EXPECT_EQ(m.layout().screen.zoom, 0);
        m.setScreenFraming(ScreenFraming::fill);  // forget the memory before the next case
    }

    // fit from 0.6 remembers it; fill while the panel is still screen-shaped restores it.
    engine.screenSize = Size{1920, 1080};
    // 0.6 is well away from the fitted 0.316, so it is worth remembering. Had the second fit
    // stored the split again, fill would return to 0.316.
    Layout l;
    l.split = 0.6;
    m.setLayout(l);
    m.setScreenFraming(ScreenFraming::fit);
    m.setScreenFraming(ScreenFraming::fit);  // a second fit keeps the first memory
    m.setScreenFraming(ScreenFraming::fill);
    EXPECT_DOUBLE_EQ(m.layout().split, 0.6);
    // From 0.33, within 0.05 of the fitted split: fill goes to 0.5.
    l = m.layout();
    // 0.33 is only about 0.014 from the fitted 0.316, so going back to it would hardly change the
    // picture.
    l.split = 0.33;
    m.setLayout(l);
    m.setScreenFraming(ScreenFraming::fit);
    m.setScreenFraming(ScreenFraming::follow);
    EXPECT_DOUBLE_EQ(m.layout().split, 0.5);
    EXPECT_EQ(m.layout().screen.zoom, 1);  // follow raises a zoom of 0 to 1
    EXPECT_EQ(m.screenFraming(), ScreenFraming::follow);
}

TEST_F(StudioFramingTest, ZoomStaysBetweenTheFitZoomAndFour) {
    StudioModel& m = start();
    // No screen picture yet: the fit zoom is 0.5 and the focus stays.
    Layout l;
    l.split = 0.5;
    l.screen.focus = {0.3, 0.7};
    m.setLayout(l);
    m.setZoom(0.2, Panel::screen);
    EXPECT_EQ(m.layout().screen.zoom, 0.5);
    EXPECT_EQ(m.layout().screen.focus, (Point{0.3, 0.7}));

    // A 1080 × 960 panel showing a 1920 × 1080 screen.
    engine.screenSize = Size{1920, 1080};
    // Half of the 1080 × 1920 canvas. Filling it scales the screen by 960 / 1080, about 0.889, and
    // showing all of it by 1080 / 1920 = 0.5625; the fit zoom is the second over the first,
    // 0.6328125.
    ASSERT_EQ(m.pixelRect(Panel::screen), (Rect{0, 0, 1080, 960}));
    EXPECT_DOUBLE_EQ(m.fitZoom(Panel::screen), 0.6328125);
    m.setZoom(0.3, Panel::screen);
    EXPECT_DOUBLE_EQ(m.layout().screen.zoom, 0.6328125);
    m.setZoom(10, Panel::screen);
    EXPECT_EQ(m.layout().screen.zoom, 4);
    EXPECT_EQ(m.screenFraming(), ScreenFraming::fill);

    // Panning: 100 view points right in a 540-point preview over a picture drawn 2160 wide.
    l = m.layout();
    l.screen = Framing{1, {0.5, 0.5}};
    m.setLayout(l);
    const double drawnWidth = Framer::place(*engine.screenSize, *m.pixelRect(Panel::screen), l.screen).size.width;
    ASSERT_DOUBLE_EQ(drawnWidth, 1920.0 * 960 / 1080);
    // The canvas is 1080 wide and the preview 540, so 100 view points are 200 canvas pixels. Over
    // a drawn width of about 1706.67 that is 0.117, and the focus goes from 0.5 to about 0.383:
    // dragging the picture right moves the focus left.
    m.pan(Panel::screen, {0.5, 0.5}, {100, 0}, 540);
    EXPECT_NEAR(m.layout().screen.focus.x, 0.5 - 100 * 2 / drawnWidth, 1e-9);
    // While following the pointer, panning the screen does nothing.
    m.setScreenFraming(ScreenFraming::follow);
    const Layout following = m.layout();
    m.pan(Panel::screen, {0.5, 0.5}, {100, 0}, 540);
    EXPECT_EQ(m.layout(), following);
}

TEST_F(StudioFramingTest, ModeAndFormatChangeOnlyWhileIdle) {
    StudioModel& m = start();
    QStringList picks;
    // The signal is the only sign that desktop mode was asked for, as setMode leaves the layout
    // alone.
    QObject::connect(&m, &StudioModel::desktopLauncherRequested, [&](const QString& p) { picks << p; });
    m.setMode(CaptureMode::desktop);
    EXPECT_EQ(m.layout().mode, CaptureMode::dual);  // the launcher enters desktop mode
    EXPECT_EQ(picks, QStringList{"none"});
    m.setFormat(CanvasFormat::landscape);
    EXPECT_EQ(m.layout().format, CanvasFormat::landscape);

    OutputSettings o = m.output();
    o.countdown = true;
    m.setOutput(o);
    m.setShowingLibrary(false);
    clock.settle();
    m.toggleRecording();
    m.setMode(CaptureMode::camera);
    EXPECT_EQ(m.layout().mode, CaptureMode::dual);
    RecordingPreset preset;
    preset.settings.systemAudio = true;
    // The refusal has to be complete: the preset's settings are not taken, and it does not become
    // the current one of its category either.
    EXPECT_FALSE(m.apply(preset));  // not during a countdown
    EXPECT_FALSE(m.recordsSystemAudio());
    EXPECT_FALSE(presets->current(PresetCategory::dual));
}

TEST_F(StudioFramingTest, AnotherKindOfSetUpBringsBackItsCurrentPreset) {
    StudioModel& m = start();
    RecordingPreset landscape;
    landscape.name = "Wide";
    landscape.category = PresetCategory::cameraLandscape;
    landscape.settings.layout.mode = CaptureMode::camera;
    landscape.settings.layout.format = CanvasFormat::landscape;
    landscape.settings.layout.camera = Framing{2, {0.2, 0.3}};
    landscape.settings.layout.mirrorCamera = false;
    landscape.settings.output.fps = 60;
    landscape.settings.cameraPreview = true;
    // Adding the preset is enough to make it the current one for landscape camera set-ups; nothing
    // applies it until the mode and the format both match.
    presets->add(landscape);

    m.setMode(CaptureMode::camera);  // camera, vertical: no current preset, nothing loaded
    EXPECT_EQ(m.output().fps, 30);
    m.setFormat(CanvasFormat::landscape);
    EXPECT_EQ(m.output().fps, 60);
    EXPECT_TRUE(m.showsCameraBubble());
    EXPECT_FALSE(m.layout().mirrorCamera);
    // The preset's own camera framing, zoom 2 at (0.2, 0.3), is not kept, although its other
    // settings are.
    EXPECT_EQ(m.layout().camera, Framing{});  // recentred after the preset
    EXPECT_EQ(m.presetSettings().output.fps, 60);

    // Same category, another split: nothing loaded.
    OutputSettings o = m.output();
    // A value unlike the preset's 60, so that loading the preset again would show.
    o.fps = 24;
    m.setOutput(o);
    Layout l = m.layout();
    l.split = 0.3;
    m.setLayout(l);
    EXPECT_EQ(m.output().fps, 24);
}

TEST_F(StudioFramingTest, DesktopTargetsSelectTheirSourceAndArea) {
    ShareableContent content;
    content.displays = {display(1, {0, 0, 1512, 982}, true), display(2, {1512, 0, 1920, 1080})};
    content.mainDisplayID = 1;
    engine.content = content;
    StudioModel& m = start();
    OutputSettings o = m.output();
    o.countdown = false;
    m.setOutput(o);
    m.setShowingLibrary(false);
    clock.settle();

    m.enterDesktopMode();
    m.willStartDesktopRecording();
    bool done = false;
    // The area is in desktop coordinates and display 2 starts at x = 1512. It grows outward to
    // whole pixels: x from 1612.4 to 2412.7 becomes 1612 to 2413, 801 wide, and y from 50.6 to
    // 650.8 becomes 50 to 651, 601 high.
    m.startDesktopRecording(DesktopTarget::area({1612.4, 50.6, 800.3, 600.2}, 2), [&] { done = true; });
    clock.advance(0.5);
    ASSERT_TRUE(done);
    EXPECT_EQ(m.screenID(), std::optional<QString>("r2"));
    // screenArea counts from the display's own corner, 1612 - 1512 = 100, while recordingArea
    // below keeps desktop coordinates and names the display.
    EXPECT_EQ(m.screenArea(), (std::optional<Rect>(Rect{100, 50, 801, 601})));
    EXPECT_EQ(m.recordingArea(), (std::optional<StudioModel::RecordedArea>({{1612, 50, 801, 601}, 2})));
    EXPECT_EQ(m.recordedDisplayID(), std::optional<std::uint32_t>(2));
    EXPECT_FALSE(m.desktopStarting());
    // The stream shows the area of display 2.
    const ScreenStreamRequest& r = engine.screenStarts.back();
    EXPECT_EQ(r.area, (std::optional<Rect>(Rect{100, 50, 801, 601})));
    EXPECT_EQ(r.filter.capturedDisplay().displayID, 2u);
    EXPECT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    m.toggleRecording();
    engine.answerFinish();
    EXPECT_EQ(m.layout().mode, CaptureMode::dual);  // left after the recording
}

TEST_F(StudioFramingTest, AfterAnAreaTakeTheDualPageRecordsTheAreasWholeDisplay) {
    ShareableContent content;
    content.displays = {display(1, {0, 0, 1512, 982}, true), display(2, {1512, 0, 1920, 1080})};
    content.mainDisplayID = 1;
    engine.content = content;
    StudioModel& m = start();
    OutputSettings o = m.output();
    o.countdown = false;
    m.setOutput(o);
    m.setShowingLibrary(false);
    clock.settle();
    m.enterDesktopMode();
    m.willStartDesktopRecording();
    m.startDesktopRecording(DesktopTarget::area({1612, 50, 800, 600}, 2));
    clock.advance(0.5);
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    // Makes sure that the take did stream an area; otherwise the checks on the whole display below
    // would prove nothing.
    ASSERT_TRUE(engine.screenStarts.back().area);
    m.toggleRecording();
    engine.answerFinish();
    // Leaving desktop mode starts another screen stream, which has to be in place before the last
    // request is looked at.
    clock.settle();
    ASSERT_EQ(m.layout().mode, CaptureMode::dual);

    // The dual page offers display 2 and its framing: its stream shows all of it, not the area.
    EXPECT_EQ(m.screenID(), std::optional<QString>("d2"));
    EXPECT_FALSE(m.screenArea());
    EXPECT_FALSE(m.recordingArea());
    ASSERT_FALSE(engine.screenStarts.empty());
    const ScreenStreamRequest& r = engine.screenStarts.back();
    EXPECT_FALSE(r.area);
    EXPECT_EQ(r.filter.capturedDisplay().displayID, 2u);
}

TEST_F(StudioFramingTest, AVanishedWindowIsNotRecordedAndThePickerReopens) {
    ShareableContent content;
    content.displays = {display(2, {0, 0, 1512, 982}, true), display(10, {1512, 0, 1920, 1080})};
    content.mainDisplayID = 2;
    engine.content = content;
    StudioModel& m = start();
    QStringList picks;
    QObject::connect(&m, &StudioModel::desktopLauncherRequested, [&](const QString& p) { picks << p; });
    m.enterDesktopMode();
    m.willStartDesktopRecording();
    // No window 77 is in the content set above, so the start finds nothing to record.
    m.startDesktopRecording(DesktopTarget::window(77, {0, 0, 500, 500}));
    clock.advance(1);
    EXPECT_TRUE(m.recordingState().isIdle());
    EXPECT_TRUE(engine.recorderStarts.empty());
    // The launcher is asked for again with the kind that failed, so the user picks another window
    // and not a display.
    EXPECT_EQ(picks, QStringList{"window"});
    ASSERT_TRUE(m.toast());
    EXPECT_EQ(m.layout().mode, CaptureMode::desktop);  // still picking
    EXPECT_FALSE(m.desktopStarting());

    // A start refused because a recording runs also clears the announcement.
    m.startDesktopRecording(DesktopTarget::display(2));
    // This test leaves the countdown at its default, so one second in the take is still counting
    // down, and the next start has a recording to collide with.
    clock.advance(1);
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::countdown);
    m.willStartDesktopRecording();
    m.startDesktopRecording(DesktopTarget::display(10));
    EXPECT_FALSE(m.desktopStarting());
}

TEST_F(StudioFramingTest, ADesktopRecordingThatFailsToFinishBringsTheMainWindowBack) {
    ShareableContent content;
    content.displays = {display(1, {0, 0, 1512, 982}, true)};
    content.mainDisplayID = 1;
    engine.content = content;
    StudioModel& m = start();
    OutputSettings o = m.output();
    o.countdown = false;
    m.setOutput(o);
    int raised = 0;
    QObject::connect(&m, &StudioModel::mainWindowRaiseRequested, [&] { ++raised; });
    m.enterDesktopMode();
    m.willStartDesktopRecording();
    m.startDesktopRecording(DesktopTarget::display(1));
    clock.advance(0.5);
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    EXPECT_EQ(raised, 0);
    m.toggleRecording();
    // The recorder ran but had no frames to save, so the take ends with an error in place of a
    // movie.
    engine.answerFinish(RecorderError{RecorderError::Code::noFrames, {}});
    // One raise and no more: the check before the stop showed that the start itself had raised
    // nothing.
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(m.layout().mode, CaptureMode::desktop);  // desktop mode stays for another try
    EXPECT_EQ(m.toastMessage(), "Nothing was recorded.");
}

// A take after a countdown shown on the screen keeps no screen picture until the screen shows
// the countdown gone; without a countdown, or without one shown on the screen, nothing is held.
TEST_F(StudioFramingTest, ATakeAfterACountdownOnTheScreenHoldsItsPicturesUntilTheScreenIsClear) {
    StudioModel& m = start();
    struct Case {
        const char* name;
        bool countdown;
        bool onScreen;
        int holds;
    };
    // Only a countdown that is both on and shown on the screen could end up in the recorded
    // picture, so only the first case expects a hold.
    for (const Case& k : {Case{"a countdown on the screen", true, true, 1}, Case{"no countdown", false, true, 0},
                          Case{"a countdown the main window shows", true, false, 0}}) {
        SCOPED_TRACE(k.name);
        OutputSettings o = m.output();
        o.countdown = k.countdown;
        m.setOutput(o);
        m.setCountdownOnScreen(k.onScreen);
        // The cases share one engine whose calls pile up, so each one compares with the counts
        // from before it began.
        const int holdsBefore = engine.count("holdScreenFrames"), keptBefore = engine.count("keepScreenFramesFrom");
        m.enterDesktopMode();
        m.willStartDesktopRecording();
        m.startDesktopRecording(DesktopTarget::display(1));
        // Long enough for the countdown to run out; the cases without one are recording well
        // before.
        clock.advance(4);
        ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
        EXPECT_EQ(engine.count("holdScreenFrames") - holdsBefore, k.holds);
        // The hold comes before the take's first frame could.
        if (k.holds) {
            // Searching from the end finds this take's calls and not an earlier case's. A larger
            // distance from the end means an earlier call: with the hold just before the start as
            // the last two calls, the distances are 1 and 0.
            const auto hold = std::find(engine.calls.rbegin(), engine.calls.rend(), "holdScreenFrames");
            const auto started = std::find(engine.calls.rbegin(), engine.calls.rend(), "startRecorder");
            EXPECT_GT(hold - engine.calls.rbegin(), started - engine.calls.rbegin());
        }
        m.screenCleared();
        // The call goes out once in each case, even where no frames were held.
        EXPECT_EQ(engine.count("keepScreenFramesFrom") - keptBefore, 1);
        m.toggleRecording();
        engine.answerFinish();
        clock.advance(1);
        ASSERT_TRUE(m.recordingState().isIdle());
    }
}

// Every start that fails in desktop mode, where the windows stepped aside, brings the main
// window back with the reason: the screen's sharing gone before Start (also after a take with a
// countdown), gone during the countdown, and a movie that cannot be made.
enum class FailedStartRoad { goneBeforeStart, goneAfterATake, goneInTheCountdown, movieRefused };
// One failing start: the name labels the test, the road picks what goes wrong and when, and
// countdown sets the output option.
struct FailedStart {
    const char* name;
    FailedStartRoad road;
    bool countdown;
};
// GoogleTest finds this by its name and type and prints the case's name in place of its raw bytes.
void PrintTo(const FailedStart& k, std::ostream* out) { *out << k.name; }

class StudioFailedDesktopStartTest : public test::StudioFixture, public ::testing::WithParamInterface<FailedStart> {};

TEST_P(StudioFailedDesktopStartTest, BringsTheMainWindowBackWithTheReason) {
    using Road = FailedStartRoad;
    const FailedStart k = GetParam();
    const DeviceError gone{DeviceErrorCode::pipeWireUnavailable, "PipeWire stopped"};
    StudioModel& m = start();
    OutputSettings o = m.output();
    o.countdown = k.countdown;
    m.setOutput(o);
    // Recorder starts that belong to an earlier good take. The failed start must add none, so the
    // count stays 0 except after a take.
    std::size_t takes = 0;
    int raised = 0;
    QObject::connect(&m, &StudioModel::mainWindowRaiseRequested, [&] { ++raised; });
    m.enterDesktopMode();
    m.setLauncherState(true, true);
    // Gives the screen stream time to start, so that there is one to lose.
    clock.advance(1);
    if (k.road == Road::goneAfterATake) {
        m.setLauncherState(true, false);
        m.willStartDesktopRecording();
        m.startDesktopRecording(DesktopTarget::display(1));
        clock.advance(4);
        ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
        m.toggleRecording();
        engine.answerFinish();
        clock.advance(1);
        m.enterDesktopMode();
        m.setLauncherState(true, true);
        clock.advance(1);
        // The finished take may have raised the window itself; only raises from the failed start
        // should count.
        raised = 0;
        takes = engine.recorderStarts.size();
    }
    if (k.road == Road::goneBeforeStart || k.road == Road::goneAfterATake) {
        // Set before the stop is reported, so that an attempt to bring the stream back fails too.
        engine.screenStartFailure = gone;
        // The stream is marked as stopped before the handler runs, and the handler is called only
        // if a stream was running.
        if (std::exchange(engine.screenRunning, false)) engine.stopHandler(gone);
        QCoreApplication::processEvents();  // the stop is handled on the model's thread
        clock.advance(1);
    }
    if (k.road == Road::movieRefused) engine.recorderStartFailure = RecorderError{RecorderError::Code::cannotAddInput, {}};
    // Start on the card: the recorder bar goes, and the windows stay hidden.
    m.setLauncherState(true, false);
    m.willStartDesktopRecording();
    m.startDesktopRecording(DesktopTarget::display(1));
    // Far enough to be in the countdown where there is one, and short of its end.
    clock.advance(0.5);
    if (k.road == Road::goneInTheCountdown) {
        ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::countdown);
        ASSERT_TRUE(engine.screenRunning);
        engine.screenStartFailure = gone;
        engine.screenRunning = false;
        engine.stopHandler(gone);
        QCoreApplication::processEvents();
    }
    // Longer than the countdown, so a take that wrongly went on would have started its recorder by
    // now and shown up in the count.
    clock.advance(5);
    EXPECT_TRUE(m.recordingState().isIdle());
    EXPECT_EQ(engine.recorderStarts.size(), takes);
    EXPECT_GE(raised, 1) << "no window to say why";
    // A refused movie fails for the recorder's own reason, so its message is not held to this
    // opening.
    if (k.road != Road::movieRefused)
        EXPECT_TRUE(m.toastMessage().startsWith(QStringLiteral("Recording did not start."))) << m.toastMessage().toStdString();
}

// The names become part of the test names, so they have to be unique and without spaces. The take
// before a loss needs its countdown, and so does a loss in the middle of one.
INSTANTIATE_TEST_SUITE_P(Roads, StudioFailedDesktopStartTest,
                         ::testing::Values(FailedStart{"goneBeforeStart", FailedStartRoad::goneBeforeStart, false},
                                           FailedStart{"goneBeforeStartWithACountdown", FailedStartRoad::goneBeforeStart, true},
                                           FailedStart{"goneAfterATakeWithACountdown", FailedStartRoad::goneAfterATake, true},
                                           FailedStart{"goneInTheCountdown", FailedStartRoad::goneInTheCountdown, true},
                                           FailedStart{"movieRefused", FailedStartRoad::movieRefused, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudioFramingTest, DesktopModeRemembersTheModeBefore) {
    StudioModel& m = start();
    m.setMode(CaptureMode::camera);
    m.enterDesktopMode();
    // Entering twice must not store desktop as the mode before, or leaving would lead back to
    // desktop and not to camera.
    m.enterDesktopMode();
    EXPECT_EQ(m.layout().mode, CaptureMode::desktop);
    m.leaveDesktopMode();
    EXPECT_EQ(m.layout().mode, CaptureMode::camera);
}

}  // namespace
}  // namespace tessary
