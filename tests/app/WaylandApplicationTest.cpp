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
#include "ui/desktop/LauncherState.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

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
        session = std::make_unique<test::WaylandSession>(QStringLiteral("1280x720"), backEnd);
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
    // The Dual page's error line says `message`, shot as `shot`.
    void pageSays(const QString& message, const QString& shot) {
        QQuickItem* error = item("screenError");
        ASSERT_TRUE(error);
        ASSERT_TRUE(test::waitUntil(
            "the page to say it", [&] { return error->isVisible() && error->property("text").toString() == message; }, 10000));
        ASSERT_TRUE(test::waitUntilSettled(error));
        shootScreen(shot);
    }
    // "Choose again" on the Dual page, clicked through the X server, says `message` again within
    // seconds and shows no picker.
    void chooseAgainSays(const QString& message) {
        const int shown = session->pickerShown();
        QQuickItem* again = item("chooseAgain");
        ASSERT_TRUE(again && again->isVisible());
        ASSERT_TRUE(test::waitUntilSettled(again));
        QQuickItem* error = item("screenError");
        std::vector<QString> said;
        const auto listen = QObject::connect(&studio(), &StudioModel::screenErrorChanged,
                                             [&] { said.push_back(studio().screenErrorText()); });
        ASSERT_TRUE(test::xClick(*again));
        const bool told = test::waitUntil([&] { return !said.empty() && said.back() == message && error->isVisible(); },
                                          15000);
        if (told) test::runEventsFor(2000);
        QObject::disconnect(listen);
        ASSERT_TRUE(told) << "the reason after choosing again: "
                          << (said.empty() ? std::string("nothing said") : said.back().toStdString());
        EXPECT_EQ(studio().screenErrorText(), message) << "the message went as if all were well";
        EXPECT_EQ(session->pickerShown(), shown);
    }
    // Writes the X server's whole screen beside the test log.
    static void shootScreen(const QString& name) {
        test::runEventsFor(200);
        EXPECT_FALSE(test::saveScreenScreenshot(name).isEmpty()) << name.toStdString();
    }

    // Opens desktop mode from its tab and picks `tile` ("displayTile", "areaTile") on the
    // recorder bar, both through the X server: the card says `message` at once, with nothing
    // to start and nothing to draw.
    void desktopPickIsRefusedWith(const char* tile, const QString& message, bool choosesAgain = false) {
        desktopPickIsRefusedWith(tile, QStringList{message}, choosesAgain);
    }
    // The same where the card may say any of `messages`; the card offers "Choose again" exactly
    // where choosing again can help (`choosesAgain`).
    void desktopPickIsRefusedWith(const char* tile, const QStringList& messages, bool choosesAgain) {
        if (!panelWith(QStringLiteral("displayTile"))) {
            QQuickItem* tab = item("tab_desktop");
            ASSERT_TRUE(tab && test::waitUntilSettled(tab));
            ASSERT_TRUE(test::xClick(*tab));
        }
        ASSERT_TRUE(test::waitUntil(
            "the recorder bar", [&] { return panelWith(QStringLiteral("displayTile")) && !window().isVisible(); }, 20000));
        DesktopPanel* bar = panelWith(QStringLiteral("displayTile"));
        QQuickItem* pick = find(bar->view(), QString::fromLatin1(tile));
        ASSERT_TRUE(pick && test::waitUntilSettled(pick));
        ASSERT_TRUE(test::xClick(*pick));
        ASSERT_NO_FATAL_FAILURE(
            cardSays(messages, choosesAgain, QStringLiteral("WaylandApplication-desktop-") + QString::fromLatin1(tile)));
    }
    // The start card says one of `messages` with nothing to start and nothing to draw, and
    // offers "Choose again" exactly where choosing again can help; shot as `shot`.
    void cardSays(const QStringList& messages, bool choosesAgain, const QString& shot) {
        DesktopPanel* card = nullptr;
        QQuickItem* problem = nullptr;
        ASSERT_TRUE(test::waitUntil(
            "the card saying why",
            [&] {
                card = panelWith(QStringLiteral("cardProblem"));
                problem = card ? find(card->view(), QStringLiteral("cardProblem")) : nullptr;
                return problem && problem->isVisible() && messages.contains(problem->property("text").toString());
            },
            20000))
            << (problem ? problem->property("text").toString().toStdString() : std::string("no card"));
        EXPECT_FALSE(find(card->view(), QStringLiteral("cardStartButton"))->isVisible()) << "a Start that can only fail";
        EXPECT_EQ(panelWith(QStringLiteral("pickOverlay")), nullptr) << "a pick or an area to draw that can only fail";
        QQuickItem* again = find(card->view(), QStringLiteral("cardChooseAgain"));
        EXPECT_EQ(again && again->isVisible(), choosesAgain)
            << (choosesAgain ? "no \"Choose again\" where it can help" : "\"Choose again\" where it cannot help");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card, tessary::test::scaled(20000)));
        ASSERT_TRUE(test::waitUntilSettled(problem));
        shootScreen(shot);
        EXPECT_TRUE(studio().recordingState().isIdle());
    }

    // Clicks the start card's "Choose again" through the X server: the card goes while the
    // desktop's picker asks.
    void clickCardChooseAgain() {
        QPointer<DesktopPanel> card = panelWith(QStringLiteral("cardChooseAgain"));
        ASSERT_TRUE(card);
        QQuickItem* again = find(card->view(), QStringLiteral("cardChooseAgain"));
        ASSERT_TRUE(again && again->isVisible() && test::waitUntilSettled(again));
        ASSERT_TRUE(test::xClick(*again));
        ASSERT_TRUE(test::waitUntil(
            "the card to go while the picker asks", [&] { return !card || !card->isVisible(); }, 10000));
    }

    test::WaylandSession::PortalBackEnd backEnd = test::WaylandSession::PortalBackEnd::wlr;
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
    // However many parts of the studio want the screen (its page, its stream, its pictures),
    // the person is asked once.
    test::runEventsFor(3000);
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

    // "Choose again", refused once more: one more picker, and the page says so again.
    ASSERT_TRUE(test::waitUntilSettled(again));
    ASSERT_TRUE(window().contentItem()->contains(again->mapToItem(window().contentItem(), again->boundingRect().center())))
        << "\"Choose again\" is out of the window";
    ASSERT_TRUE(test::xClick(*again));
    ASSERT_TRUE(test::waitUntil(
        "the picker shown again", [&] { return session->pickerShown() == 2; }, 30000));
    ASSERT_TRUE(test::waitUntil(
        "the refusal said again", [&] { return studio().screenUnavailable() && error->isVisible(); }, 30000));
    test::runEventsFor(3000);
    EXPECT_EQ(session->pickerShown(), 2);
    EXPECT_EQ(studio().screenErrorText(), said);

    session->setPickerAnswer(QStringLiteral("HEADLESS-1"));
    ASSERT_TRUE(test::waitUntilSettled(again));
    ASSERT_TRUE(test::xClick(*again));
    ASSERT_TRUE(test::waitUntil(
        "the picker shown a third time", [&] { return session->pickerShown() == 3; }, 30000));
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

// Two displays, the second chosen in the desktop's picker, with the application on XWayland's
// X server (which names its screens "XWAYLAND0" and "XWAYLAND1"): the Display card names the
// chosen display by its place and stands on it, no tip asks to point at a display, Window is
// not offered (the portal offers displays only), an area cannot be drawn on the display that
// is not shared, and one drawn on the shared display is recorded from that display's pixels.
// Everything clicked and dragged through the X server.
class WaylandTwoDisplaysApplicationTest : public WaylandApplicationFixture {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) GTEST_SKIP() << "needs xrandr";
        WaylandApplicationFixture::SetUp();
    }
    void TearDown() override {
        WaylandApplicationFixture::TearDown();
        for (const char* name : {"XWAYLAND0", "XWAYLAND1"})
            QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QString::fromLatin1(name)});
    }
    // Writes both screens of the X server beside the test log.
    static void shootBoth(const QString& name) {
        test::runEventsFor(200);
        QDir().mkpath(QStringLiteral("screenshots"));
        const QImage both = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1280 + 1024, 768).toImage();
        EXPECT_TRUE(both.save(QDir(QStringLiteral("screenshots")).absoluteFilePath(name + QStringLiteral(".png"))))
            << name.toStdString();
    }
    static bool drag(QPoint from, QPoint to) {
        if (!test::xMove(from) || !test::xdotool({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
        const QPoint steps[] = {from + QPoint(8, 8), (from + to) / 2, to};
        for (const QPoint& p : steps) {
            if (!test::xMove(p)) return false;
            test::runEventsFor(80);
        }
        return test::xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
};

TEST_F(WaylandTwoDisplaysApplicationTest, TheDisplayChosenInThePickerIsTheOneNamedDrawnOnAndRecorded) {
    // The Wayland desktop: a 1280 × 720 display and a green 1024 × 768 one beside it; the
    // person chooses the second in the picker.
    const QString second = session->addOutput(QStringLiteral("1024x768"), QStringLiteral("#30a050"));
    ASSERT_FALSE(second.isEmpty()) << "the second display";
    session->swaymsg({QStringLiteral("output %1 position 1280 0").arg(second)});
    session->setPickerAnswer(second);
    // XWayland's screens for the same two displays.
    ASSERT_EQ(QProcess::execute("xrandr", {"--setmonitor", "XWAYLAND0", "1280/338x720/190+0+0", "screen"}), 0);
    ASSERT_EQ(QProcess::execute("xrandr", {"--setmonitor", "XWAYLAND1", "1024/270x768/203+1280+0", "none"}), 0);
    const auto screenNamed = [](const QString& name) -> QScreen* {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name) return s;
        return nullptr;
    };
    ASSERT_TRUE(test::waitUntil(
        "the X server's two screens",
        [&] { return screenNamed("XWAYLAND0") && screenNamed("XWAYLAND1") && QGuiApplication::screens().size() == 2; }, 10000));
    const QRect shared = screenNamed("XWAYLAND1")->geometry();
    ASSERT_EQ(shared, QRect(1280, 0, 1024, 768));

    ASSERT_NO_THROW(start());
    // The dual page asks the desktop's picker for the screen.
    pickDual();
    ASSERT_TRUE(test::waitUntil(
        "the picker's choice",
        [&] { return studio().screenChosenInPicker() && session->pickerShown() >= 1 && studio().captureRunning(); }, 30000))
        << studio().screenErrorText().toStdString();
    QQuickItem* tab = item("tab_desktop");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(test::waitUntilSettled(tab));
    ASSERT_TRUE(test::xClick(*tab));
    DesktopPanel* bar = nullptr;
    ASSERT_TRUE(test::waitUntil(
        "the recorder bar", [&] { return (bar = panelWith(QStringLiteral("displayTile"))) != nullptr; }, 30000));
    QQuickItem* displayTile = find(bar->view(), QStringLiteral("displayTile"));
    QQuickItem* windowTile = find(bar->view(), QStringLiteral("windowTile"));
    QQuickItem* areaTile = find(bar->view(), QStringLiteral("areaTile"));
    ASSERT_TRUE(displayTile && windowTile && areaTile);
    auto* state = bar->view()->property("launcherState").value<LauncherState*>();
    ASSERT_TRUE(state);

    // Window: not offered, and says why.
    EXPECT_FALSE(windowTile->property("offered").toBool());
    EXPECT_TRUE(windowTile->property("tip").toString().contains("offers no"))
        << windowTile->property("tip").toString().toStdString();
    ASSERT_TRUE(test::waitUntilSettled(windowTile));
    ASSERT_TRUE(test::xClick(*windowTile));
    test::runEventsFor(500);
    EXPECT_EQ(state->pickName(), QStringLiteral("none"));
    EXPECT_FALSE(panelWith(QStringLiteral("pickOverlay")));

    // Display: the card names the chosen display by its place, and stands on it.
    ASSERT_TRUE(test::xClick(*displayTile));
    DesktopPanel* card = nullptr;
    ASSERT_TRUE(test::waitUntil(
        "the start card", [&] { return (card = panelWith(QStringLiteral("startCard"))) != nullptr; }, 20000));
    test::runEventsFor(300);
    const QString title = find(card->view(), QStringLiteral("cardTitle"))->property("text").toString();
    EXPECT_EQ(title, QStringLiteral("Display at 1280, 0"));
    EXPECT_TRUE(shared.contains(card->geometry().center())) << "the card stands off the chosen display";
    for (QQuickItem* tile : {displayTile, windowTile, areaTile})
        EXPECT_FALSE(tile->property("tip").toString().contains("Point at")) << tile->property("tip").toString().toStdString();
    shootBoth("WaylandTwoDisplays-1-display-card");

    // Area: the display that is not shared takes no area; the shared one does.
    ASSERT_TRUE(test::xClick(*areaTile));
    ASSERT_TRUE(test::waitUntil(
        "an overlay on each screen",
        [&] {
            int n = 0;
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* p = qobject_cast<DesktopPanel*>(w); p && p->isVisible() && find(p->view(), "pickOverlay")) ++n;
            return n == 2;
        },
        20000));
    test::runEventsFor(500);
    ASSERT_TRUE(drag({200, 150}, {700, 500}));
    test::runEventsFor(300);
    EXPECT_FALSE(state->hasTarget()) << "an area was drawn on the display that is not shared";
    shootBoth("WaylandTwoDisplays-2-not-shared");
    ASSERT_TRUE(drag({1280 + 100, 100}, {1280 + 500, 400}));
    ASSERT_TRUE(test::waitUntil(
        "the area", [&] { return state->hasTarget(); }, 5000));
    const QVariantMap target = state->targetMap();
    EXPECT_EQ(target.value("kind").toString(), QStringLiteral("area"));
    EXPECT_EQ(QRectF(target.value("x").toDouble(), target.value("y").toDouble(), target.value("width").toDouble(),
                     target.value("height").toDouble()),
              QRectF(1380, 100, 400, 300));
    QQuickItem* startButton = nullptr;
    ASSERT_TRUE(test::waitUntil(
        "the area's Start button",
        [&] {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (auto* p = qobject_cast<DesktopPanel*>(w); p && p->isVisible())
                    if (QQuickItem* b = find(p->view(), "areaStartButton"); b && b->isVisible()) startButton = b;
            return startButton != nullptr;
        },
        10000));
    ASSERT_TRUE(test::waitUntilSettled(startButton));
    shootBoth("WaylandTwoDisplays-3-area");
    ASSERT_TRUE(test::xClick(*startButton));
    ASSERT_TRUE(test::waitUntil(
        "the take to start", [&] { return studio().recordingState().phase == Phase::recording; }, 30000))
        << "the notice says: " << studio().toastMessage().toStdString();
    test::runEventsFor(2000);
    shootBoth("WaylandTwoDisplays-4-recording");
    ASSERT_TRUE(test::xKey("ctrl+r"));
    ASSERT_TRUE(test::waitUntil("the take to end in the editor",
                                [&] { return studio().recordingState().isIdle() && editor() && window().isVisible(); }));
    const QStringList taken = moviesIn(recordings());
    ASSERT_EQ(taken.size(), 1);
    // The recorded pixels are the second display's green, not the first display's blue.
    const QImage frame = probe::frameAt(taken.front(), 0.5);
    ASSERT_FALSE(frame.isNull());
    frame.save(QStringLiteral("screenshots/WaylandTwoDisplays-5-recorded.png"));
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_LT(std::abs(middle.red() - 0x30) + std::abs(middle.green() - 0xa0) + std::abs(middle.blue() - 0x50), 60)
        << "the recorded middle is " << middle.name().toStdString();
}

// A desktop whose screen sharing service is not running: the page names the missing service,
// offers no "Choose again" (choosing cannot help), Ctrl+R says why nothing is recorded, and so
// does desktop mode at its picks.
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
    // Desktop mode: picking the display or an area says why at once, on the card where Start
    // would be.
    ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith("displayTile", missing));
    ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith("areaTile", missing));
}

// A desktop whose portal runs without a back-end for it: the page and desktop mode say the
// screen cannot be shared here, offer no "Choose again" (no choice can help) and ask for no
// picker.
class WaylandWithoutBackEndApplicationTest : public WaylandApplicationFixture {
protected:
    WaylandWithoutBackEndApplicationTest() { backEnd = test::WaylandSession::PortalBackEnd::none; }
};

TEST_F(WaylandWithoutBackEndApplicationTest, ThePageAndDesktopModeSayTheScreenCannotBeSharedHere) {
    ASSERT_NO_THROW(start());
    pickDual();
    const QString unsupported = messageOf(DeviceErrorCode::sharingUnsupported);
    ASSERT_TRUE(test::waitUntil(
        "the reason on the page", [&] { return studio().screenErrorText() == unsupported; }, 30000))
        << studio().screenErrorText().toStdString();
    QQuickItem* error = item("screenError");
    ASSERT_TRUE(error);
    ASSERT_TRUE(test::waitUntil(
        "the page to say it", [&] { return error->isVisible(); }, 10000));
    ASSERT_TRUE(test::waitUntilSettled(error));
    QQuickItem* again = item("chooseAgain");
    EXPECT_TRUE(!again || !again->isVisible()) << "\"Choose again\" is offered though no choice can help";
    shootScreen("WaylandApplication-no-back-end");
    ASSERT_NO_FATAL_FAILURE(recordIsRefusedWith(unsupported));
    ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith("displayTile", unsupported));
    EXPECT_EQ(session->pickerShown(), 0);
}

// PipeWire, which carries the shared screen, goes away during a countdown, killed or stopped the
// ordinary way (a suite for each): the countdown ends within seconds with a notice saying so,
// nothing is recorded, and the page keeps saying it. "Choose again", once and again, then ends
// in a message too, never in an empty preview that looks well.
class WaylandPipeWireGoneFixture : public WaylandApplicationFixture {
protected:
    void goneDuringACountdown(int signal, const QString& shot) {
        ASSERT_TRUE(session->showWindow({"--colours", "e02020,20c040", "--period", "400"}));
        ASSERT_NO_THROW(start());
        pickDual();
        ASSERT_TRUE(test::waitUntil(
            "the chosen display streaming",
            [&] {
                return studio().captureRunning() && studio().screenOptions().size() == 1 &&
                       studio().screenErrorText().isEmpty();
            },
            30000))
            << studio().screenErrorText().toStdString();
        test::runEventsFor(1500);
        studio().setCountdownEnabled(true);
        std::vector<Phase> phases;
        const auto watch = QObject::connect(&studio(), &StudioModel::recordingStateChanged,
                                            [&] { phases.push_back(studio().recordingState().phase); });
        ASSERT_TRUE(test::xKey("ctrl+r"));
        ASSERT_TRUE(test::waitUntil(
            "the countdown", [&] { return studio().recordingState().phase == Phase::countdown; }, 10000));
        ASSERT_TRUE(session->signal("pipewire", signal));
        const QString gone = messageOf(DeviceErrorCode::pipeWireUnavailable);
        ASSERT_TRUE(test::waitUntil(
            "the countdown to end with the reason",
            [&] { return studio().recordingState().isIdle() && studio().toastMessage().contains(gone); }, 20000))
            << "the notice says: " << studio().toastMessage().toStdString();
        QObject::disconnect(watch);
        EXPECT_TRUE(std::none_of(phases.begin(), phases.end(), [](Phase p) { return p == Phase::recording; }))
            << "a take began";
        EXPECT_TRUE(moviesIn(recordings()).isEmpty());
        ASSERT_NO_FATAL_FAILURE(pageSays(gone, shot));

        // No choice can be read while PipeWire is gone: "Choose again" says so within seconds,
        // without a picker whose answer would never come. The second time no sharing session is
        // left to find PipeWire gone through; the portal would be asked, and wait for minutes.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(testing::Message() << "\"Choose again\" number " << round);
            ASSERT_NO_FATAL_FAILURE(chooseAgainSays(gone));
            shootScreen(shot + QStringLiteral("-chosen-again-%1").arg(round));
        }
    }
};

class WaylandPipeWireGoneApplicationTest : public WaylandPipeWireGoneFixture {};

TEST_F(WaylandPipeWireGoneApplicationTest, ACountdownEndsWithTheReasonAndChoosingAgainSaysIt) {
    goneDuringACountdown(SIGKILL, QStringLiteral("WaylandApplication-pipewire-gone"));
}

class WaylandPipeWireStoppedApplicationTest : public WaylandPipeWireGoneFixture {};

TEST_F(WaylandPipeWireStoppedApplicationTest, ACountdownEndsWithTheReasonAndChoosingAgainSaysIt) {
    goneDuringACountdown(SIGTERM, QStringLiteral("WaylandApplication-pipewire-stopped"));
}

// PipeWire is gone before any screen was ever chosen, killed (its socket stays, nobody answers
// there) or stopped the ordinary way (it removes its socket): the page, "Choose again" on it,
// and desktop mode's display and area picks each say so within seconds, with no picker (whose
// back-end lost PipeWire too and would never answer), and the card offers to choose again,
// which says it again. A suite for each way, each in a process of its own.
class WaylandPipeWireGoneFirstFixture : public WaylandApplicationFixture {
protected:
    void goneFirst(int signal, const QString& shot) {
        ASSERT_TRUE(session->signal("pipewire", signal));
        if (signal == SIGTERM) {
            const QString socket = session->value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/pipewire-0");
            ASSERT_TRUE(test::waitUntil(
                "PipeWire to remove its socket", [&] { return !QFileInfo::exists(socket); }, 10000));
        }
        ASSERT_NO_THROW(start());
        pickDual();
        const QString gone = messageOf(DeviceErrorCode::pipeWireUnavailable);
        ASSERT_TRUE(test::waitUntil(
            "the reason on the page", [&] { return studio().screenErrorText() == gone; }, 15000))
            << "the page says: " << studio().screenErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(pageSays(gone, shot));
        ASSERT_NO_FATAL_FAILURE(chooseAgainSays(gone));
        ASSERT_NO_FATAL_FAILURE(recordIsRefusedWith(gone));
        ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith("displayTile", gone, true));
        ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith("areaTile", gone, true));
        // The card's "Choose again" says it once more.
        ASSERT_NO_FATAL_FAILURE(clickCardChooseAgain());
        ASSERT_NO_FATAL_FAILURE(cardSays({gone}, true, shot + QStringLiteral("-card-again")));
        EXPECT_EQ(session->pickerShown(), 0) << "a picker whose answer could never come";
        EXPECT_TRUE(studio().recordingState().isIdle());
    }
};

class WaylandPipeWireGoneFirstApplicationTest : public WaylandPipeWireGoneFirstFixture {};

TEST_F(WaylandPipeWireGoneFirstApplicationTest, ThePageAndDesktopModeSayItAtOnceWithoutAPicker) {
    goneFirst(SIGKILL, QStringLiteral("WaylandApplication-pipewire-gone-first"));
}

class WaylandPipeWireStoppedFirstApplicationTest : public WaylandPipeWireGoneFirstFixture {};

TEST_F(WaylandPipeWireStoppedFirstApplicationTest, ThePageAndDesktopModeSayItAtOnceWithoutAPicker) {
    goneFirst(SIGTERM, QStringLiteral("WaylandApplication-pipewire-stopped-first"));
}

// PipeWire is stopped the ordinary way after a display was chosen in desktop mode, while its card
// offers Start: the click on Start records nothing and brings the main window back with the
// reason, never leaves the application without a window; with the countdown and without (a
// suite for each).
class WaylandPipeWireStoppedAtStartFixture : public WaylandApplicationFixture {
protected:
    void stoppedAtStart(bool countdown, const QString& shot) {
        session->setPickerAnswer(QStringLiteral("HEADLESS-1"));
        ASSERT_NO_THROW(start());
        studio().setCountdownEnabled(countdown);
        QQuickItem* tab = item("tab_desktop");
        ASSERT_TRUE(tab && test::waitUntilSettled(tab));
        ASSERT_TRUE(test::xClick(*tab));
        ASSERT_TRUE(test::waitUntil(
            "the recorder bar", [&] { return panelWith(QStringLiteral("displayTile")) && !window().isVisible(); }, 20000));
        DesktopPanel* bar = panelWith(QStringLiteral("displayTile"));
        QQuickItem* display = find(bar->view(), QStringLiteral("displayTile"));
        ASSERT_TRUE(display && test::waitUntilSettled(display));
        ASSERT_TRUE(test::xClick(*display));
        DesktopPanel* card = nullptr;
        QQuickItem* startButton = nullptr;
        ASSERT_TRUE(test::waitUntil(
            "the chosen display's card",
            [&] {
                card = panelWith(QStringLiteral("cardStartButton"));
                startButton = card ? find(card->view(), QStringLiteral("cardStartButton")) : nullptr;
                return startButton && startButton->isVisible();
            },
            30000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card, tessary::test::scaled(20000)));
        ASSERT_TRUE(test::waitUntilSettled(startButton));

        ASSERT_TRUE(session->signal("pipewire", SIGTERM));
        const QString socket = session->value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/pipewire-0");
        ASSERT_TRUE(test::waitUntil(
            "PipeWire to remove its socket", [&] { return !QFileInfo::exists(socket); }, 10000));
        std::vector<Phase> phases;
        const auto watch = QObject::connect(&studio(), &StudioModel::recordingStateChanged,
                                            [&] { phases.push_back(studio().recordingState().phase); });
        ASSERT_TRUE(test::xClick(*startButton));
        const QString gone = messageOf(DeviceErrorCode::pipeWireUnavailable);
        ASSERT_TRUE(test::waitUntil(
            "the main window back with the reason",
            [&] { return window().isVisible() && studio().toastMessage().contains(gone); }, 30000))
            << "the window is " << (window().isVisible() ? "shown" : "hidden") << "; the notice says "
            << studio().toastMessage().toStdString();
        test::runEventsFor(1500);
        QObject::disconnect(watch);
        EXPECT_TRUE(window().isVisible());
        EXPECT_TRUE(std::none_of(phases.begin(), phases.end(), [](Phase p) { return p == Phase::recording; }))
            << "a take began";
        if (!countdown)
            EXPECT_TRUE(std::all_of(phases.begin(), phases.end(), [](Phase p) { return p == Phase::idle; }))
                << "a countdown began";
        EXPECT_TRUE(moviesIn(recordings()).isEmpty());
        shootScreen(shot);
    }
};

class WaylandPipeWireStoppedAtStartApplicationTest : public WaylandPipeWireStoppedAtStartFixture {};

TEST_F(WaylandPipeWireStoppedAtStartApplicationTest, StartBringsTheMainWindowBackWithTheReason) {
    stoppedAtStart(false, QStringLiteral("WaylandApplication-pipewire-stopped-at-start"));
}

class WaylandPipeWireStoppedAtCountdownStartApplicationTest : public WaylandPipeWireStoppedAtStartFixture {};

TEST_F(WaylandPipeWireStoppedAtCountdownStartApplicationTest, StartBringsTheMainWindowBackWithTheReason) {
    stoppedAtStart(true, QStringLiteral("WaylandApplication-pipewire-stopped-at-countdown-start"));
}

// The desktop's picker is open for as long as the person likes. Desktop mode asks it off the
// GUI thread: meanwhile the application handles every event at once, repaints as the pointer
// moves and keys are typed, and goes within seconds when it quits; the answer, however late,
// lands as the pick. Before any of it, on the first visit of desktop mode, the Window tile says
// what this desktop's sharing offers.
class WaylandHeldPickerFixture : public WaylandApplicationFixture {
protected:
    void TearDown() override {
        stopAnswering = true;
        if (answerer.joinable()) answerer.join();
        WaylandApplicationFixture::TearDown();
    }

    // Opens desktop mode with the picker held and clicks the Display tile, both through the X
    // server; a person answers `answer` ("" refuses) after `delay`, on a thread of the test's own.
    void holdThePickerFromDesktopMode(const QString& answer, std::chrono::seconds delay) {
        ASSERT_TRUE(session->holdPicker());
        const QByteArray fifo = QFile::encodeName(session->folder() + QStringLiteral("/chooser-answer"));
        answerer = std::thread([this, fifo, line = answer.toUtf8() + "\n", until = std::chrono::steady_clock::now() + delay] {
            while (std::chrono::steady_clock::now() < until)
                if (stopAnswering) return;
                else std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The picker opens its answer once it shows; a minute more is allowed for that.
            for (int i = 0; i < 600 && !stopAnswering; ++i) {
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    (void)!::write(fd, line.constData(), std::size_t(line.size()));
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        ASSERT_NO_THROW(start());
        QQuickItem* tab = item("tab_desktop");
        ASSERT_TRUE(tab && test::waitUntilSettled(tab));
        ASSERT_TRUE(test::xClick(*tab));
        ASSERT_TRUE(test::waitUntil(
            "the recorder bar", [&] { return panelWith(QStringLiteral("displayTile")) && !window().isVisible(); }, 20000));
        bar = panelWith(QStringLiteral("displayTile"));
        // The Window tile on the first visit: what the desktop's sharing offers, not the tip of
        // a desktop whose windows are pointed at.
        QQuickItem* windowTile = find(bar->view(), QStringLiteral("windowTile"));
        ASSERT_TRUE(windowTile);
        const QStringList pickerTips{QStringLiteral("This desktop's screen sharing offers no single windows"),
                                     QStringLiteral("Choose a window in the desktop's picker")};
        EXPECT_TRUE(test::waitUntil(
            "the Window tile to say what the desktop offers",
            [&] { return pickerTips.contains(windowTile->property("tip").toString()); }, 15000))
            << "its tip says: " << windowTile->property("tip").toString().toStdString();
        EXPECT_EQ(studio().screenWindowsOffered(),
                  windowTile->property("tip").toString() == QStringLiteral("Choose a window in the desktop's picker"));

        QQuickItem* display = find(bar->view(), QStringLiteral("displayTile"));
        ASSERT_TRUE(display && test::waitUntilSettled(display));
        ASSERT_TRUE(test::xClick(*display));
        ASSERT_TRUE(runWatching(
            "the picker to show", [&] { return session->pickerShown() == 1; }, 30000));
    }

    // Runs the event loop until `done`, as waitUntil does, and fails where one turn of the loop
    // took more than two seconds (scaled): the application waited instead of handling events.
    ::testing::AssertionResult runWatching(const char* what, const std::function<bool()>& done, int timeoutMs) {
        const int limit = test::scaled(timeoutMs);
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > limit) return ::testing::AssertionFailure() << "waited " << limit << " ms for " << what;
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longestTurn = std::max(longestTurn, turn.elapsed());
            QThread::msleep(1);
        }
        if (longestTurn > test::scaled(2000))
            return ::testing::AssertionFailure() << "the application handled no event for " << longestTurn << " ms";
        return ::testing::AssertionSuccess();
    }

    // While the picker is open: the pointer moves over the bar and keys are typed, and the bar
    // draws anew each time, at once.
    void theBarRepaintsWhileThePickerIsOpen(int rounds) {
        ASSERT_TRUE(bar);
        int frames = 0;
        const auto count = QObject::connect(bar, &QQuickWindow::frameSwapped, [&] { ++frames; });
        const QStringList tiles{QStringLiteral("areaTile"), QStringLiteral("displayTile")};
        for (int round = 0; round < rounds; ++round) {
            QQuickItem* tile = find(bar->view(), tiles[round % 2]);
            ASSERT_TRUE(tile);
            const int before = frames;
            ASSERT_TRUE(test::xMove(test::screenCentre(*tile)));
            ASSERT_TRUE(test::xKey(QStringLiteral("Tab")));
            ASSERT_TRUE(runWatching(
                "the bar to draw the pointer over it", [&] { return frames > before; }, 5000))
                << "round " << round;
        }
        QObject::disconnect(count);
        EXPECT_EQ(session->pickerShown(), 1);
        shootScreen(QStringLiteral("WaylandApplication-picker-open"));
    }

    DesktopPanel* bar = nullptr;
    std::thread answerer;
    std::atomic<bool> stopAnswering{false};
    qint64 longestTurn = 0;
};

class WaylandHeldPickerApplicationTest : public WaylandHeldPickerFixture {};

TEST_F(WaylandHeldPickerApplicationTest, ThePersonAnswersAfterAMinuteAndTheDisplaysCardComes) {
    // Longer than any bound a wait on the portal had.
    ASSERT_NO_FATAL_FAILURE(holdThePickerFromDesktopMode(QStringLiteral("HEADLESS-1"), std::chrono::seconds(45)));
    ASSERT_NO_FATAL_FAILURE(theBarRepaintsWhileThePickerIsOpen(6));
    DesktopPanel* card = nullptr;
    ASSERT_TRUE(runWatching(
        "the chosen display's card",
        [&] {
            card = panelWith(QStringLiteral("cardStartButton"));
            QQuickItem* start = card ? find(card->view(), QStringLiteral("cardStartButton")) : nullptr;
            return start && start->isVisible();
        },
        120000))
        << "the card says: "
        << (card ? find(card->view(), QStringLiteral("cardProblem"))->property("text").toString().toStdString()
                 : std::string("no card"));
    EXPECT_EQ(find(card->view(), QStringLiteral("cardSize"))->property("text").toString(), QStringLiteral("1280 × 720"));
    EXPECT_FALSE(find(card->view(), QStringLiteral("cardProblem"))->isVisible());
    EXPECT_EQ(session->pickerShown(), 1);
    EXPECT_TRUE(studio().recordingState().isIdle()) << "a take nobody started";
    shootScreen(QStringLiteral("WaylandApplication-picker-answered-late"));
}

class WaylandHeldPickerQuitApplicationTest : public WaylandHeldPickerFixture {};

TEST_F(WaylandHeldPickerQuitApplicationTest, TheApplicationGoesWithinSecondsWhileThePickerIsOpen) {
    // The person never answers within the test; a refusal after a minute only ends a wait the
    // application should not have had.
    ASSERT_NO_FATAL_FAILURE(holdThePickerFromDesktopMode(QString(), std::chrono::seconds(60)));
    ASSERT_NO_FATAL_FAILURE(theBarRepaintsWhileThePickerIsOpen(2));
    QElapsedTimer quitting;
    quitting.start();
    app.reset();
    EXPECT_LT(quitting.elapsed(), test::scaled(4000)) << "the application waited for the picker to go";
}

// Desktop mode after the person closed the desktop's picker: the card says so where Start would
// be and offers "Choose again" there, on the bar's screen; chosen there, the pick goes on at
// once as for any choice: the display's card with its Start, or the area to draw. A table over
// the recorder bar's display and area picks, each in a process of its own (CTest's suites).
class WaylandRefusedDesktopModeFixture : public WaylandApplicationFixture {
protected:
    void refusedThenChosenOnTheCard(const char* tile) {
        ASSERT_TRUE(session->showWindow({"--colours", "e02020,20c040", "--period", "400"}));
        session->setPickerAnswer(QString());
        ASSERT_NO_THROW(start());
        // The picker's refusal, or the back-end's failure to share when the chooser gave no output.
        const QStringList refused{messageOf(DeviceErrorCode::sharingRefused), messageOf(DeviceErrorCode::captureFailed),
                                  messageOf(DeviceErrorCode::sharingFailed)};
        ASSERT_NO_FATAL_FAILURE(desktopPickIsRefusedWith(tile, refused, true));
        const int shown = session->pickerShown();
        EXPECT_GE(shown, 1);
        // Refused once more from the card: one more picker, and the card says it again.
        for (const QString& answer : {QString(), QStringLiteral("HEADLESS-1")}) {
            SCOPED_TRACE(answer.isEmpty() ? "refused again" : "chosen");
            session->setPickerAnswer(answer);
            const int before = session->pickerShown();
            ASSERT_NO_FATAL_FAILURE(clickCardChooseAgain());
            ASSERT_TRUE(test::waitUntil(
                "the picker shown again", [&] { return session->pickerShown() == before + 1; }, 30000));
            if (answer.isEmpty()) {
                ASSERT_NO_FATAL_FAILURE(cardSays(
                    refused, true, QStringLiteral("WaylandApplication-desktop-refused-again-") + QString::fromLatin1(tile)));
            }
        }
    }
};

class WaylandRefusedDisplayPickApplicationTest : public WaylandRefusedDesktopModeFixture {};

TEST_F(WaylandRefusedDisplayPickApplicationTest, ChoosingAgainOnTheCardShowsTheChosenDisplaysStart) {
    ASSERT_NO_FATAL_FAILURE(refusedThenChosenOnTheCard("displayTile"));
    DesktopPanel* card = nullptr;
    ASSERT_TRUE(test::waitUntil(
        "the chosen display's card",
        [&] {
            card = panelWith(QStringLiteral("cardStartButton"));
            QQuickItem* start = card ? find(card->view(), QStringLiteral("cardStartButton")) : nullptr;
            return start && start->isVisible() && !find(card->view(), QStringLiteral("cardProblem"))->isVisible();
        },
        30000));
    EXPECT_EQ(find(card->view(), QStringLiteral("cardTitle"))->property("text").toString(), QStringLiteral("Display"));
    EXPECT_EQ(find(card->view(), QStringLiteral("cardSize"))->property("text").toString(), QStringLiteral("1280 × 720"));
    ASSERT_TRUE(test::waitUntilSettled(find(card->view(), QStringLiteral("cardStartButton"))));
    shootScreen("WaylandApplication-desktop-chosen-again-display");
    // Its Start records the chosen display.
    ASSERT_TRUE(test::xClick(*find(card->view(), QStringLiteral("cardStartButton"))));
    ASSERT_TRUE(test::waitUntil(
        "the take to start", [&] { return studio().recordingState().phase == Phase::recording; }, 30000))
        << "the notice says: " << studio().toastMessage().toStdString();
}

class WaylandRefusedAreaPickApplicationTest : public WaylandRefusedDesktopModeFixture {};

TEST_F(WaylandRefusedAreaPickApplicationTest, ChoosingAgainOnTheCardOffersTheAreaToDraw) {
    ASSERT_NO_FATAL_FAILURE(refusedThenChosenOnTheCard("areaTile"));
    ASSERT_TRUE(test::waitUntil(
        "the area to draw", [&] { return panelWith(QStringLiteral("pickOverlay")) != nullptr; }, 30000));
    EXPECT_EQ(panelWith(QStringLiteral("cardProblem")), nullptr);
    shootScreen("WaylandApplication-desktop-chosen-again-area");
}

}  // namespace
}  // namespace tessary
