// The built application on a Wayland session without XWayland, as a person starts it there: it
// opens natively, takes three screen recordings typed with Ctrl+R (a virtual keyboard through
// the compositor), its recording controls lie above every window (the compositor's overlay
// layer) and stop a take, also after a click elsewhere, it outlives each take's controls closing,
// and its window takes half of a 1920-wide screen beside another window.
#include "platform/core/QtGeometry.h"
#include "platform/devices/ScreenMark.h"
#include "platform/image/Frame.h"
#include "platform/vision/TextRecognizer.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"
#include "support/TimeScale.h"
#include "support/WaylandSession.h"
#include "ui/desktop/DesktopPlacement.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
        session = std::make_unique<test::WaylandSession>(QStringLiteral("1920x1080"),
                                                         test::WaylandSession::PortalBackEnd::wlr, xServer);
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
        // In the layout's own units, one pixel each, whatever an output's scale.
        EXPECT_TRUE(run("grim", {"-s", "1", QDir("screenshots").absoluteFilePath(name + ".png")}))
            << "grim " << name.toStdString();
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
    // Where the topmost floating window of process `pid` lies in the compositor's stacking of
    // floating windows (later is higher), -1 for none.
    int stackIndex(qint64 pid) {
        int index = -1, at = 0;
        std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            for (const QJsonValue& c : node.value("nodes").toArray()) walk(c.toObject());
            for (const QJsonValue& c : node.value("floating_nodes").toArray()) {
                if (c.toObject().value("pid").toInteger() == pid) index = at;
                ++at;
            }
        };
        walk(QJsonDocument::fromJson(session->swaymsg({"-t", "get_tree"})).object());
        return index;
    }
    // The recording's controls for the display at `display` (the compositor's layout): where
    // they lie, and whether they are drawn there now, seen on the screen as a person sees them
    // (natively they lie on the compositor's overlay layer, which its window list leaves out):
    // the Stop button's red disc and the strip's dark glass beside it.
    static QRect controlsFrame(const QRect& display) {
        return qrect(DesktopPlacement::controlsFrame(rectOf(display))).toRect();
    }
    bool controlsDrawn(const QRect& frame) {
        const QString file = QDir("screenshots").absoluteFilePath("controls-probe.png");
        QDir().mkpath("screenshots");
        if (!run("grim",
                 {"-s", "1", "-g",
                  QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()), file}))
            return false;
        const QImage shot(file);
        if (shot.isNull()) return false;
        const QColor disc = shot.pixelColor(20, 32), glass = shot.pixelColor(250, 12);
        return disc.red() > 180 && disc.green() < 130 && disc.blue() < 130 && glass.red() < 90 && glass.green() < 90 &&
               glass.blue() < 90;
    }
    // A window of the application takes the keyboard (the main window, or the recording's
    // controls while it is hidden).
    void focusApp() { session->swaymsg({QStringLiteral("[pid=%1] focus").arg(app.processId())}); }
    std::string log() { return QString::fromUtf8(app.readAll()).toStdString(); }
    // The end of what the application wrote since last asked.
    std::string written() {
        return QString::fromUtf8((app.readAllStandardOutput() + app.readAllStandardError()).right(3000)).toStdString();
    }
    // How the application ended, with the end of what it wrote.
    std::string ending() {
        return (app.exitStatus() == QProcess::CrashExit ? "crashed" : "exited " + std::to_string(app.exitCode())) + ": " +
               written();
    }

    test::WaylandSession::XServer xServer = test::WaylandSession::XServer::none;
    std::unique_ptr<test::WaylandSession> session;
    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess app;
    QProcess keyboard;
};

TEST_F(NativeWaylandTest, StartsWithoutXWaylandAndRecordsThreeTakesWithControlsAboveEveryWindow) {
    ASSERT_FALSE(env.contains("DISPLAY")) << "the session has no XWayland";
    ASSERT_TRUE(session->addPointer()) << "a pointer on the seat";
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

    // Three takes, each started with Ctrl+R and stopped on the controls, which lie above every
    // window while a take runs; the application lives on after each.
    const QRect controls = controlsFrame(QRect(0, 0, 1920, 1080));
    for (int take = 1; take <= 3; ++take) {
        SCOPED_TRACE(take);
        focusApp();
        ASSERT_TRUE(ctrlR());
        ASSERT_TRUE(waitUntil([&] { return movies() == take || app.state() != QProcess::Running; }, 60000))
            << "take " << take << "'s movie: " << log();
        ASSERT_EQ(app.state(), QProcess::Running) << log();
        // While the take runs the main window has stepped aside (the main window is never
        // narrower than 900) and the controls are drawn at the bottom of the screen.
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto all = ofProcess(*session, app.processId());
                return std::none_of(all.begin(), all.end(), [](const SwayWindow& w) { return w.geometry.width() >= 900; }) &&
                       controlsDrawn(controls);
            },
            30000))
            << "the recording controls on the screen";
        for (const SwayWindow& p : ofProcess(*session, app.processId()))
            EXPECT_TRUE(p.floating) << "a panel of " << p.geometry.width() << " x " << p.geometry.height() << " is tiled";
        if (take == 1) screenshot("NativeWayland-recording");
        runEventsFor(1500);
        QProcess* cover = nullptr;
        if (take == 2) {
            // Another application's floating window put over the controls and focused lies
            // beneath them: they stay drawn, and a click on Stop ends the take.
            cover = session->showWindow({"--colours", "30a030"});
            ASSERT_TRUE(cover) << "the other application's window";
            session->swaymsg({QStringLiteral("[app_id=\"brimvo-test-window\"] resize set width %1 px height %2 px, "
                                             "move absolute position %3 %4, focus")
                                  .arg(controls.width() + 120)
                                  .arg(controls.height() + 120)
                                  .arg(controls.x() - 60)
                                  .arg(controls.y() - 60)});
            const qint64 coverPid = cover->processId();
            ASSERT_TRUE(waitUntil([&] { return stackIndex(coverPid) >= 0; }, 10000)) << "the other window";
            runEventsFor(800);
            screenshot("NativeWayland-controls-covered");
            EXPECT_TRUE(controlsDrawn(controls)) << "the other window covers the controls";
            // The application started again while a take runs changes nothing there.
            QProcess second;
            second.setProcessEnvironment(env);
            second.start(QStringLiteral(TESSARY_APPLICATION_PATH), {});
            ASSERT_TRUE(second.waitForFinished(test::scaled(15000)));
            EXPECT_EQ(second.exitCode(), 0);
            runEventsFor(800);
            EXPECT_FALSE(mainWindow() && !mainWindow()->floating) << "the main window came back during the take";
        } else if (take == 3) {
            // Another application's window made full screen and focused lies beneath them too.
            cover = session->showWindow({"--colours", "30a030"});
            ASSERT_TRUE(cover) << "the other application's window";
            session->swaymsg({"[app_id=\"brimvo-test-window\"] fullscreen enable, focus"});
            ASSERT_TRUE(waitUntil(
                [&] {
                    return session->swaymsg({"-t", "get_tree"}).contains("\"fullscreen_mode\": 1");
                },
                10000))
                << "the other window full screen";
            runEventsFor(800);
            screenshot("NativeWayland-controls-over-full-screen");
            EXPECT_TRUE(controlsDrawn(controls)) << "the full-screen window covers the controls";
        }
        // Stop, 13 from the strip's left and as high as the strip (the controls never take the
        // keyboard there, which stays with the window it was given).
        ASSERT_TRUE(session->click(controls.x() + 13 + 19, controls.y() + 32));
        ASSERT_TRUE(waitUntil([&] { return !controlsDrawn(controls) || app.state() != QProcess::Running; }, 60000))
            << "the click on Stop did not end the take";
        if (cover) {
            cover->kill();
            cover->waitForFinished(5000);
        }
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
        EXPECT_FALSE(controlsDrawn(controls)) << "the controls stayed after the take";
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

// An Area take, and the Display card before it, as a person makes them on a Wayland desktop:
// the application run natively and through XWayland, on one display and on two or three with the
// second chosen in the desktop's picker, also where all are of one size (the portal then tells
// only the size of the one it shares). The Desktop tab by keyboard, everything else by the pointer
// through the compositor (a virtual pointer), as a hand reaches either kind of window. The card
// names the shared display in words a person knows and stands on it; while an area is picked the
// bar stays usable above the overlay, also after an area was drawn, and the drag still draws the
// area; the shared display covered by its overlay shows what it holds, not black; an area drawn on the display
// that is not shared starts nothing; during the take a click beside the area reaches another
// application's window, which then takes the keys, a click on Stop ends the take (through XWayland
// also after a click on an X window over the controls' place), and the movie holds the shared
// display's pixels.
struct DesktopRoad {
    const char* name;
    const char* platform;  // QT_QPA_PLATFORM
    int displays;
    bool sameSize = false;  // every display's mode 1920 x 1080, as the first's
    // The shared display's pixels a side to each of its units on the desktop (twice or one and
    // a half as many): the portal's size for it is no screen's size there, and Qt rounds a
    // fractional scale up.
    double scale = 1;
    // The shared display's panel is turned a quarter (a portrait panel): it is seen as high as
    // its mode is wide.
    bool turned = false;
};

// A road's test name: its name with underscores for dashes.
std::string roadName(const ::testing::TestParamInfo<DesktopRoad>& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

class WaylandDesktopRoadTest : public NativeWaylandTest, public ::testing::WithParamInterface<DesktopRoad> {
protected:
    void SetUp() override {
        xServer = std::string(GetParam().platform) == "xcb" ? test::WaylandSession::XServer::xwayland
                                                            : test::WaylandSession::XServer::none;
        NativeWaylandTest::SetUp();
    }
    // The session's outputs by name, in the compositor's layout.
    std::map<QString, QRect> outputs() {
        std::map<QString, QRect> out;
        for (const QJsonValue& o : QJsonDocument::fromJson(session->swaymsg({"-t", "get_outputs", "-r"})).array()) {
            const QJsonObject r = o.toObject().value("rect").toObject();
            out[o.toObject().value("name").toString()] = QRect(r.value("x").toInt(), r.value("y").toInt(),
                                                               r.value("width").toInt(), r.value("height").toInt());
        }
        return out;
    }
    // The application's windows shown now, where they lie: through XWayland its panels stand
    // apart from the window manager (sway lists none of them), so the X server lists them.
    std::vector<SwayWindow> windowsShown() {
        if (xServer != test::WaylandSession::XServer::xwayland) return ofProcess(*session, app.processId());
        const QProcessEnvironment x = session->clientEnvironment();
        const auto output = [&](const QStringList& arguments) {
            QProcess p;
            p.setProcessEnvironment(x);
            p.start(QStringLiteral("xdotool"), arguments);
            p.waitForFinished(10000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        std::vector<SwayWindow> out;
        // xdotool lists the root window too.
        const QStringList root = output({"search", "--maxdepth", "0", ""}).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : output({"search", "--onlyvisible", "--pid", QString::number(app.processId()), ""})
                                     .split(u'\n', Qt::SkipEmptyParts)) {
            if (root.contains(id)) continue;
            std::map<QString, int> v;
            for (const QString& line : output({"getwindowgeometry", "--shell", id}).split(u'\n', Qt::SkipEmptyParts))
                v[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
            const QRect rect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
            if (rect.isEmpty()) continue;
            out.push_back({QString(), QString(), true, rect, rect});
        }
        return out;
    }
    // The lines a person reads inside `rect` of the screenshot `name` (looked at `zoom` times
    // as large: small print on a bright ground is read more surely so).
    static QString readText(const QString& name, const QRect& rect, int zoom = 1) {
        const QImage shot(QDir("screenshots").absoluteFilePath(name + ".png"));
        if (shot.isNull()) return {};
        auto reader = TextRecognizer::create();
        if (!reader) return {};
        QImage part = shot.copy(rect);
        if (zoom > 1) part = part.scaled(part.size() * zoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QStringList lines;
        for (const RecognizedLine& line : (*reader)->recognize(Frame::fromImage(part))) lines << line.text;
        return lines.join(u'\n');
    }

    // The display to share: its output's name, its place in the compositor's layout and the
    // colour it shows where no window is.
    struct SharedDisplay {
        QString name = QStringLiteral("HEADLESS-1");
        QRect rect;
        QColor colour{0x20, 0x40, 0x60};
    };
    // The displays of `road`: the one there is, or a green second one (of the road's scale and
    // turn) right of the first, and a third right of that; the second is the one chosen in the
    // desktop's picker.
    void addDisplays(const DesktopRoad& road, SharedDisplay& shared) {
        if (road.displays >= 2) {
            const QSize unscaled = road.sameSize ? QSize(1920, 1080) : QSize(1280, 720);
            const QString mode = QStringLiteral("%1x%2")
                                     .arg(std::lround(unscaled.width() * road.scale))
                                     .arg(std::lround(unscaled.height() * road.scale));
            const QSize size = road.turned ? unscaled.transposed() : unscaled;
            shared.name = session->addOutput(mode, QStringLiteral("#30a050"));
            ASSERT_FALSE(shared.name.isEmpty()) << "the second display";
            if (road.scale != 1) session->swaymsg({QStringLiteral("output %1 scale %2").arg(shared.name).arg(road.scale)});
            if (road.turned) session->swaymsg({QStringLiteral("output %1 transform 90").arg(shared.name)});
            session->swaymsg({QStringLiteral("output %1 position 1920 0").arg(shared.name)});
            ASSERT_TRUE(waitUntil([&] { return outputs()[shared.name] == QRect(QPoint(1920, 0), size); }, 10000))
                << "its place";
            if (road.displays == 3) {
                const QString third = session->addOutput(mode, QStringLiteral("#a05030"));
                ASSERT_FALSE(third.isEmpty()) << "the third display";
                session->swaymsg({QStringLiteral("output %1 position %2 0").arg(third).arg(1920 + size.width())});
                ASSERT_TRUE(waitUntil([&] { return outputs()[third] == QRect(QPoint(1920 + size.width(), 0), size); }, 10000))
                    << "its place";
            }
            shared.colour = QColor(0x30, 0xa0, 0x50);
            session->setPickerAnswer(shared.name);
            session->swaymsg({"focus output HEADLESS-1"});
        }
        shared.rect = outputs()[shared.name];
    }
    // A window of 640 × 480 in kShapeColour with its top left corner at `at` on the desktop:
    // its shape in a movie tells whether the picture was squeezed or turned.
    static inline const QColor kShapeColour{0xa0, 0x30, 0x80};
    void showShape(QPoint at) {
        QProcess* shape = session->showWindow({"--colours", kShapeColour.name().mid(1)});
        ASSERT_TRUE(shape) << "the window on the shared display";
        session->swaymsg(
            {QStringLiteral("[pid=%1] move absolute position %2 %3").arg(shape->processId()).arg(at.x()).arg(at.y())});
        session->swaymsg({"focus output HEADLESS-1"});
    }
    // The application started on `road`'s platform, until its main window is on the compositor.
    void startApp(const DesktopRoad& road) {
        ASSERT_EQ(env.contains("DISPLAY"), xServer == test::WaylandSession::XServer::xwayland);
        env.insert("QT_QPA_PLATFORM", QString::fromLatin1(road.platform));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        app.start(QStringLiteral(TESSARY_APPLICATION_PATH), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return mainWindow().has_value() || app.state() != QProcess::Running; }, 60000))
            << "the main window on the compositor";
        runEventsFor(1500);
    }
    std::optional<SwayWindow> panelOf(int width, int height) {
        for (const SwayWindow& w : windowsShown())
            if (w.geometry.width() == width && w.geometry.height() == height) return w;
        return std::nullopt;
    }
    // A take's controls, at the bottom of the shared display: through XWayland a window,
    // natively on the compositor's overlay layer (seen on the screen).
    std::optional<QRect> takeControls(const QRect& sharedRect) {
        if (xServer == test::WaylandSession::XServer::xwayland) {
            const auto w = panelOf(470, 64);
            return w ? std::optional(w->rect) : std::nullopt;
        }
        const QRect frame = controlsFrame(sharedRect);
        return controlsDrawn(frame) ? std::optional(frame) : std::nullopt;
    }
    // The recorder bar, opened from the main window by keyboard (the mode tabs come first in
    // the keyboard's order, the Desktop tab first among them), and where its strip's tiles lie.
    struct RecorderBar {
        SwayWindow window;
        int edge = -1;  // the strip's left edge
        int stripY = 0;
        int displayTileX = 0;
        int areaTileX = 0;
    };
    void openBar(const QString& prefix, RecorderBar& bar) {
        focusApp();
        ASSERT_TRUE(run("wtype", {"-k", "Tab", "-k", "space"}));
        std::optional<SwayWindow> shown;
        ASSERT_TRUE(waitUntil([&] { return (shown = panelOf(980, 568)).has_value(); }, 30000)) << "the recorder bar";
        bar.window = *shown;
        runEventsFor(1000);
        // The pick tiles of the strip, found from the strip's left edge on the plain desktop
        // beneath the panel (the background's colour, #204060), once the panel is drawn there
        // (a loaded machine may list a window some time before it draws it, the main window
        // still beneath).
        bar.stripY = bar.window.rect.y() + 568 - 7 - 35;
        ASSERT_TRUE(waitUntil(
            [&] {
                screenshot(prefix + "1-bar");
                const QImage picture(QDir("screenshots").absoluteFilePath(prefix + "1-bar.png"));
                bar.edge = -1;
                for (int x = bar.window.rect.x(); !picture.isNull() && x < bar.window.rect.x() + 490 && bar.edge < 0; ++x) {
                    const QColor c = picture.pixelColor(x, bar.stripY);
                    if (std::abs(c.red() - 0x20) + std::abs(c.green() - 0x40) + std::abs(c.blue() - 0x60) > 24) bar.edge = x;
                }
                return bar.edge > bar.window.rect.x();
            },
            20000))
            << "the strip of the recorder bar";
        // Padding 10, close 42, a divider of 13 and the Display, Window and Area tiles of 66, 4 apart.
        bar.displayTileX = bar.edge + 10 + 42 + 4 + 13 + 4 + 33;
        bar.areaTileX = bar.displayTileX + 2 * (66 + 4);
    }
    // Display: the card names the shared display as a person knows it (by its place where
    // there are more than one), and its size as a person sees it (`sized`: small print read off
    // the screen); through XWayland it stands on the shared display.
    void openDisplayCard(const DesktopRoad& road, const QRect& sharedRect, bool sized, const RecorderBar& bar,
                         const QString& prefix, SwayWindow& card) {
        const auto before = windowsShown();
        ASSERT_TRUE(session->click(bar.displayTileX, bar.stripY));
        std::optional<SwayWindow> found;
        // Natively the card for a display other than the bar's lies on that display's overlay
        // layer, which the compositor's window list leaves out; it is read where it stands.
        const bool cardOnOverlay = xServer == test::WaylandSession::XServer::none && road.displays >= 2;
        if (cardOnOverlay) {
            const QRect frame = qrect(DesktopPlacement::cardFrame(rectOf(sharedRect))).toRect();
            found = SwayWindow{QString(), QString(), true, frame, frame};
        }
        ASSERT_TRUE(cardOnOverlay || waitUntil(
                                         [&] {
                                             // (Screens of one size are told apart by marks on each for a moment, in
                                             // windows of the screen's size.)
                                             for (const SwayWindow& w : windowsShown())
                                                 if (w.geometry.width() < 900 &&
                                                     std::none_of(before.begin(), before.end(), [&](const SwayWindow& b) {
                                                         return b.geometry == w.geometry;
                                                     }))
                                                     found = w;
                                             return found.has_value();
                                         },
                                         20000))
            << "the start card: " << written();
        card = *found;
        // What the card says, read off the screen until it says it: a loaded machine may take a
        // while to draw a window the compositor already lists.
        const QString title = road.displays >= 2 ? QStringLiteral("Display at 1920, 0") : QStringLiteral("Display");
        // Its size as a person sees it, in the desktop's units (a portrait panel higher than wide).
        const QRegularExpression sizeSaid(QStringLiteral("%1\\D{1,5}%2").arg(sharedRect.width()).arg(sharedRect.height()));
        QString said;
        const bool read = waitUntil(
            [&] {
                for (const SwayWindow& w : windowsShown())
                    if (w.geometry == card.geometry) card = w;
                screenshot(prefix + "2-display-card");
                said = readText(prefix + "2-display-card", card.rect);
                if (!said.contains(title)) return false;
                // Its size, on the roads about its size: small print on a bright ground is read
                // more surely larger.
                if (!sized) return true;
                for (int zoom = 2; zoom <= 4 && !said.contains(sizeSaid); ++zoom)
                    said += u'\n' + readText(prefix + "2-display-card", card.rect, zoom);
                return said.contains(sizeSaid);
            },
            20000);
        const auto rectText = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        EXPECT_TRUE(read) << "the card says: " << said.toStdString() << "\nat " << rectText(card.rect)
                          << "; the windows shown: " <<
            [&] {
                std::string out;
                for (const SwayWindow& w : windowsShown()) out += rectText(w.rect) + "; ";
                return out;
            }() << "\n" << written();
        for (const char* unknown : {"XWAYLAND", "HEADLESS", "Chosen display"})
            EXPECT_FALSE(said.contains(QLatin1String(unknown), Qt::CaseInsensitive))
                << "the card says: " << said.toStdString();
        if (xServer == test::WaylandSession::XServer::xwayland) {
            EXPECT_TRUE(sharedRect.contains(card.rect.center())) << "the card stands off the shared display";
        }
        if (cardOnOverlay) {
            // Read on the shared display above; and not on the bar's, where a floating window opens.
            const QRect barDisplay = outputs()[QStringLiteral("HEADLESS-1")];
            const QRect there = qrect(DesktopPlacement::cardFrame(rectOf(barDisplay))).toRect();
            EXPECT_FALSE(readText(prefix + "2-display-card", there).contains(QLatin1String("Display")))
                << "a card stands on the bar's display";
        }
    }
    // The countdown (3 s) over, the recorder creates the take's movie; the take then runs two
    // seconds, so the movie holds the second after its first frame that the checks compare.
    void recordPastCountdown() {
        ASSERT_TRUE(waitUntil([&] { return movies() == 1 || app.state() != QProcess::Running; }, 60000))
            << "the take's movie after the countdown: " << written();
        ASSERT_EQ(app.state(), QProcess::Running) << "during the take the application " << ending();
        runEventsFor(2000);
    }
    // Stop on the take's `controls` (13 from the strip's left and as high as the strip): the
    // movie is written and the main window comes back.
    void stopTake(const QRect& controls, const QString& prefix) {
        ASSERT_TRUE(session->click(controls.x() + 13 + 19, controls.y() + 32));
        ASSERT_TRUE(waitUntil([&] { return movies() == 1 || app.state() != QProcess::Running; }, 60000))
            << "the click on Stop did not end the take";
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto w = mainWindow();
                return app.state() != QProcess::Running || (w && !w->floating);
            },
            60000))
            << "the main window to come back";
        ASSERT_EQ(app.state(), QProcess::Running) << "after the take the application " << ending();
        runEventsFor(1000);
        screenshot(prefix + "6-stopped");
    }
    // The movie recorded, and the screen's own recording beside it.
    QString movie() {
        QString found;
        for (QDirIterator it(home.path(), {"*.mp4"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            found = it.next();
        return found;
    }
    static QString screenMovieOf(const QString& movie) {
        const QFileInfo recorded(movie);
        return recorded.dir().filePath(QStringLiteral(".edits/") + recorded.fileName() + ".screen.mov");
    }
    // The take's first frame holds neither the countdown's badge (in the middle of the shared
    // display) nor the controls saying "Starting in 1…": nothing on the screen changed in the
    // take's first second, so it is that second's last picture.
    static void expectFirstFrameAsTheScreenStands(const QString& movie, const QString& prefix) {
        const QString saved = QDir("screenshots").absoluteFilePath(prefix + "7-recorded-first.png");
        EXPECT_LT(probe::firstFrameChange(movie, 1.0, saved), 0.005)
            << "the first frame differs from the picture a second later (" << saved.toStdString() << ")";
    }
    // The box the pixels of `colour` fill in `picture`, and a box's width over its height.
    static QRect boxOf(const QImage& picture, const QColor& colour) {
        QRect box;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                        std::abs(c.blue() - colour.blue()) <
                    40)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    }
    static double aspect(const QRect& r) { return r.height() > 0 ? double(r.width()) / r.height() : 0.0; }
};

TEST_P(WaylandDesktopRoadTest, TheCardNamesTheSharedDisplayAndAnAreaTakeOnItLetsClicksThrough) {
    const DesktopRoad road = GetParam();
    ASSERT_TRUE(session->addPointer()) << "a pointer on the seat";
    SharedDisplay shared;
    ASSERT_NO_FATAL_FAILURE(addDisplays(road, shared));
    const QRect sharedRect = shared.rect;
    const QColor sharedColour = shared.colour;
    QProcess* other = session->showWindow({"--colours", "2040e0", "--report-input"});
    ASSERT_TRUE(other) << "the other application's window";
    // Where the area is drawn on the shared display. On a large scaled or turned display it is
    // large and holds a window of 640 × 480, whose shape in the movie tells whether the picture
    // was squeezed.
    const bool shaped = (road.scale != 1 || road.turned) && sharedRect.width() >= 1080 && sharedRect.height() >= 1080;
    const QRect drawnArea = shaped ? QRect(100, 100, 900, 740) : QRect(500, 200, 600, 350);
    if (shaped) {
        ASSERT_NO_FATAL_FAILURE(showShape(sharedRect.topLeft() + drawnArea.topLeft() + QPoint(100, 200)));
    }
    ASSERT_NO_FATAL_FAILURE(startApp(road));
    const QString prefix = QStringLiteral("WaylandDesktopRoad-%1-").arg(QString::fromLatin1(road.name));

    RecorderBar opened;
    ASSERT_NO_FATAL_FAILURE(openBar(prefix, opened));
    const std::optional<SwayWindow> bar = opened.window;
    const int stripY = opened.stripY, edge = opened.edge, areaTileX = opened.areaTileX;
    SwayWindow card;
    ASSERT_NO_FATAL_FAILURE(openDisplayCard(road, sharedRect, shaped, opened, prefix, card));

    // Area: an overlay on each display.
    ASSERT_TRUE(session->click(areaTileX, stripY));
    ASSERT_TRUE(waitUntil([&] { return panelOf(sharedRect.width(), sharedRect.height()).has_value(); }, 20000))
        << "the area overlay on the shared display";
    runEventsFor(800);
    // The bar above the overlay takes a click: its Area tile puts the overlay away and brings it
    // back. Natively the bar then holds its strip alone (the compositor gives a window every click
    // within its bounds, whatever its input region), placed anew by the compositor.
    QPoint areaTile(areaTileX, stripY);
    if (xServer == test::WaylandSession::XServer::none) {
        std::optional<SwayWindow> strip;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const SwayWindow& w : windowsShown())
                    if (w.floating && w.geometry.width() >= 400 && w.geometry.height() < 128) strip = w;
                return strip.has_value();
            },
            20000))
            << "the bar, no larger than its strip, over the overlay: " << [&] {
                   std::string out;
                   for (const SwayWindow& w : windowsShown())
                       out += QStringLiteral("%1x%2 ").arg(w.geometry.width()).arg(w.geometry.height()).toStdString();
                   return out + written();
               }();
        // The strip lies 8 inside the window's sides and 7 above its bottom.
        areaTile = QPoint(strip->rect.x() + 8 + (areaTileX - edge), strip->rect.bottom() + 1 - 7 - 35);
        runEventsFor(800);
    }
    screenshot(prefix + "3-bar-over-overlay");
    ASSERT_TRUE(session->click(areaTile.x(), areaTile.y()));
    EXPECT_TRUE(waitUntil([&] { return !panelOf(sharedRect.width(), sharedRect.height()); }, 20000))
        << "the click on the bar's Area tile went to the overlay";
    ASSERT_TRUE(waitUntil([&] { return panelOf(980, 568).has_value(); }, 20000)) << "the bar with room for its menus";
    runEventsFor(800);
    ASSERT_TRUE(session->click(areaTileX, stripY));
    ASSERT_TRUE(waitUntil([&] { return panelOf(sharedRect.width(), sharedRect.height()).has_value(); }, 20000))
        << "the area overlay again";
    runEventsFor(800);
    const QPoint o = sharedRect.topLeft();
    if (road.displays >= 2) {
        // On the display that is not shared nothing is drawn: its Start, where it would be, starts
        // nothing, and the drag leaves every overlay where it is: each covers its display whole.
        const auto overlays = [&] {
            std::vector<std::string> out;
            for (const SwayWindow& w : windowsShown())
                for (const auto& [name, display] : outputs())
                    if (w.geometry.size() == display.size())
                        out.push_back(QStringLiteral("%1x%2 at %3, %4")
                                          .arg(w.rect.width())
                                          .arg(w.rect.height())
                                          .arg(w.rect.x())
                                          .arg(w.rect.y())
                                          .toStdString());
            std::sort(out.begin(), out.end());
            return out;
        };
        // Where the displays are of one size in the desktop's units, the overlay waited for above
        // may be the other display's: the shared display's own may still be on its way.
        waitUntil(
            [&] {
                const std::vector<SwayWindow> shown = windowsShown();
                return std::any_of(shown.begin(), shown.end(), [&](const SwayWindow& w) { return w.rect == sharedRect; });
            },
            5000);
        runEventsFor(300);
        const std::vector<std::string> overlaysBefore = overlays();
        ASSERT_TRUE(session->drag({500, 200}, {1100, 550}));
        runEventsFor(800);
        screenshot(prefix + "3-not-shared");
        EXPECT_EQ(overlays(), overlaysBefore) << "the drag on the display that is not shared moved an overlay";
        ASSERT_TRUE(session->click(800 - 22, 550 + 40));
        runEventsFor(1500);
        EXPECT_FALSE(takeControls(sharedRect)) << "a take began from the display that is not shared";
    }
    ASSERT_TRUE(
        session->drag(o + drawnArea.topLeft(), o + drawnArea.topLeft() + QPoint(drawnArea.width(), drawnArea.height())));
    runEventsFor(800);
    screenshot(prefix + "4-drawn");
    if (xServer == test::WaylandSession::XServer::none && road.displays == 1) {
        // The drag on the overlay raised it (the compositor raises the floating window it gives
        // a click): the bar comes back above it, and its Area tile puts the drawn area away.
        runEventsFor(800);
        ASSERT_TRUE(session->click(areaTile.x(), areaTile.y()));
        EXPECT_TRUE(waitUntil([&] { return !panelOf(sharedRect.width(), sharedRect.height()); }, 20000))
            << "once an area was drawn the click on the bar's Area tile went to the overlay";
        ASSERT_TRUE(waitUntil([&] { return panelOf(980, 568).has_value(); }, 20000)) << "the bar with room for its menus";
        runEventsFor(800);
        ASSERT_TRUE(session->click(areaTileX, stripY));
        ASSERT_TRUE(waitUntil([&] { return panelOf(sharedRect.width(), sharedRect.height()).has_value(); }, 20000))
            << "the area overlay again";
        runEventsFor(1500);
        ASSERT_TRUE(
            session->drag(o + drawnArea.topLeft(), o + drawnArea.topLeft() + QPoint(drawnArea.width(), drawnArea.height())));
        runEventsFor(800);
        screenshot(prefix + "4-drawn-again");
    }
    if (xServer == test::WaylandSession::XServer::none && road.displays >= 2) {
        // The shared display, covered whole by its overlay, shows what it holds under the dimming
        // (the compositor backs a full-screen window with black), and no screen's mark.
        const QImage drawn(QDir("screenshots").absoluteFilePath(prefix + "4-drawn.png"));
        ASSERT_FALSE(drawn.isNull());
        const QColor beside = drawn.pixelColor(o + QPoint(100, sharedRect.height() - 100));
        EXPECT_GT(beside.green(), beside.red() + 12)
            << "the shared display beside the area is " << beside.name().toStdString();
        const Frame shown = Frame::fromImage(drawn.copy(sharedRect).convertToFormat(QImage::Format_RGB32));
        EXPECT_FALSE(ScreenMark::find(shown, Size{double(sharedRect.width()), double(sharedRect.height())}, ScreenMark::kMarks))
            << "the picture beneath the area holds a screen's mark";
    }
    // The editor's Start button, left of the row centred 40 below the area (its middle lies 22
    // left of the row's whatever the button's width).
    ASSERT_TRUE(
        session->click(o.x() + drawnArea.x() + drawnArea.width() / 2 - 22, o.y() + drawnArea.y() + drawnArea.height() + 40));

    std::optional<QRect> controls;
    ASSERT_TRUE(waitUntil(
        [&] {
            controls = takeControls(sharedRect);
            return controls && movies() == 0 && app.state() == QProcess::Running &&
                   !panelOf(bar->geometry.width(), bar->geometry.height());
        },
        60000))
        << "the take's controls, without the bar";
    // No window covers the shared screen during the take: the compositor takes a click beside a
    // window's input region for that window (sway 1.7), and XWayland's windows take every click,
    // so a full-screen frame would take them all.
    ASSERT_TRUE(waitUntil([&] { return !panelOf(sharedRect.width(), sharedRect.height()); }, 20000))
        << "a window of the application covers the screen during the take";
    ASSERT_NO_FATAL_FAILURE(recordPastCountdown());
    screenshot(prefix + "5-recording");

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

    QProcess xWindow;
    if (xServer == test::WaylandSession::XServer::xwayland) {
        // An X window of another application over the controls' place, clicked beside them:
        // the window manager raises it in the X server's order, where XWayland looks for the
        // window a click on the controls goes to.
        xWindow.setProcessEnvironment(session->clientEnvironment());
        xWindow.start(QStringLiteral("xmessage"), {"-bg", "#c03030", "An X window beside the area"});
        ASSERT_TRUE(xWindow.waitForStarted(10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return session->swaymsg({"-t", "get_tree"}).contains("\"Xmessage\"");
            },
            20000))
            << "the X window";
        const QRect over = controls->adjusted(-60, -160, 60, 60);
        session->swaymsg({QStringLiteral("[class=\"Xmessage\"] floating enable, resize set width %1 px height %2 px, "
                                         "move absolute position %3 %4")
                              .arg(over.width())
                              .arg(over.height())
                              .arg(over.x())
                              .arg(over.y())});
        runEventsFor(800);
        ASSERT_TRUE(session->click(over.x() + 20, over.y() + 20));
        runEventsFor(800);
        screenshot(prefix + "5-x-window-clicked");
    }

    ASSERT_NO_FATAL_FAILURE(stopTake(*controls, prefix));

    // The movie holds the shared display's pixels.
    const QString movie = this->movie();
    const QImage frame = probe::frameAt(movie, 0.5);
    ASSERT_FALSE(frame.isNull()) << movie.toStdString();
    frame.save(QDir("screenshots").absoluteFilePath(prefix + "7-recorded.png"));
    // Above the middle: natively the compositor may put the recording's controls, which are
    // recorded there, in the middle of the area.
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 4);
    EXPECT_LT(std::abs(middle.red() - sharedColour.red()) + std::abs(middle.green() - sharedColour.green()) +
                  std::abs(middle.blue() - sharedColour.blue()),
              60)
        << "the recorded area's upper middle is " << middle.name().toStdString();
    // (The countdown's badge lay in the middle of the shared display, over the area's lower part.)
    expectFirstFrameAsTheScreenStands(movie, prefix);

    if (!shaped) return;
    // The area's shape and the window in it, neither squeezed nor stretched: in the movie, and
    // in the screen's own recording at the display's own pixels.
    const QRect recordedArea = boxOf(frame, sharedColour), window = boxOf(frame, kShapeColour);
    EXPECT_NEAR(aspect(recordedArea), aspect(drawnArea), 0.03)
        << "the area is " << recordedArea.width() << " x " << recordedArea.height() << " in the movie";
    EXPECT_NEAR(aspect(window), 640.0 / 480.0, 0.03)
        << "the window is " << window.width() << " x " << window.height() << " in the movie";
    const QString screenMovie = screenMovieOf(movie);
    ASSERT_TRUE(QFile::exists(screenMovie)) << screenMovie.toStdString();
    const QImage screenFrame = probe::frameAt(screenMovie, 0.5);
    ASSERT_FALSE(screenFrame.isNull());
    EXPECT_NEAR(screenFrame.width(), drawnArea.width() * road.scale, 4) << "the screen's recording at its own pixels";
    EXPECT_NEAR(screenFrame.height(), drawnArea.height() * road.scale, 4) << "the screen's recording at its own pixels";
    const QRect windowAsRecorded = boxOf(screenFrame, kShapeColour);
    EXPECT_NEAR(windowAsRecorded.width(), 640 * road.scale, 6) << "the window in the screen's recording";
    EXPECT_NEAR(windowAsRecorded.height(), 480 * road.scale, 6) << "the window in the screen's recording";
}

INSTANTIATE_TEST_SUITE_P(Roads, WaylandDesktopRoadTest,
                         ::testing::Values(DesktopRoad{"native-one-display", "wayland", 1},
                                           DesktopRoad{"native-two-displays", "wayland", 2},
                                           DesktopRoad{"native-two-scaled", "wayland", 2, false, 2},
                                           DesktopRoad{"native-fractional-beside-unscaled", "wayland", 2, true, 1.5},
                                           DesktopRoad{"native-portrait", "wayland", 2, true, 1, true},
                                           DesktopRoad{"xwayland-fractional-beside-unscaled", "xcb", 2, true, 1.5},
                                           DesktopRoad{"xwayland-one-display", "xcb", 1},
                                           DesktopRoad{"xwayland-two-displays", "xcb", 2},
                                           DesktopRoad{"native-three-same-size", "wayland", 3, true},
                                           DesktopRoad{"xwayland-two-same-size", "xcb", 2, true}),
                         roadName);

// A Display take of the shared display as a person makes it from the start card: the card names
// the display's size as a person sees it (a portrait panel higher than wide), the take's first
// frame holds neither the countdown nor the controls' starting state, and the screen's own
// recording is the display at its size as seen, with a window on it upright and unsqueezed, as
// the movie's picture of it is.
class WaylandDisplayRoadTest : public WaylandDesktopRoadTest {};

TEST_P(WaylandDisplayRoadTest, ADisplayTakeRecordsTheDisplayAsSeenFromItsFirstFrame) {
    const DesktopRoad road = GetParam();
    ASSERT_TRUE(session->addPointer()) << "a pointer on the seat";
    SharedDisplay shared;
    ASSERT_NO_FATAL_FAILURE(addDisplays(road, shared));
    const QPoint shapeAt(100, 300);
    ASSERT_NO_FATAL_FAILURE(showShape(shared.rect.topLeft() + shapeAt));
    ASSERT_NO_FATAL_FAILURE(startApp(road));
    const QString prefix = QStringLiteral("WaylandDisplayRoad-%1-").arg(QString::fromLatin1(road.name));
    RecorderBar bar;
    ASSERT_NO_FATAL_FAILURE(openBar(prefix, bar));
    SwayWindow card;
    ASSERT_NO_FATAL_FAILURE(openDisplayCard(road, shared.rect, true, bar, prefix, card));

    // Start, the card's accent-coloured button, its lowest part.
    const QImage shown(QDir("screenshots").absoluteFilePath(prefix + "2-display-card.png"));
    ASSERT_FALSE(shown.isNull());
    std::optional<QPoint> start;
    for (int y = card.rect.bottom(); y > card.rect.top() && !start; --y) {
        const QColor c = shown.pixelColor(card.rect.center().x(), y);
        if (c.blue() > 200 && c.red() < 70 && c.green() > 100 && c.green() < 190)
            start = QPoint(card.rect.center().x(), y - 12);
    }
    ASSERT_TRUE(start) << "no Start button on the card";
    ASSERT_TRUE(session->click(start->x(), start->y()));
    std::optional<QRect> controls;
    ASSERT_TRUE(waitUntil(
        [&] {
            controls = takeControls(shared.rect);
            return controls && app.state() == QProcess::Running && !panelOf(980, 568);
        },
        60000))
        << "the take's controls, without the bar: " << written();
    ASSERT_NO_FATAL_FAILURE(recordPastCountdown());
    screenshot(prefix + "5-recording");
    ASSERT_NO_FATAL_FAILURE(stopTake(*controls, prefix));

    const QString movie = this->movie();
    expectFirstFrameAsTheScreenStands(movie, prefix);
    // Nor is it late: on a still screen too the take's first picture is taken as the take
    // begins, its controls reading "0:00".
    const QImage screenFirst = probe::frameAt(screenMovieOf(movie), 0);
    ASSERT_FALSE(screenFirst.isNull());
    screenFirst.save(QDir("screenshots").absoluteFilePath(prefix + "7-screen-first.png"));
    const QRect clock = controls->translated(-shared.rect.topLeft()).adjusted(40, 0, -230, 0);
    QString clockSaid;
    for (int zoom = 2; zoom <= 4 && !clockSaid.contains("0:00"); ++zoom)
        clockSaid += u'\n' + readText(prefix + "7-screen-first",
                                      QRect(clock.topLeft() * road.scale, clock.size() * road.scale), zoom);
    EXPECT_TRUE(clockSaid.contains("0:00")) << "the first picture's controls read: " << clockSaid.toStdString();
    // The display as seen, at its own pixels, and the window on it as it is.
    const QImage screenFrame = probe::frameAt(screenMovieOf(movie), 0.5);
    ASSERT_FALSE(screenFrame.isNull()) << screenMovieOf(movie).toStdString();
    screenFrame.save(QDir("screenshots").absoluteFilePath(prefix + "7-screen.png"));
    EXPECT_EQ(screenFrame.size(), shared.rect.size() * road.scale) << "the screen's recording";
    const QRect windowAsRecorded = boxOf(screenFrame, kShapeColour);
    EXPECT_NEAR(windowAsRecorded.left(), shapeAt.x() * road.scale, 6) << "the window in the screen's recording";
    EXPECT_NEAR(windowAsRecorded.top(), shapeAt.y() * road.scale, 6) << "the window in the screen's recording";
    EXPECT_NEAR(windowAsRecorded.width(), 640 * road.scale, 6) << "the window in the screen's recording";
    EXPECT_NEAR(windowAsRecorded.height(), 480 * road.scale, 6) << "the window in the screen's recording";
    // In the movie: the display of its aspect, and the window on it of its own.
    const QImage frame = probe::frameAt(movie, 0.5);
    ASSERT_FALSE(frame.isNull()) << movie.toStdString();
    frame.save(QDir("screenshots").absoluteFilePath(prefix + "7-recorded.png"));
    const QRect display = boxOf(frame, shared.colour), window = boxOf(frame, kShapeColour);
    EXPECT_NEAR(aspect(display), aspect(shared.rect), 0.03)
        << "the display is " << display.width() << " x " << display.height() << " in the movie";
    EXPECT_NEAR(aspect(window), 640.0 / 480.0, 0.03)
        << "the window is " << window.width() << " x " << window.height() << " in the movie";
}

INSTANTIATE_TEST_SUITE_P(Roads, WaylandDisplayRoadTest,
                         ::testing::Values(DesktopRoad{"native-portrait", "wayland", 2, true, 1, true},
                                           DesktopRoad{"xwayland-portrait", "xcb", 2, true, 1, true}),
                         roadName);

// Through XWayland the recorder bar and the start card are override-redirect windows, which the
// compositor's window manager leaves alone. Shown, the bar takes no keys from the window the
// user types in, not even with the pointer over it; a click on it gives it the keyboard, so Esc
// and Ctrl+Q reach the application as on X11; and a click on another window, a Wayland one or
// an X one, takes the keys back.
class WaylandPanelKeysTest : public WaylandDesktopRoadTest {};

TEST_P(WaylandPanelKeysTest, AClickOnTheBarGivesItTheKeysAndNothingElseDoes) {
    ASSERT_TRUE(session->addPointer()) << "a pointer on the seat";
    ASSERT_TRUE(session->addKeyboard()) << "a keyboard on the seat";
    QProcess* other = session->showWindow({"--colours", "2040e0", "--report-input"});
    ASSERT_TRUE(other) << "the other application's window";
    // An X window of another application, tiled on the desktop beside ours.
    QProcess xWindow;
    xWindow.setProcessEnvironment(session->clientEnvironment());
    xWindow.setProcessChannelMode(QProcess::MergedChannels);
    xWindow.start(QStringLiteral("xev"), {"-event", "keyboard"});
    ASSERT_TRUE(xWindow.waitForStarted(10000)) << "xev";
    ASSERT_TRUE(waitUntil(
        [&] {
            return session->swaymsg({"-t", "get_tree"}).contains("\"Event Tester\"");
        },
        20000))
        << "the X window";
    ASSERT_NO_FATAL_FAILURE(startApp(GetParam()));

    const auto bar = [&] { return panelOf(980, 568); };
    // Desktop mode from the main window's keys (the Desktop tab comes first in the keyboard's
    // order); the place on the bar's strip a click takes nothing but the keyboard: the strip's
    // glass above its middle tile (the strip, 70 high, lies 7 above the panel's bottom, its
    // tiles 8 inside it).
    const auto openBar = [&](const QStringList& keys) -> std::optional<QPoint> {
        focusApp();
        if (!run("wtype", keys)) return std::nullopt;
        std::optional<SwayWindow> shown;
        if (!waitUntil([&] { return (shown = bar()).has_value(); }, 30000)) return std::nullopt;
        runEventsFor(1000);
        return QPoint(shown->rect.center().x(), shown->rect.bottom() + 1 - 7 - 70 + 3);
    };
    QByteArray heard;
    const auto hears = [&](QProcess* p, const QByteArray& what) {
        return waitUntil(
            [&] {
                p->waitForReadyRead(20);
                heard += p->readAll();
                return heard.contains(what);
            },
            5000);
    };
    const auto heardNothing = [&](QProcess* p) {
        runEventsFor(800);
        heard += p->readAll();
        return heard.isEmpty();
    };

    std::optional<QPoint> padding = openBar({"-k", "Tab", "-k", "space"});
    ASSERT_TRUE(padding) << "the recorder bar: " << written();
    screenshot("WaylandPanelKeys-1-bar");
    // Shown, the bar took nothing: the window clicked takes the keys, also while the pointer
    // rests on the bar.
    ASSERT_TRUE(session->click(200, 200));
    other->readAll();
    heard.clear();
    ASSERT_TRUE(session->type("Escape"));
    EXPECT_TRUE(hears(other, "key ")) << "the keys typed after a click on another window: " << heard.toStdString();
    ASSERT_TRUE(session->arriveAt(padding->x(), padding->y()));
    runEventsFor(800);
    heard.clear();
    ASSERT_TRUE(session->type("Escape"));
    EXPECT_TRUE(hears(other, "key ")) << "the keys typed with the pointer on the bar: " << heard.toStdString();
    runEventsFor(500);
    ASSERT_TRUE(bar()) << "the bar took an Esc it was not given";

    // A click on the bar: Esc closes desktop mode and the main window comes back.
    ASSERT_TRUE(session->click(padding->x(), padding->y()));
    runEventsFor(500);
    heard.clear();
    ASSERT_TRUE(session->type("Escape"));
    EXPECT_TRUE(waitUntil([&] { return !bar() && mainWindow().has_value(); }, 20000))
        << "Esc after a click on the bar did not close desktop mode: " << written();
    EXPECT_TRUE(heardNothing(other)) << "the other window heard " << heard.toStdString();

    // Again (the Desktop tab keeps the main window's focus), and then a click on the X window:
    // it takes the keys back from the bar.
    padding = openBar({"-k", "space"});
    ASSERT_TRUE(padding) << "the recorder bar again: " << written();
    ASSERT_TRUE(session->click(padding->x(), padding->y()));
    runEventsFor(500);
    ASSERT_TRUE(session->click(1800, 150));
    runEventsFor(500);
    xWindow.readAll();
    heard.clear();
    ASSERT_TRUE(session->type("x"));
    EXPECT_TRUE(hears(&xWindow, "KeyPress")) << "the X window clicked after the bar: " << heard.toStdString();
    ASSERT_TRUE(bar()) << "the bar closed";

    // And Ctrl+Q from the bar clicked again quits the application.
    ASSERT_TRUE(session->click(padding->x(), padding->y()));
    runEventsFor(500);
    ASSERT_TRUE(session->type("q", true));
    EXPECT_TRUE(app.waitForFinished(test::scaled(20000))) << "Ctrl+Q after a click on the bar: " << written();
    xWindow.kill();
    xWindow.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Roads, WaylandPanelKeysTest, ::testing::Values(DesktopRoad{"xwayland-one-display", "xcb", 1}),
                         roadName);

}  // namespace
}  // namespace tessary
