// The built application on a Wayland session without XWayland, as a person starts it there: it
// opens natively, takes three screen recordings typed with Ctrl+R (a virtual keyboard through
// the compositor), its recording controls float above the tiles, it outlives each take's
// controls closing, and its window takes half of a 1920-wide screen beside another window.
#include "support/EventWait.h"
#include "support/WaylandSession.h"

#include <QDirIterator>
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

}  // namespace
}  // namespace tessary
