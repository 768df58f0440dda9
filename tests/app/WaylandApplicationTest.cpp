// The assembled application on a Wayland desktop where it runs through XWayland: its windows on
// an X server (the test's own, under openbox), its screen from the desktop's portal on the
// session bus. Driven as a person's input reaches it, through the X server: a picker the person
// closes, then "Choose again" and a take typed with Ctrl+R; and a desktop without the portal.
// Each suite needs a process of its own (CTest gives each one): the application's screen
// service is made once per process, on the session bus of the moment.
#include "ApplicationWindowFixture.h"

#include "platform/devices/DeviceError.h"
#include "support/MediaProbe.h"
#include "support/PrivateSessionBus.h"
#include "support/WaylandSession.h"
#include "support/XInput.h"

#include <algorithm>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;

QString messageOf(DeviceErrorCode code) { return QString::fromUtf8(deviceErrorMessage(code)); }

class WaylandApplicationFixture : public test::ApplicationWindowFixture {
protected:
    void SetUp() override {
        if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
        if (!std::getenv("TESSARY_SERIAL_TEST"))
            GTEST_SKIP() << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1)";
        session = std::make_unique<test::WaylandSession>();
        TESSARY_REQUIRE_WAYLAND_SESSION(*session);
        // The desktop's bus, Wayland socket and session type, with the process's own X display:
        // what a program started on XWayland finds.
        for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SWAYSOCK",
                                 "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"}) {
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, session->value(QString::fromLatin1(name)).toUtf8());
        }
        if (withoutPortal) {
            // A session bus that runs and starts nothing, as on a desktop without the portal.
            bareBus = std::make_unique<test::PrivateSessionBus>(test::PrivateSessionBus::Activation::none);
            ASSERT_FALSE(bareBus->address().isEmpty()) << "no bus of the test's own";
            qputenv("DBUS_SESSION_BUS_ADDRESS", bareBus->address().toUtf8());
        }
        ApplicationWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        withoutCountdown();
    }
    void TearDown() override {
        ApplicationWindowFixture::TearDown();
        for (const auto& [name, value] : saved) {
            if (value.isNull()) qunsetenv(name);
            else qputenv(name, value);
        }
        bareBus.reset();
        session.reset();
    }

    // Clicks the dual mode through the X server, as a person picks it.
    void pickDual() {
        QQuickItem* tab = item("tab_dual");
        ASSERT_TRUE(tab);
        ASSERT_TRUE(test::waitUntilSettled(tab));
        ASSERT_TRUE(test::xClick(*tab));
        ASSERT_TRUE(test::waitUntil("the dual mode", [&] { return studio().captureModeName() == "dual"; }));
        // The person moves on, so the tab's tip does not cover what the window says.
        ASSERT_TRUE(test::xMove({0, 0}));
        ASSERT_TRUE(test::waitUntil(
            "the main window to have the keyboard",
            [&] { return test::xFocusWindow() == window().winId() && QGuiApplication::focusWindow() == &window(); }, 10000));
    }
    // Ctrl+R typed through the X server, when the studio shows `message`, says it and starts
    // nothing.
    void recordIsRefusedWith(const QString& message) {
        std::vector<Phase> phases;
        const auto watch = QObject::connect(&studio(), &StudioModel::recordingStateChanged,
                                            [&] { phases.push_back(studio().recordingState().phase); });
        ASSERT_TRUE(test::xKey("ctrl+r"));
        const bool told = test::waitUntil(
            "the notice why nothing is recorded", [&] { return studio().toastMessage().contains(message); }, 20000);
        QObject::disconnect(watch);
        ASSERT_TRUE(told) << "the notice says: " << studio().toastMessage().toStdString();
        EXPECT_TRUE(std::all_of(phases.begin(), phases.end(), [](Phase p) { return p == Phase::idle; }))
            << "a countdown or a take began";
        EXPECT_TRUE(studio().recordingState().isIdle());
        EXPECT_TRUE(moviesIn(recordings()).isEmpty());
    }
    // Writes the X server's whole screen beside the test log.
    static void shootScreen(const QString& name) {
        test::runEventsFor(200);
        EXPECT_FALSE(test::saveScreenScreenshot(name).isEmpty()) << name.toStdString();
    }

    bool withoutPortal = false;
    std::unique_ptr<test::WaylandSession> session;
    std::unique_ptr<test::PrivateSessionBus> bareBus;
    std::vector<std::pair<const char*, QByteArray>> saved;
};

// The person closes the desktop's picker without choosing. The page says so in the picker's own
// words (no privacy setting to turn on), Ctrl+R says why nothing is recorded, and a click on
// "Choose again" shows the picker once more: with a display chosen, Ctrl+R records it.
class WaylandApplicationTest : public WaylandApplicationFixture {};

TEST_F(WaylandApplicationTest, ARefusedPickerIsSaidAndAClickOnChooseAgainRecordsTheChosenDisplay) {
    ASSERT_TRUE(session->showWindow({"--colours", "e02020,20c040", "--period", "400"}));
    session->setPickerAnswer(QString());
    ASSERT_NO_THROW(start());
    pickDual();
    ASSERT_TRUE(test::waitUntil(
        "the refused picker's answer", [&] { return studio().screenUnavailable(); }, 30000))
        << "no answer from the desktop's portal: was the process's screen service made before the session?";
    EXPECT_EQ(session->pickerShown(), 1);
    const QString said = studio().screenErrorText();
    // The picker's refusal, or the back-end's failure to share when the chooser gave no output.
    EXPECT_TRUE(said == messageOf(DeviceErrorCode::sharingRefused) || said == messageOf(DeviceErrorCode::captureFailed))
        << said.toStdString();
    EXPECT_FALSE(said.contains("Privacy")) << said.toStdString();
    QQuickItem* error = item("screenError");
    QQuickItem* again = item("chooseAgain");
    ASSERT_TRUE(error && again);
    ASSERT_TRUE(test::waitUntil(
        "the page to say it", [&] { return error->isVisible() && again->isVisible(); }, 10000));
    EXPECT_EQ(error->property("text").toString(), said);
    ASSERT_TRUE(test::waitUntilSettled(error));
    shootScreen("WaylandApplication-1-refused");

    ASSERT_NO_FATAL_FAILURE(recordIsRefusedWith(said));
    shootScreen("WaylandApplication-2-record-refused");

    session->setPickerAnswer(QStringLiteral("HEADLESS-1"));
    ASSERT_TRUE(test::waitUntilSettled(again));
    ASSERT_TRUE(window().contentItem()->contains(again->mapToItem(window().contentItem(), again->boundingRect().center())))
        << "\"Choose again\" is out of the window";
    ASSERT_TRUE(test::xClick(*again));
    ASSERT_TRUE(test::waitUntil(
        "the picker shown again", [&] { return session->pickerShown() == 2; }, 30000));
    ASSERT_TRUE(test::waitUntil(
        "the chosen display on the page",
        [&] {
            return !studio().screenUnavailable() && studio().captureRunning() && studio().screenOptions().size() == 1 &&
                   studio().screenOptions()[0].subtitle == QStringLiteral("1280 × 720");
        },
        30000))
        << studio().screenErrorText().toStdString();
    ASSERT_TRUE(test::waitUntil(
        "the message to go", [&] { return !error->isVisible(); }, 10000));
    shootScreen("WaylandApplication-3-chosen-again");

    // The take, typed through the X server: Ctrl+R starts it, and Ctrl+R on the recording
    // strip (which takes the keyboard) ends it.
    ASSERT_TRUE(test::waitUntil(
        "the main window to have the keyboard", [&] { return test::xFocusWindow() == window().winId(); }, 10000));
    ASSERT_TRUE(test::xKey("ctrl+r"));
    ASSERT_TRUE(test::waitUntil(
        "the take to start", [&] { return studio().recordingState().phase == Phase::recording; }, 30000))
        << "the notice says: " << studio().toastMessage().toStdString();
    DesktopPanel* hud = nullptr;
    ASSERT_TRUE(test::waitUntil(
        "the recording strip to have the keyboard",
        [&] {
            hud = panelWith(QStringLiteral("recordingControls"));
            return hud && test::xFocusWindow() == hud->winId();
        },
        20000));
    test::runEventsFor(1500);
    shootScreen("WaylandApplication-4-recording");
    ASSERT_TRUE(test::xKey("ctrl+r"));
    ASSERT_TRUE(test::waitUntil("the take to end in the editor",
                                [&] { return studio().recordingState().isIdle() && editor() && window().isVisible(); }));
    const QStringList taken = moviesIn(recordings());
    ASSERT_EQ(taken.size(), 1);
    const auto report = probe::ffprobe(taken.front(), {"-show_format"});
    ASSERT_TRUE(report) << taken.front().toStdString();
    EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
    EXPECT_GT(std::stod((*report)["format"].value("duration", std::string("0"))), 0.5);
    shootScreen("WaylandApplication-5-edited");
}

// A desktop whose screen sharing service is not running: the page names the missing service,
// offers no "Choose again" (choosing cannot help), and Ctrl+R says why nothing is recorded.
class WaylandWithoutPortalApplicationTest : public WaylandApplicationFixture {
protected:
    WaylandWithoutPortalApplicationTest() { withoutPortal = true; }
};

TEST_F(WaylandWithoutPortalApplicationTest, TheMissingServiceIsNamedAndNothingIsRecorded) {
    ASSERT_NO_THROW(start());
    pickDual();
    const QString missing = messageOf(DeviceErrorCode::portalUnavailable);
    ASSERT_TRUE(test::waitUntil(
        "the missing service on the page", [&] { return studio().screenErrorText() == missing; }, 30000))
        << studio().screenErrorText().toStdString();
    QQuickItem* error = item("screenError");
    ASSERT_TRUE(error);
    ASSERT_TRUE(test::waitUntil(
        "the page to say it", [&] { return error->isVisible(); }, 10000));
    EXPECT_EQ(error->property("text").toString(), missing);
    ASSERT_TRUE(test::waitUntilSettled(error));
    QQuickItem* again = item("chooseAgain");
    EXPECT_TRUE(!again || !again->isVisible()) << "\"Choose again\" is offered though no picker can come";
    shootScreen("WaylandApplication-no-portal");
    ASSERT_NO_FATAL_FAILURE(recordIsRefusedWith(missing));
}

}  // namespace
}  // namespace tessary
