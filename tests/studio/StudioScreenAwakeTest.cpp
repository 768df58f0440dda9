// The screen is kept awake from the countdown to the end of each take, whichever way the take
// ends, against a screen saver service on a bus of the test's own.
#include "StudioFixture.h"

#include "platform/desktop/ScreenSaverInhibitor.h"

#include "support/EventWait.h"
#include "support/FakeScreenSaverService.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>

namespace tessary {
namespace {

// Checks that a take holds the desktop's screen saver off exactly as long as it lasts. The model
// asks a real `ScreenSaverInhibitor`, which talks over a private session bus to a fake service
// that counts what is held. Since the calls travel over the bus, `inhibited` and `released` run
// events until the service and the inhibitor agree. Each test starts a take, leaves it in some way
// and then expects the hold to be gone.
class StudioScreenAwakeTest : public test::StudioFixture {
protected:
    // The service has to be on the bus before the inhibitor is made, so that the first request
    // finds someone to answer it. The two use separate connections, like two programs. The fixture
    // gets a plain pointer, and `inhibitor` keeps the ownership.
    void SetUp() override {
        StudioFixture::SetUp();
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(service.registerOn(bus.connect(QStringLiteral("studio-screen-saver"))));
        inhibitor = std::make_unique<ScreenSaverInhibitor>(ScreenSaverInhibitor::Options{
            QStringLiteral("Brimvo Studio"), bus.connect(QStringLiteral("studio")), std::nullopt});
        screenSaver = inhibitor.get();
    }
    // The model belongs to the base class, whose members are destroyed after those of this class.
    // Without this reset it would outlive the inhibitor it points to.
    void TearDown() override { model.reset(); }

    // Both ends are asked: the service must hold exactly one request, and the inhibitor must have
    // learned that the bus granted it.
    bool inhibited() {
        return test::waitUntil([&] { return service.active.size() == 1 && inhibitor->busInhibited(); });
    }
    bool released() {
        return test::waitUntil([&] { return service.active.empty() && !inhibitor->isHeld(); });
    }

    // Members are destroyed in reverse order, so the bus comes first here to outlast the service
    // and the inhibitor that are connected to it.
    test::PrivateSessionBus bus;
    test::FakeScreenSaverService service;
    std::unique_ptr<ScreenSaverInhibitor> inhibitor;
};

TEST_F(StudioScreenAwakeTest, HeldFromTheCountdownUntilTheTakeIsSaved) {
    StudioModel& m = warmStudio(true);
    EXPECT_TRUE(service.active.empty());
    m.toggleRecording();
    ASSERT_EQ(m.recordingState(), RecordingState::countdown(3));
    ASSERT_TRUE(inhibited());
    EXPECT_EQ(service.active.begin()->second.application, QStringLiteral("Brimvo Studio"));
    clock.advance(3);
    ASSERT_EQ(m.recordingState().phase, RecordingState::Phase::recording);
    m.togglePause();
    m.toggleRecording();
    ASSERT_EQ(m.recordingState(), RecordingState::finishing());
    // A release sent too early would need time to cross the bus; these 20 ms let it arrive before
    // the count is checked.
    test::runEventsFor(20);
    EXPECT_EQ(service.active.size(), 1u) << "the screen stays awake while the movie is finished";
    engine.answerFinish();
    EXPECT_TRUE(released());
    // One request covers countdown, recording, pause and finishing. A second one, or a release
    // with a cookie the service never gave out, would show here.
    EXPECT_EQ(service.inhibits, 1);
    EXPECT_EQ(service.unknownCookies, 0);
}

// Every other way out of a take gives the screen back.
TEST_F(StudioScreenAwakeTest, EveryWayOutReleases) {
    struct Way {
        const char* label;
        bool countdown;
        std::function<void(StudioModel&)> leave;
    };
    const Way ways[] = {
        {"countdown cancelled", true, [](StudioModel& m) { m.toggleRecording(); }},
        {"recorder refuses to start", true,
         [this](StudioModel& m) {
             engine.recorderStartFailure = RecorderError{RecorderError::Code::cannotAddInput, {}};
             clock.advance(3);
             EXPECT_TRUE(m.recordingState().isIdle());
         }},
        {"finish fails", false,
         [this](StudioModel& m) {
             m.toggleRecording();
             engine.answerFinish(RecorderError{RecorderError::Code::noFrames, {}});
         }},
        {"movie stops writing", false,
         [this](StudioModel&) {
             engine.recorderFailureHandler(
                 RecorderError::fromWriter({MediaError::Code::writingFailed, "x.mp4", "No space left on device"}));
             // The failure stops the take by way of the event loop, so the engine has to be asked
             // to finish before it can be answered.
             ASSERT_TRUE(test::waitUntil([&] { return bool(engine.pendingFinish); }));
             engine.answerFinish(RecorderError{RecorderError::Code::noFrames, {}});
         }},
        {"take discarded", false,
         [this](StudioModel& m) {
             m.discardRecording(false);
             clock.settle();
         }},
        {"application quits mid-take", false, [this](StudioModel&) { model.reset(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        // The way in which the recorder refuses leaves its failure set, which would keep the later
        // takes from starting.
        engine.recorderStartFailure.reset();
        StudioModel& m = warmStudio(way.countdown);
        m.toggleRecording();
        ASSERT_FALSE(m.recordingState().isIdle());
        ASSERT_TRUE(inhibited());
        // The last way destroys the model, so `m` must not be used after this call. The release
        // has to come from the model's own end.
        way.leave(m);
        EXPECT_TRUE(released());
        EXPECT_EQ(service.unknownCookies, 0);
    }
}

}  // namespace
}  // namespace tessary

// The fake service's moc output compiles here, where its headers are parsed already.
#include "support/moc_FakeScreenSaverService.cpp"
