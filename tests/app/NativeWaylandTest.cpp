// The built application on a Wayland session without XWayland, as a person starts it there: it
// opens natively, takes three screen recordings typed with Ctrl+R (a virtual keyboard through
// the compositor), its recording controls float above the tiles, it outlives each take's
// controls closing, and its window takes half of a 1920-wide screen beside another window.
#include "support/EventWait.h"
#include "support/TimeScale.h"
#include "support/WaylandSession.h"

#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tessary {
namespace {

using test::runEventsFor;
using test::waitUntil;

// Every window in sway's tree, with whether it floats.
struct SwayWindow {
    QString title;
    QString appID;
    bool floating = false;
    QRect rect;      // the room the compositor gives it
    QRect geometry;  // the size the client asked for
};

void collect(const QJsonObject& node, bool floating, std::vector<SwayWindow>& out) {
    if (node.value("type").toString() == "con" || node.value("type").toString() == "floating_con") {
        if (!node.value("pid").isUndefined()) {
            const auto rect = [](const QJsonObject& r) {
                return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt());
            };
            out.push_back({node.value("name").toString(), node.value("app_id").toString(), floating,
                           rect(node.value("rect").toObject()), rect(node.value("geometry").toObject())});
        }
    }
    for (const QJsonValue& child : node.value("nodes").toArray()) collect(child.toObject(), floating, out);
    for (const QJsonValue& child : node.value("floating_nodes").toArray()) collect(child.toObject(), true, out);
}

std::vector<SwayWindow> ofProcess(test::WaylandSession& session, qint64 pid) {
    std::vector<SwayWindow> out;
    const QByteArray tree = session.swaymsg({"-t", "get_tree"});
    std::function<void(const QJsonObject&, bool)> walk = [&](const QJsonObject& node, bool floating) {
        if (node.value("pid").toInteger() == pid) {
            std::vector<SwayWindow> one;
            collect(node, floating, one);
            out.insert(out.end(), one.begin(), one.end());
            return;
        }
        for (const QJsonValue& c : node.value("nodes").toArray()) walk(c.toObject(), floating);
        for (const QJsonValue& c : node.value("floating_nodes").toArray()) walk(c.toObject(), true);
    };
    walk(QJsonDocument::fromJson(tree).object(), false);
    return out;
}

class NativeWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("wtype").isEmpty() || QStandardPaths::findExecutable("grim").isEmpty())
            GTEST_SKIP() << "needs wtype and grim (scripts/setup-deps.sh)";
        if (!std::getenv("TESSARY_SERIAL_TEST"))
            GTEST_SKIP() << "records in real time: runs apart from the other recordings (TESSARY_SERIAL_TEST=1)";
        session = std::make_unique<test::WaylandSession>(QStringLiteral("1920x1080"));
        TESSARY_REQUIRE_WAYLAND_SESSION(*session);
        ASSERT_TRUE(home.isValid());
        env = session->clientEnvironment();
        env.insert("HOME", home.path());
        // A keyboard on the seat from the start, as a person's is (a virtual one that types
        // nothing), so the application has the keyboard before the first keys come.
        keyboard.setProcessEnvironment(session->clientEnvironment());
        keyboard.start("wtype", {"-s", "3600000"});
        ASSERT_TRUE(keyboard.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return session->swaymsg({"-t", "get_seats"}).contains("\"capabilities\": 2");
            },
            20000))
            << "the keyboard on the seat";
        // Its own settings and recordings; the platform is the application's to choose.
        for (const char* var : {"QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            env.remove(var);
    }
    void TearDown() override {
        for (QProcess* p : {&app, &keyboard}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // Runs a client of the session (wtype, grim) to its end.
    bool run(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setProcessEnvironment(session->clientEnvironment());
        p.start(program, arguments);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool ctrlR() { return run("wtype", {"-M", "ctrl", "r", "-m", "ctrl"}); }
    void screenshot(const QString& name) {
        QDir().mkpath("screenshots");
        EXPECT_TRUE(run("grim", {QDir("screenshots").absoluteFilePath(name + ".png")})) << "grim " << name.toStdString();
    }
    int movies() {
        int n = 0;
        for (QDirIterator it(home.path(), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++n;
        return n;
    }
    // The application's one window while no take runs: the main window.
    std::optional<SwayWindow> mainWindow() {
        const auto all = ofProcess(*session, app.processId());
        return all.size() == 1 ? std::optional(all.front()) : std::nullopt;
    }
    // A window of the application takes the keyboard (the main window, or the recording's
    // controls while it is hidden).
    void focusApp() { session->swaymsg({QStringLiteral("[pid=%1] focus").arg(app.processId())}); }
    std::string log() { return QString::fromUtf8(app.readAll()).toStdString(); }

    std::unique_ptr<test::WaylandSession> session;
    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess app;
    QProcess keyboard;
};

TEST_F(NativeWaylandTest, StartsWithoutXWaylandAndRecordsThreeTakesWithFloatingControls) {
    ASSERT_FALSE(env.contains("DISPLAY")) << "the session has no XWayland";
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TESSARY_APPLICATION_PATH), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return mainWindow().has_value() || app.state() != QProcess::Running; }, 60000))
        << "the main window on the compositor";
    ASSERT_EQ(app.state(), QProcess::Running) << "exit " << app.exitCode() << ": " << log();
    ASSERT_TRUE(mainWindow());
    runEventsFor(1500);  // its first frames
    screenshot("NativeWayland-main");

    // Three takes, each started and stopped with Ctrl+R (after the countdown); the recording
    // controls float while a take runs, and the application lives on after each.
    for (int take = 1; take <= 3; ++take) {
        SCOPED_TRACE(take);
        focusApp();
        ASSERT_TRUE(ctrlR());
        ASSERT_TRUE(waitUntil([&] { return movies() == take || app.state() != QProcess::Running; }, 60000))
            << "take " << take << "'s movie: " << log();
        ASSERT_EQ(app.state(), QProcess::Running) << log();
        // While the take runs the main window has stepped aside: every window of the
        // application is one of the take's panels, and floats.
        std::vector<SwayWindow> panels;
        ASSERT_TRUE(waitUntil(
            [&] {
                // The main window is never narrower than 900; the panels are.
                panels = ofProcess(*session, app.processId());
                return !panels.empty() && std::none_of(panels.begin(), panels.end(),
                                                       [](const SwayWindow& w) { return w.geometry.width() >= 900; });
            },
            30000))
            << "the recording controls on the compositor";
        for (const SwayWindow& p : panels)
            EXPECT_TRUE(p.floating) << "a panel of " << p.geometry.width() << " x " << p.geometry.height() << " is tiled";
        if (take == 1) screenshot("NativeWayland-recording");
        runEventsFor(1500);
        // The main window stepped aside for the take: the controls have the keyboard.
        focusApp();
        ASSERT_TRUE(ctrlR());
        ASSERT_TRUE(waitUntil(
            [&] {
                if (app.state() != QProcess::Running) return true;
                const auto w = mainWindow();
                return w && !w->floating;
            },
            60000))
            << "the recording controls to close and the main window to come back";
        runEventsFor(1000);
        ASSERT_EQ(app.state(), QProcess::Running) << "take " << take << " ended the application: " << log();
    }

    // Beside another tiled window the main window gets half the screen (the picture shows it
    // drawn in its half).
    ASSERT_TRUE(session->showWindow({"--colours", "2040e0,2040e0", "--period", "1000"}));
    session->swaymsg({"[app_id=\"brimvo-test-window\"] floating disable"});
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto all = ofProcess(*session, app.processId());
            return all.size() == 1 && all.front().rect.width() <= 960;
        },
        30000))
        << "the main window's half of the screen";
    runEventsFor(1000);
    screenshot("NativeWayland-half-tile");
    EXPECT_EQ(app.state(), QProcess::Running);
}

// An Area take as a person makes one on a Wayland desktop without XWayland: the Desktop tab
// (keyboard), the recorder bar's Area tile, an area dragged out and its Start button (the
// pointer, through the compositor). While the take runs the panels let the person work: a click
// beside the area reaches the other application's window, which then takes the keys; and a
// click on the controls' Stop ends the take.
TEST_F(NativeWaylandTest, AnAreaTakeLetsClicksAndKeysThroughAndItsStopEndsIt) {
    ASSERT_TRUE(session->addPointer()) << "a pointer on the seat";
    QProcess* other = session->showWindow({"--colours", "2040e0", "--report-input"});
    ASSERT_TRUE(other) << "the other application's window";
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(TESSARY_APPLICATION_PATH), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return mainWindow().has_value() || app.state() != QProcess::Running; }, 60000))
        << "the main window on the compositor";
    runEventsFor(1500);

    // The mode tabs come first in the keyboard's order, the Desktop tab first among them.
    const auto panelOf = [&](int width, int height) -> std::optional<SwayWindow> {
        for (const SwayWindow& w : ofProcess(*session, app.processId()))
            if (w.geometry.width() == width && w.geometry.height() == height) return w;
        return std::nullopt;
    };
    focusApp();
    ASSERT_TRUE(run("wtype", {"-k", "Tab", "-k", "space"}));
    std::optional<SwayWindow> bar;
    ASSERT_TRUE(waitUntil([&] { return (bar = panelOf(980, 568)).has_value(); }, 30000)) << "the recorder bar";
    runEventsFor(1000);
    screenshot("NativeWayland-area-1-bar");

    // The Area tile: the third pick tile of the strip, found from the strip's left edge on the
    // plain desktop beneath the panel (the background's colour, #204060).
    const QString shot = QDir("screenshots").absoluteFilePath("NativeWayland-area-1-bar.png");
    QImage picture(shot);
    ASSERT_FALSE(picture.isNull()) << shot.toStdString();
    const int stripY = bar->rect.y() + 568 - 7 - 35;
    int edge = -1;
    for (int x = bar->rect.x(); x < bar->rect.x() + 490 && edge < 0; ++x) {
        const QColor c = picture.pixelColor(x, stripY);
        if (std::abs(c.red() - 0x20) + std::abs(c.green() - 0x40) + std::abs(c.blue() - 0x60) > 24) edge = x;
    }
    ASSERT_GE(edge, 0) << "the strip of the recorder bar";
    // Padding 10, close 42, a divider of 13 and the Display and Window tiles of 66, 4 apart.
    ASSERT_TRUE(session->click(edge + 10 + 42 + 4 + 13 + 4 + 66 + 4 + 66 + 4 + 33, stripY));

    // The overlay covers the screen; an area is dragged out on it and started.
    ASSERT_TRUE(waitUntil([&] { return panelOf(1920, 1080).has_value(); }, 20000)) << "the area overlay";
    runEventsFor(800);
    ASSERT_TRUE(session->drag({500, 300}, {1100, 650}));
    runEventsFor(800);
    screenshot("NativeWayland-area-2-drawn");
    // The editor's Start button, left of the row centred 40 below the area (its middle lies
    // 22 left of the row's whatever the button's width).
    ASSERT_TRUE(session->click(800 - 22, 650 + 40));

    std::optional<SwayWindow> controls;
    ASSERT_TRUE(waitUntil(
        [&] {
            controls = panelOf(470, 64);
            return controls && movies() == 0 && app.state() == QProcess::Running && !panelOf(980, 568) && !panelOf(1920, 1080);
        },
        60000))
        << "the take's controls, without the overlay";
    // No window covers the screen during the take: here the compositor takes a click beside a
    // window's input region for that window (sway 1.7), so a full-screen frame would take them all.
    runEventsFor(1000);
    EXPECT_FALSE(panelOf(1920, 1080)) << "a window of the application covers the screen during the take";
    // After the countdown (3 s), recording.
    runEventsFor(test::scaled(4500));
    screenshot("NativeWayland-area-3-recording");

    // Beside the area, on the other window: the click and then the keys reach it.
    QByteArray heard = other->readAll();
    const auto hears = [&](const QByteArray& what) {
        return waitUntil(
            [&] {
                other->waitForReadyRead(20);
                heard += other->readAll();
                return heard.contains(what);
            },
            10000);
    };
    heard.clear();
    ASSERT_TRUE(session->click(200, 200));
    EXPECT_TRUE(hears("pressed 100 100")) << "the click beside the area did not reach the other window: "
                                          << heard.toStdString();
    ASSERT_TRUE(run("wtype", {"x"}));
    EXPECT_TRUE(hears("key ")) << "the keys did not reach the window clicked: " << heard.toStdString();

    // Stop, 13 from the strip's left and as high as the strip.
    ASSERT_TRUE(session->click(controls->rect.x() + 13 + 19, controls->rect.y() + 32));
    ASSERT_TRUE(waitUntil([&] { return movies() == 1 || app.state() != QProcess::Running; }, 60000))
        << "the click on Stop did not end the take";
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto w = mainWindow();
            return app.state() != QProcess::Running || (w && !w->floating);
        },
        60000))
        << "the main window to come back";
    EXPECT_EQ(app.state(), QProcess::Running);
    runEventsFor(1000);
    screenshot("NativeWayland-area-4-stopped");
}

}  // namespace
}  // namespace tessary
