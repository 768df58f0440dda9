// Desktop mode as a person uses it, on the test display under a small window manager (and no
// compositing manager) with two windows of another process: the recorder bar, picking a window
// or drawing an area, the start card, recording, the HUD, and the recorded frames.
#include "support/MediaProbe.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"
#include "support/TimeScale.h"
#include "support/XInput.h"
#include "ui/StudioPageFixture.h"

#include "document/SidecarFile.h"
#include "platform/core/QtGeometry.h"
#include "platform/devices/PointerState.h"
#include "platform/devices/PortalScreenCapture.h"
#include "platform/devices/ScreenStream.h"
#include "platform/media/FrameReader.h"
#include "support/WaylandSession.h"
#include "ui/desktop/DesktopLauncher.h"
#include "ui/desktop/DesktopPanel.h"
#include "ui/desktop/DesktopPlacement.h"
#include "ui/desktop/RecordingHUD.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickView>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_DesktopPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary::test {
namespace {

// Sends a mouse event straight to a panel, as the display server would deliver it.
void mouse(QWindow* window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, window->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}
void click(QWindow* window, QPointF at) {
    mouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
void drag(QWindow* window, QPointF from, QPointF to) {
    mouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
        mouse(window, QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::LeftButton);
        QTest::qWait(10);
    }
    mouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton);
}
QPointF centreIn(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }
QQuickItem* child(DesktopPanel* panel, const char* name) {
    return panel && panel->view() ? QuickPage::findItem(panel->view(), QString::fromLatin1(name)) : nullptr;
}

// The whole screen as the display server shows it (our panels included, shaped as they are).
QImage screenPicture() {
    auto service = ScreenCaptureService::standard();
    auto content = service->shareableContent(true, true);
    if (!content || content->displays.empty()) return {};
    const ShareableDisplay& d = content->displays.front();
    ScreenStreamConfiguration c;
    c.width = d.width();
    c.height = d.height();
    c.showsCursor = false;
    auto frame = service->captureImage(ContentFilter::display(d), c);
    return frame ? frame->image().copy() : QImage();
}
QString saveScreen(const QString& name) {
    const QImage image = screenPicture();
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir(QStringLiteral("screenshots")).absoluteFilePath(name + QStringLiteral(".png"));
    return !image.isNull() && image.save(path) ? path : QString();
}

// The window manager has announced itself on the root window.
bool windowManagerRunning() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(tessary::test::scaled(5000)) && xprop.readAllStandardOutput().contains("window id");
}

bool isRed(QRgb p) { return qRed(p) > 180 && qGreen(p) < 70 && qBlue(p) < 70; }
bool isGreen(QRgb p) { return qGreen(p) > 160 && qRed(p) < 70 && qBlue(p) < 70; }

class DesktopModeView : public StudioPageFixture {
protected:
    void SetUp() override {
        StudioPageFixture::SetUp();
        if (IsSkipped()) return;
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs openbox and xdotool (scripts/setup-deps.sh)";
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_wm.waitForStarted());
        ASSERT_TRUE(waitFor([] { return windowManagerRunning(); }, 20000)) << "openbox did not come up";
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/desktop_test_window");
        m_red.start(helper, {"Red Window", "RedWindow", "800", "900", "1760", "540", "e01010"});
        m_green.start(helper, {"Green Window", "GreenWindow", "120", "120", "700", "500", "10c010"});
        ASSERT_TRUE(m_red.waitForStarted() && m_green.waitForStarted());
        QTest::qWait(1000);

        // The application's window, which steps aside in desktop mode.
        m_main.setColor(QColor("#1C1C1E"));
        m_main.setTitle(QStringLiteral("Brimvo Studio"));
        m_main.resize(900, 600);
        m_main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main, tessary::test::scaled(20000)));

        OutputSettings o = model->output();
        o.countdown = false;
        model->setOutput(o);
        model->setShowsCameraBubble(true);
        launcher = std::make_unique<DesktopLauncher>(
            DesktopLauncher::Services{*model, *quick.view().engine(), library.get(), preview.get(), {}, {}});
        hud = std::make_unique<RecordingHUD>(RecordingHUD::Services{*model, *quick.view().engine(), preview.get()});
        QObject::connect(model.get(), &StudioModel::desktopLauncherRequested, launcher.get(), &DesktopLauncher::open);
    }

    void TearDown() override {
        hud.reset();
        launcher.reset();
        for (QProcess* p : {&m_red, &m_green, &m_wm}) {
            p->kill();
            p->waitForFinished(3000);
        }
        StudioPageFixture::TearDown();
    }

    // Records for about 3 s from the HUD, stops with its stop button and returns the screen movie.
    QString recordAndStop() {
        EXPECT_TRUE(waitFor([&] { return model->recordingState().phase == RecordingState::Phase::recording; }, 20000))
            << "the recording did not start";
        if (!waitFor([&] { return hud->isUp(); })) {
            ADD_FAILURE() << "no HUD";
            return {};
        }
        QTest::qWait(1200);
        EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-hud")).isEmpty());
        EXPECT_FALSE(saveScreenshot(*hud->controlsPanel(), QStringLiteral("DesktopMode-hud-controls")).isEmpty());
        QTest::qWait(1800);
        QQuickItem* stop = child(hud->controlsPanel(), "stopButton");
        EXPECT_TRUE(stop);
        if (!stop) return {};
        click(hud->controlsPanel(), centreIn(stop));
        EXPECT_TRUE(waitFor([&] { return model->recordingState().isIdle() && model->editor().has_value(); }, 30000))
            << "the recording did not finish";
        // The HUD's stop returns to the studio: the panels go and the window comes back.
        EXPECT_TRUE(waitFor([&] { return !hud->isUp() && m_main.isVisible(); }));
        return model->editor() ? sidecar::sidecarPath(*model->editor(), ".screen.mov") : QString();
    }

    QQuickView m_main;
    QProcess m_wm, m_red, m_green;
    std::unique_ptr<DesktopLauncher> launcher;
    std::unique_ptr<RecordingHUD> hud;
};

TEST_F(DesktopModeView, PickingAWindowNamesItOnTheStartCardAndRecordsIt) {
    // After a countdown, whose badge is no picture of the window's from the take's first frame on.
    OutputSettings o = model->output();
    o.countdown = true;
    model->setOutput(o);
    launcher->open(QStringLiteral("none"));
    ASSERT_TRUE(launcher->barPanel());
    ASSERT_TRUE(waitFor([&] { return !m_main.isVisible() && !launcher->animating(); }));
    EXPECT_EQ(model->layout().mode, CaptureMode::desktop);
    EXPECT_FALSE(saveScreenshot(*launcher->barPanel(), QStringLiteral("DesktopMode-bar")).isEmpty());

    // The window tile starts window picking: one overlay per screen, no card yet off any window.
    ASSERT_TRUE(xMove({2400, 300}));
    QQuickItem* tile = child(launcher->barPanel(), "windowTile");
    ASSERT_TRUE(tile);
    click(launcher->barPanel(), centreIn(tile));
    ASSERT_EQ(launcher->state()->pickName(), QStringLiteral("window"));
    EXPECT_EQ(launcher->overlayPanels().size(), QGuiApplication::screens().size());
    EXPECT_FALSE(launcher->state()->hasTarget());

    // Pointing at the green window highlights it and the card names its application.
    ASSERT_TRUE(xMove({470, 370}));
    ASSERT_TRUE(waitFor([&] { return launcher->cardPanel() != nullptr; }, 3000)) << "no start card";
    const QVariantMap target = launcher->state()->targetMap();
    EXPECT_EQ(target.value("kind").toString(), QStringLiteral("window"));
    EXPECT_EQ(target.value("app").toString(), QStringLiteral("GreenWindow"));
    auto* title = child(launcher->cardPanel(), "cardTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("GreenWindow"));
    EXPECT_EQ(child(launcher->cardPanel(), "cardSize")->property("text").toString(),
              QStringLiteral("%1 × %2").arg(int(target.value("width").toDouble())).arg(int(target.value("height").toDouble())));
    EXPECT_TRUE(waitFor([&] { return child(launcher->cardPanel(), "windowIcon")->isVisible(); })) << "no window icon";

    // Without a compositing manager the overlay is shaped to the outline: the window shows
    // through the middle of the highlight, not a black screen.
    DesktopPanel* overlay = launcher->overlayPanels().front();
    EXPECT_TRUE(overlay->masked());
    EXPECT_FALSE(overlay->appliedMask().isEmpty());
    QTest::qWait(300);
    const QImage screen = screenPicture();
    ASSERT_FALSE(screen.isNull());
    const QRect frame(int(target.value("x").toDouble()), int(target.value("y").toDouble()),
                      int(target.value("width").toDouble()), int(target.value("height").toDouble()));
    EXPECT_TRUE(isGreen(screen.pixel(frame.center().x(), frame.top() + 60))) << "the window is hidden by the overlay";
    EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-pick-window")).isEmpty());

    // Start: the launcher's panels go and the window is recorded.
    QQuickItem* start = child(launcher->cardPanel(), "cardStartButton");
    ASSERT_TRUE(start);
    click(launcher->cardPanel(), centreIn(start));
    EXPECT_FALSE(launcher->barPanel());
    const QString movie = recordAndStop();
    ASSERT_FALSE(movie.isEmpty());
    auto reader = FrameReader::open(movie);
    ASSERT_TRUE(reader) << movie.toStdString();
    int frames = 0;
    double last = 0;
    while (auto next = reader->next()) {
        if (!*next) break;
        // The window with its title bar, fitted into the movie's picture: mostly its green.
        const QImage image = (*next)->frame.image();
        qint64 green = 0, shown = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) < 12 && qGreen(p) < 12 && qBlue(p) < 12) continue;
                ++shown;
                green += isGreen(p);
            }
        EXPECT_GT(green, shown * 8 / 10) << "frame " << frames;
        ++frames;
        last = (*next)->time;
    }
    EXPECT_GT(frames, 10);
    EXPECT_GT(last, 2.5) << "the recording is shorter than the 3 s recorded";
}

// Without a compositing manager the start card is shaped to its parts where they are once it
// is laid out: the Start button of a display, clicked through the X server where it shows,
// starts the display's recording after its countdown. With our own windows recorded, the take's
// first picture holds no countdown badge where it stood, in the middle of the display.
TEST_F(DesktopModeView, TheDisplaysStartButtonTakesAClickWhereItShows) {
    OutputSettings o = model->output();
    o.countdown = true;
    o.hideSelf = false;
    model->setOutput(o);
    launcher->open(QStringLiteral("none"));
    ASSERT_TRUE(launcher->barPanel());
    ASSERT_TRUE(waitFor([&] { return !m_main.isVisible() && !launcher->animating(); }));
    QQuickItem* tile = child(launcher->barPanel(), "displayTile");
    ASSERT_TRUE(tile);
    ASSERT_TRUE(waitUntilSettled(tile));
    ASSERT_TRUE(xClick(*tile));
    ASSERT_TRUE(waitFor([&] { return launcher->state()->pickName() == QStringLiteral("display"); }, 20000))
        << "the display tile took no click";
    ASSERT_TRUE(xMove({600, 260}));
    ASSERT_TRUE(waitFor([&] { return launcher->cardPanel() != nullptr; }, 20000)) << "no start card";
    DesktopPanel* card = launcher->cardPanel();
    EXPECT_TRUE(card->masked());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card, 20000));
    QQuickItem* start = child(card, "cardStartButton");
    ASSERT_TRUE(start);
    ASSERT_TRUE(waitUntilSettled(start));
    // The shape holds the button where it is.
    const QPointF middle = centreIn(start);
    EXPECT_TRUE(waitFor([&] { return card->appliedMask().contains(middle.toPoint()); }, 10000))
        << "the card's shape leaves out its Start button";
    EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-display-card")).isEmpty());

    ASSERT_TRUE(xClick(*start));
    ASSERT_TRUE(waitFor([&] { return model->recordingState().phase == RecordingState::Phase::countdown; }, 30000))
        << "the click on Start did not start the countdown";
    const QString movie = recordAndStop();
    ASSERT_FALSE(movie.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect badge = qrect(DesktopPlacement::countdownFrame(rectOf(screen))).toRect();
    EXPECT_LT(probe::firstFrameChange(movie, 1.0, QStringLiteral("screenshots/DesktopMode-display-first-frame.png"),
                                      QRectF(double(badge.x()) / screen.width(), double(badge.y()) / screen.height(),
                                             double(badge.width()) / screen.width(), double(badge.height()) / screen.height())),
              0.005)
        << "the first picture differs from one a second later where the countdown stood";
}

// Under a compositing manager (XWayland's window manager is one) a panel keeps its whole
// window to draw in, and takes the pointer only where it draws: a click on the bubble panel's
// empty margin reaches the window beneath it, one on the bubble does not, through the X server.
// Cases of each shaped panel kind the HUD and launcher show that take clicks.
TEST_F(DesktopModeView, WithACompositorAPanelTakesThePointerOnlyWhereItDraws) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_main, 20000));
    int pressesBeneath = 0;
    struct Presses : QObject {
        int* count;
        explicit Presses(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++*count;
            return false;
        }
    } presses(&pressesBeneath);
    m_main.installEventFilter(&presses);
    const QRect beneath = m_main.geometry();
    struct Case {
        const char* file;
        QVariantMap properties;
        QSize size;
        QPoint empty;  // where the view draws nothing
        QPoint drawn;  // where it draws
    };
    const std::vector<Case> cases = {
        {"CameraBubble.qml",
         {{"source", QVariant::fromValue(preview.get())}, {"mirrored", false}},
         {288, 288},
         {10, 10},
         {144, 144}},
        {"RecordingControls.qml", {{"studio", QVariant::fromValue(model.get())}}, {470, 64}, {-1, -1}, {235, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Rect frame{double(beneath.x() + 60), double(beneath.y() + 60), double(c.size.width()), double(c.size.height())};
        DesktopPanel panel(*quick.view().engine(), QString::fromLatin1(c.file), c.properties, frame, false, true);
        panel.showOnTop();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 20000));
        QTest::qWait(300);
        EXPECT_TRUE(panel.appliedMask().isEmpty()) << "the window was cut to its parts";
        EXPECT_TRUE(panel.inputLimited());
        EXPECT_TRUE(panel.inputRegion().contains(c.drawn));
        if (c.empty.x() >= 0) {
            EXPECT_FALSE(panel.inputRegion().contains(c.empty));
            pressesBeneath = 0;
            ASSERT_TRUE(xClick(panel.geometry().topLeft() + c.empty));
            EXPECT_TRUE(waitFor([&] { return pressesBeneath == 1; }, 5000))
                << "the click where the panel draws nothing did not reach the window beneath";
        }
        EXPECT_FALSE(
            saveScreen(QStringLiteral("DesktopMode-composited-") + QString::fromLatin1(c.file).section('.', 0, 0)).isEmpty());
        pressesBeneath = 0;
        ASSERT_TRUE(xClick(panel.geometry().topLeft() + c.drawn));
        QTest::qWait(500);
        EXPECT_EQ(pressesBeneath, 0) << "the click on what the panel draws went through it";
    }
    m_main.removeEventFilter(&presses);
}

TEST_F(DesktopModeView, AnAreaIsDrawnEditedAndRecordedWithoutTheHud) {
    launcher->open(QStringLiteral("area"));
    ASSERT_TRUE(launcher->barPanel());
    ASSERT_TRUE(waitFor([&] { return !m_main.isVisible() && !launcher->animating(); }));
    ASSERT_FALSE(launcher->overlayPanels().empty());
    DesktopPanel* overlay = launcher->overlayPanels().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay, tessary::test::scaled(20000)));
    ASSERT_TRUE(xMove({100, 100}));
    QTest::qWait(200);

    // A drag shorter than the minimum leaves no area; one large enough is kept.
    drag(overlay, {1000, 1000}, {1060, 1300});
    EXPECT_TRUE(waitFor([&] { return !launcher->state()->hasTarget(); }, 1000))
        << "a 60 wide area was kept: " << QVariant(launcher->state()->targetMap()).toString().toStdString();
    drag(overlay, {2000, 1300}, {1000, 1000});
    ASSERT_TRUE(launcher->state()->hasTarget());
    QVariantMap area = launcher->state()->targetMap();
    EXPECT_EQ(area.value("kind").toString(), QStringLiteral("area"));
    EXPECT_EQ(QRectF(area["x"].toDouble(), area["y"].toDouble(), area["width"].toDouble(), area["height"].toDouble()),
              QRectF(1000, 1000, 1000, 300));
    ASSERT_TRUE(waitFor([&] { return child(overlay, "areaEditor") && child(overlay, "areaEditor")->isVisible(); }));

    // Moved past the bottom edge it stops there; the bottom-right handle dragged out past the
    // display's corner stops both edges at the display's edges.
    QQuickItem* body = child(overlay, "areaBody");
    drag(overlay, centreIn(body), centreIn(body) + QPointF(-50, 400));
    area = launcher->state()->targetMap();
    EXPECT_EQ(QRectF(area["x"].toDouble(), area["y"].toDouble(), area["width"].toDouble(), area["height"].toDouble()),
              QRectF(950, 1140, 1000, 300));
    QQuickItem* corner = child(overlay, "handle_1_1");
    ASSERT_TRUE(corner);
    drag(overlay, centreIn(corner) - QPointF(4, 6), centreIn(corner) + QPointF(2000, 2000));
    area = launcher->state()->targetMap();
    const QRect recorded(int(area["x"].toDouble()), int(area["y"].toDouble()), int(area["width"].toDouble()),
                         int(area["height"].toDouble()));
    EXPECT_EQ(recorded, QRect(950, 1140, 2560 - 950, 1440 - 1140));
    EXPECT_FALSE(launcher->state()->dragging());
    EXPECT_TRUE(child(overlay, "areaControls")->isVisible());
    // Without a compositor the overlay shows the screen as it was beneath its dimming.
    QTest::qWait(300);
    const QImage screen = screenPicture();
    ASSERT_FALSE(screen.isNull());
    const QRgb beneath = screen.pixel(1100, 1200);  // the red window, inside the area
    EXPECT_GT(qRed(beneath), 150) << "the area overlay hides the screen";
    EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-pick-area")).isEmpty());
    EXPECT_FALSE(saveScreenshot(*overlay, QStringLiteral("DesktopMode-area-overlay")).isEmpty());

    // The HUD's controls strip and the camera bubble come up inside the recorded area.
    QQuickItem* start = child(overlay, "areaStartButton");
    ASSERT_TRUE(start);
    click(overlay, centreIn(start));
    EXPECT_FALSE(launcher->barPanel()) << "the start button did not start";
    ASSERT_TRUE(xMove({100, 100}));
    const QString movie = recordAndStop();
    ASSERT_FALSE(movie.isEmpty());
    auto reader = FrameReader::open(movie);
    ASSERT_TRUE(reader) << movie.toStdString();
    int frames = 0, framesWithOthers = 0;
    double last = 0;
    while (auto next = reader->next()) {
        if (!*next) break;
        const QImage image = (*next)->frame.image();
        // Every picture is the red window: no strip, bubble or frame of ours in it.
        qint64 red = 0, other = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) < 12 && qGreen(p) < 12 && qBlue(p) < 12) continue;  // letterbox
                (isRed(p) ? red : other) += 1;
            }
        if (other > (red + other) / 200) {
            ++framesWithOthers;
            if (framesWithOthers == 1) image.save(QStringLiteral("screenshots/DesktopMode-bad-frame.png"));
        }
        ++frames;
        last = (*next)->time;
    }
    EXPECT_GT(frames, 10);
    EXPECT_GT(last, 2.5) << "the recording is shorter than the 3 s recorded";
    EXPECT_EQ(framesWithOthers, 0) << "frames showing something other than the recorded window";
}

// An Area take after its countdown on a desktop without a compositing manager whose root shows
// a plain colour (xsetroot): the area overlay shows the desktop beneath as it is, and the
// take's first picture holds the desktop's colour where the root shows (never black) and no
// countdown badge over it, whether our windows are kept out of the screen's pictures or not.
TEST_F(DesktopModeView, AnAreaTakeShowsTheDesktopAsItIsFromItsFirstFrameAfterTheCountdown) {
    if (QStandardPaths::findExecutable(QStringLiteral("xsetroot")).isEmpty()) GTEST_SKIP() << "needs xsetroot";
    const auto restore = qScopeGuard([] { QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-def")}); });
    ASSERT_EQ(QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#202124")}), 0);
    const auto isRoot = [](QRgb p) {
        return std::abs(qRed(p) - 0x20) + std::abs(qGreen(p) - 0x21) + std::abs(qBlue(p) - 0x24) < 24;
    };
    // The area holds bare root (the countdown's badge lies in the middle of the screen, over it)
    // and the red window.
    const QRect area(900, 300, 1000, 800);
    for (const bool hideSelf : {true, false}) {
        SCOPED_TRACE(hideSelf ? "our windows kept out" : "our windows recorded");
        OutputSettings o = model->output();
        o.countdown = true;
        o.hideSelf = hideSelf;
        model->setOutput(o);
        launcher->open(QStringLiteral("area"));
        ASSERT_TRUE(waitFor([&] { return launcher->barPanel() && !m_main.isVisible() && !launcher->animating(); }));
        ASSERT_FALSE(launcher->overlayPanels().empty());
        DesktopPanel* overlay = launcher->overlayPanels().front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay, tessary::test::scaled(20000)));
        ASSERT_TRUE(xMove({100, 100}));
        QTest::qWait(200);
        drag(overlay, area.bottomRight() + QPoint(1, 1), area.topLeft());
        ASSERT_TRUE(launcher->state()->hasTarget());
        ASSERT_TRUE(waitFor([&] { return child(overlay, "areaEditor") && child(overlay, "areaEditor")->isVisible(); }));
        ASSERT_TRUE(waitFor([&] { return child(overlay, "areaControls")->isVisible(); }, 5000))
            << "dragging " << launcher->state()->dragging();
        QTest::qWait(300);
        const QImage shown = screenPicture();
        ASSERT_FALSE(shown.isNull());
        EXPECT_TRUE(isRoot(shown.pixel(1000, 400)))
            << "the overlay shows the desktop as " << QColor(shown.pixel(1000, 400)).name().toStdString();
        EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-area-on-root")).isEmpty());
        click(overlay, centreIn(child(overlay, "areaStartButton")));
        ASSERT_TRUE(xMove({100, 100}));
        ASSERT_TRUE(waitFor([&] { return model->recordingState().phase == RecordingState::Phase::countdown; }, 20000));
        const QString movie = recordAndStop();
        ASSERT_FALSE(movie.isEmpty());
        auto reader = FrameReader::open(movie);
        ASSERT_TRUE(reader) << movie.toStdString();
        auto first = reader->next();
        ASSERT_TRUE(first && *first);
        const QImage picture = (*first)->frame.image();
        picture.save(QStringLiteral("screenshots/DesktopMode-area-first-frame.png"));
        const auto at = [&](QPoint screen) {
            return picture.pixel(int((screen.x() - area.x()) * double(picture.width()) / area.width()),
                                 int((screen.y() - area.y()) * double(picture.height()) / area.height()));
        };
        for (const QPoint& bare : {QPoint(1000, 400), QPoint(1220, 720), QPoint(1340, 660), QPoint(1280, 760)})
            EXPECT_TRUE(isRoot(at(bare))) << "the first picture shows " << QColor(at(bare)).name().toStdString() << " at "
                                          << bare.x() << "," << bare.y();
        EXPECT_TRUE(isRed(at({1500, 1000})));
        ASSERT_TRUE(waitFor([&] { return m_main.isVisible(); }));
        model->leaveDesktopMode();
        QTest::qWait(500);
    }
}

TEST_F(DesktopModeView, AfterARecordingTheWindowComesBackWhereTheUserLeftIt) {
    // The user moves the window (through the window manager, as a drag of its title bar does).
    const QPoint start = m_main.framePosition();
    QProcess move;
    move.start(QStringLiteral("xdotool"),
               {QStringLiteral("windowmove"), QString::number(m_main.winId()), QStringLiteral("700"), QStringLiteral("420")});
    ASSERT_TRUE(move.waitForFinished(tessary::test::scaled(5000)));
    ASSERT_TRUE(waitFor([&] { return m_main.framePosition() != start; }, 5000)) << "the window did not move";
    QTest::qWait(300);
    const QPoint moved = m_main.framePosition();

    // A dual recording: the window steps aside for the heads-up display, and comes back after.
    model->setMode(CaptureMode::dual);
    model->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return hud->isUp() && !m_main.isVisible(); }, 20000)) << "the window did not step aside";
    QTest::qWait(1000);
    model->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return model->recordingState().isIdle() && !hud->isUp() && m_main.isVisible(); }, 30000));
    QTest::qWait(800);  // the window manager places what it maps
    EXPECT_LE((m_main.framePosition() - moved).manhattanLength(), 2)
        << "the window came back at " << m_main.framePosition().x() << "," << m_main.framePosition().y() << ", not at "
        << moved.x() << "," << moved.y();
    EXPECT_FALSE(saveScreen(QStringLiteral("DesktopMode-window-back")).isEmpty());
}

// Desktop mode with a Wayland session's screen sharing: the desktop's picker chose the one
// display there is, and the pointer cannot be followed across the desktop (the portal's
// pointer reader, which the headless session gives no positions).
class WaylandDesktopModeView : public StudioPageFixture {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        if (!xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
        session = std::make_unique<WaylandSession>();
        TESSARY_REQUIRE_WAYLAND_SESSION(*session);
        PortalScreenCaptureOptions options;
        options.bus = session->bus();
        options.loadRestoreToken = [this] { return token; };
        options.saveRestoreToken = [this](const std::string& t) { token = t; };
        screens = makePortalScreenCaptureService(options);
        StudioPageFixture::SetUp();
        if (IsSkipped()) return;
        OutputSettings o = model->output();
        o.countdown = false;
        model->setOutput(o);
        launcher = std::make_unique<DesktopLauncher>(DesktopLauncher::Services{*model, *quick.view().engine(), library.get(),
                                                                               preview.get(), screens, screens->pointer()});
    }
    void TearDown() override {
        launcher.reset();
        StudioPageFixture::TearDown();
    }
    std::unique_ptr<WaylandSession> session;
    std::string token;
    std::unique_ptr<DesktopLauncher> launcher;
};

TEST_F(WaylandDesktopModeView, PickingDisplayOffersTheChosenDisplayAndRecordsIt) {
    ASSERT_FALSE(screens->pointer()->read()) << "the session reports no pointer position";
    launcher->open(QStringLiteral("none"));
    ASSERT_TRUE(launcher->barPanel());
    ASSERT_TRUE(waitFor([&] { return !launcher->animating(); }));
    QQuickItem* tile = child(launcher->barPanel(), "displayTile");
    ASSERT_TRUE(tile);
    ASSERT_TRUE(waitUntilSettled(tile));
    ASSERT_TRUE(xClick(*tile));
    ASSERT_TRUE(waitFor([&] { return launcher->state()->pickName() == QStringLiteral("display"); }, 20000))
        << "the display tile took no click";

    // The chosen display is the pick at once: its card names its size and starts it.
    ASSERT_TRUE(waitFor([&] { return launcher->cardPanel() != nullptr; }, 30000)) << "no start card";
    const QVariantMap target = launcher->state()->targetMap();
    EXPECT_EQ(target.value("kind").toString(), QStringLiteral("display"));
    EXPECT_EQ(child(launcher->cardPanel(), "cardSize")->property("text").toString(), QString::fromUtf8("1280 × 720"));
    EXPECT_FALSE(saveScreenshot(*launcher->cardPanel(), QStringLiteral("DesktopMode-wayland-display-card")).isEmpty());
    QQuickItem* start = child(launcher->cardPanel(), "cardStartButton");
    ASSERT_TRUE(start);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher->cardPanel(), 20000));
    ASSERT_TRUE(waitUntilSettled(start));
    ASSERT_TRUE(xClick(*start));
    ASSERT_TRUE(waitFor([&] { return model->recordingState().phase == RecordingState::Phase::recording; }, 30000))
        << "the take of the chosen display: " << model->screenErrorText().toStdString();
    ASSERT_TRUE(model->recordedDisplayID());
    EXPECT_EQ(qulonglong(*model->recordedDisplayID()), target.value("displayID").toULongLong());
    QTest::qWait(1000);
    model->toggleRecording();
    EXPECT_TRUE(waitFor([&] { return model->recordingState().isIdle(); }, 30000)) << "the take to finish";
}

}  // namespace
}  // namespace tessary::test
