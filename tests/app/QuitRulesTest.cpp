// When the application quits: counting the windows that keep it alive, waiting for a recording
// or an export before the process ends, and when the updater may install.
#include "app/QuitController.h"
#include "support/TimeScale.h"

#include "studio/StudioFixture.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;

TEST(QuitRules, OnlyVisibleMainCapableWindowsKeepTheApplicationAlive) {
    // The flags are, in order, panel, able to become main, visible. Each of the three windows
    // below differs from this one in exactly one flag, so a row that expects false shows that this
    // single flag is enough to rule a window out.
    const WindowFacts mainWindow{false, true, true};
    const WindowFacts panel{true, true, true};
    const WindowFacts sheet{false, false, true};
    const WindowFacts minimised{false, true, false};
    const std::pair<std::vector<WindowFacts>, bool> cases[] = {
        {{}, false},
        {{panel}, false},
        {{panel, sheet}, false},
        {{minimised}, false},
        {{minimised, panel}, false},
        {{mainWindow}, true},
        {{panel, minimised, mainWindow}, true},
    };
    for (const auto& [others, alive] : cases) EXPECT_EQ(keepsRunning(others), alive) << others.size();
}

TEST(QuitRules, AnswersByRecordingStateAndExport) {
    struct Case {
        std::optional<Phase> phase;
        bool exporting;
        QuitAnswer answer;
    };
    // A running recording outranks an export: with both, the answer is afterRecording. A countdown
    // holds nothing back by itself, so with an export it gives afterExport and without one it
    // gives now. With no phase the answer is now even while exporting.
    const Case cases[] = {
        {std::nullopt, true, QuitAnswer::now},  // the window has not handed the studio over
        {Phase::idle, false, QuitAnswer::now},
        {Phase::countdown, false, QuitAnswer::now},
        {Phase::recording, false, QuitAnswer::afterRecording},
        {Phase::recording, true, QuitAnswer::afterRecording},
        {Phase::finishing, false, QuitAnswer::afterFinishing},
        {Phase::idle, true, QuitAnswer::afterExport},
        {Phase::countdown, true, QuitAnswer::afterExport},
    };
    // A case without a phase prints as 9, which marks it in the failure message.
    for (const Case& c : cases) EXPECT_EQ(quitAnswer(c.phase, c.exporting), c.answer) << int(c.phase.value_or(Phase(9)));
}

TEST(QuitRules, UpdatesInstallOnlyWhileNothingIsRecordedOrExported) {
    struct Case {
        std::optional<Phase> phase;
        bool editor, exporting, may;
    };
    // A countdown blocks an install although it does not delay a quit. With no phase, an open
    // editor and a running export do not block it.
    const Case cases[] = {
        {std::nullopt, true, true, true},        {Phase::idle, false, false, true},
        {Phase::idle, true, false, true},        {Phase::idle, true, true, false},
        {Phase::countdown, false, false, false}, {Phase::recording, false, false, false},
        {Phase::finishing, false, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mayInstallUpdate(c.phase, c.editor, c.exporting), c.may);
}

// Real windows on the test display: what counts as a panel, a sheet, a minimised window.
TEST(QuitRules, FactsOfRealWindows) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
    QWindow main;
    main.resize(200, 150);
    main.show();
    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.resize(50, 50);
    tool.show();
    QWindow sheet;
    // The transient parent and the dialog flag together make this window a sheet; both are set
    // before it is shown.
    sheet.setTransientParent(&main);
    sheet.setFlags(Qt::Dialog);
    sheet.resize(80, 60);
    sheet.show();
    QWindow minimised;
    minimised.resize(200, 150);
    minimised.showMinimized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, tessary::test::scaled(30000)));
    // Only the main window's exposure is waited for; this pause lets the window system deal with
    // the others before their facts are read.
    QTest::qWait(100);
    EXPECT_EQ(factsOf(main), (WindowFacts{false, true, true}));
    EXPECT_TRUE(factsOf(tool).panel);
    EXPECT_FALSE(factsOf(sheet).canBecomeMain);
    EXPECT_FALSE(factsOf(minimised).visible);
}

// Runs a real QuitController on the fixture's model. Its quit hook only counts, so a test can go
// on after a quit and see whether it came once, early or not at all.
class QuitControllerTest : public test::StudioFixture {
protected:
    // A studio on its page, recording (no countdown, frames fresh).
    StudioModel& recordingStudio() {
        StudioModel& m = warmStudio(false);
        m.toggleRecording();
        EXPECT_EQ(m.recordingState().phase, Phase::recording);
        return m;
    }
    // Call this once the model exists, since the controller is given its pointer here. The
    // exporting hook reads the editor's progress at every call, so a test starts or ends an export
    // by setting or clearing that value.
    void makeController() {
        QuitController::Hooks hooks;
        hooks.quit = [this] { ++quits; };
        hooks.exporting = [this] { return editor.progress.has_value(); };
        controller = std::make_unique<QuitController>(std::move(hooks));
        controller->setModel(model.get());
    }
    // Two rounds, because work run by the event loop can leave more for the clock, and the other
    // way round.
    void turn() {
        clock.settle();
        QCoreApplication::processEvents();
        clock.settle();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QuitController> controller;
    int quits = 0;
};

TEST_F(QuitControllerTest, QuitDuringARecordingWaitsForItsFilesAndQuitsOnce) {
    recordingStudio();
    makeController();
    controller->requestQuit();
    controller->requestQuit();  // a second request (a signal after the window close) adds nothing
    EXPECT_EQ(model->recordingState().phase, Phase::finishing);
    // Two requests, yet the recorder is told to finish once.
    EXPECT_EQ(engine.count("finishRecorder"), 1);
    turn();
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(controller->mayInstall());
    // The recorder's answer is held back until this call, so the zero quits above show that the
    // controller waits for it.
    engine.answerFinish();
    turn();
    EXPECT_TRUE(model->recordingState().isIdle());
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitControllerTest, QuitWhileFinishingWaitsForTheFinishEvenAfterAFailure) {
    recordingStudio();
    makeController();
    model->toggleRecording();  // the user stopped; the recorder is writing
    ASSERT_EQ(model->recordingState().phase, Phase::finishing);
    controller->requestQuit();
    turn();
    EXPECT_EQ(quits, 0);
    engine.answerFinish(RecorderError{RecorderError::Code::noFrames, {}});
    turn();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(model->toastSymbol(), "exclamationmark.triangle.fill");  // the failure is still shown
}

TEST_F(QuitControllerTest, QuitDuringACountdownIsImmediateAndLeavesNoFile) {
    // Unlike recordingStudio(), this start leads to a countdown when recording is toggled.
    StudioModel& m = start();
    m.setShowingLibrary(false);
    clock.settle();
    m.toggleRecording();
    ASSERT_EQ(m.recordingState().phase, Phase::countdown);
    makeController();
    controller->requestQuit();
    // Checked without turn(): the quit hook has to run inside requestQuit() itself.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(engine.recorderStarts.empty());
}

TEST_F(QuitControllerTest, QuitDuringAnExportWaitsUntilTheExportHasEnded) {
    start();
    makeController();
    // Any value means an export is running; the hook asks only whether there is one.
    editor.progress = 0.4;
    EXPECT_FALSE(controller->mayInstall() && model->editor());
    controller->requestQuit();
    QTest::qWait(300);
    EXPECT_EQ(quits, 0);
    // Clearing the value sends no signal, so the quit can follow only once the progress is read
    // again. Hence the wait in real time instead of turn().
    editor.progress.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, tessary::test::scaled(2000)));
}

TEST_F(QuitControllerTest, ClosingTheLastVisibleMainWindowQuitsMinimisedOnesDoNotCount) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
    start();
    makeController();
    // Watching starts before any of the windows below is shown or closed.
    controller->watchWindows();
    QWindow first, second, tool;
    tool.setFlags(Qt::Tool);
    for (QWindow* w : {&first, &second, &tool}) {
        w->resize(200, 150);
        w->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second, tessary::test::scaled(30000)));
    first.close();  // the second keeps the application alive
    QTest::qWait(100);
    EXPECT_EQ(quits, 0);
    tool.close();  // panels never count
    QTest::qWait(100);
    EXPECT_EQ(quits, 0);
    // The closed first window comes back minimised, so it exists but is not visible when the
    // second one closes.
    first.showMinimized();
    QTest::qWait(100);
    second.close();  // the first is only minimised: it does not keep the application alive
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, tessary::test::scaled(2000)));
    // This setting belongs to the whole process, so it is put back to Qt's default for the tests
    // that run afterwards.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

}  // namespace
}  // namespace tessary
