#pragma once

// The application as main() assembles it, inside the test process: StudioApplication::launch
// over a settings file of the test's own, in a home folder emptied for each test, with its real capture, library, editor, desktop launcher and
// recording HUD, and its main window on the test display under a window manager. Tests drive it
// with QTest mouse and key events on its windows, find items by object name and write a
// screenshot at every step.

#include "MediaFixtures.h"

#include "app/StudioApplication.h"
#include "document/CameraTrackStore.h"
#include "layout/AppFolders.h"
#include "layout/OutputSettings.h"
#include "platform/settings/Settings.h"
#include "studio/LiveEditorHost.h"
#include "studio/StudioModel.h"
#include "ui/desktop/DesktopPanel.h"

#include "support/EventWait.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"
#include "support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include <xcb/xcb.h>

namespace tessary::test {

class ApplicationWindowFixture : public ::testing::Test {
protected:
    // Derived set-ups return at once when this one skips: check IsSkipped() after calling it.
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
        ASSERT_TRUE(dir.isValid());
        test::emptyHome();
        if (HasFatalFailure()) return;
        if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            m_wm.waitForStarted();
            // A window shown before the manager has taken the screen is taken over later and
            // loses the keyboard to the root window on the way, while Qt still counts it active.
            ASSERT_TRUE(waitUntil(
                "the window manager to manage the screen", [] { return windowManagerRuns(); }, 10000));
        }
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        QDir().mkpath(recordings());
    }
    void TearDown() override {
        app.reset();
        settings.reset();
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.kill();
            m_wm.waitForFinished(tessary::test::scaled(3000));
        }
    }

    // The folder the application's library lists.
    static QString recordings() { return AppFolders::movies(); }
    // The movies in `folder`.
    static QStringList moviesIn(const QString& folder) {
        QStringList list;
        for (QDirIterator it(folder, {"*.mp4"}, QDir::Files); it.hasNext();) list << it.next();
        return list;
    }
    // Recordings start at once: no countdown.
    void withoutCountdown() {
        OutputSettings output;
        output.countdown = false;
        settings->setJson("output", toJson(output));
    }

    // A 4-second vertical recording with a voice track and a camera band under the screen, in
    // the recordings folder, so the editor can cut it and its split pane has a text field.
    QString writeRecording(const QString& name) {
        const QString movie = QDir(recordings()).filePath(name);
        fixtures::FixtureOptions o;
        o.width = 180;
        o.height = 320;
        o.seconds = 4;
        o.keyFrameInterval = 15;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        fixtures::writeFixture(movie, o);
        EXPECT_TRUE(CameraTrackStore::save({CameraRegion{0, Rect{0, 0.6, 1, 0.4}}}, movie).ok());
        return movie;
    }

    // Starts the application as main() does and waits for its window to be active.
    QQuickWindow& start() {
        app = StudioApplication::launch(*settings);
        if (!app) throw std::runtime_error("the main window did not load");
        QQuickWindow* w = app->window();
        w->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w, tessary::test::scaled(30000)));
        return *w;
    }
    QQuickWindow& window() { return *app->window(); }
    StudioModel& studio() { return app->studio(); }
    // The editor host the window's pages are made over.
    LiveEditorHost* editorHost() {
        return qmlEngine(app->window())->rootContext()->contextProperty(QStringLiteral("appEditor")).value<LiveEditorHost*>();
    }
    EditorModel* editor() { return editorHost() ? editorHost()->editor() : nullptr; }

    // Walks the visual tree: delegates of repeaters and popups are found there.
    static QQuickItem* find(QQuickItem* in, const QString& name) {
        if (!in) return nullptr;
        if (in->objectName() == name) return in;
        for (QQuickItem* child : in->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    // The top of the main window's items: its pages, popups and menus.
    QQuickItem* root() {
        QQuickItem* top = window().contentItem();
        return top->parentItem() ? top->parentItem() : top;
    }
    // An item of the main window (its popups and menus included).
    QQuickItem* item(const QString& name) { return find(root(), name); }
    // A visible floating panel of the application (launcher or HUD) holding an item `name`.
    static DesktopPanel* panelWith(const QString& name) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* panel = qobject_cast<DesktopPanel*>(w); panel && panel->isVisible() && find(panel->view(), name))
                return panel;
        return nullptr;
    }

    // Clicks the middle of `target` in its window once it has come to rest, then lets the
    // application catch up.
    static void click(QQuickItem* target, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_TRUE(target);
        ASSERT_TRUE(target->window());
        ASSERT_TRUE(test::waitUntilSettled(target)) << target->objectName().toStdString() << " keeps moving";
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(target->window(), Qt::LeftButton, modifiers, centre.toPoint());
        runEventsFor(60);
    }
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        click(target);
    }
    // Types a key with modifiers into `into` (the main window by default).
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}, QWindow* into = nullptr) {
        QTest::keyClick(into ? into : &window(), k, modifiers);
        runEventsFor(60);
    }
    // Writes a screenshot of `w` (the main window by default) beside the test log.
    void shoot(const QString& name, QQuickWindow* w = nullptr) {
        runEventsFor(150);
        EXPECT_FALSE(saveScreenshot(w ? *w : window(), name).isEmpty()) << name.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<StudioApplication> app;

private:
    QProcess m_wm;

    // Whether a window manager holds the screen's manager selection.
    static bool windowManagerRuns() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) return false;
        xcb_connection_t* c = x11->connection();
        const QByteArray name = "WM_S0";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
        if (!atom) return false;
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
        return owned;
    }
};

}  // namespace tessary::test
