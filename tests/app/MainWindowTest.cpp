// The main window as a person uses it: the real window QML over a studio on the fake engine
// and a manual clock, driven by clicks and keys on the test display.
#include "app/AppUpdater.h"
#include "app/MainWindowModel.h"
#include "app/UpdaterEnvironment.h"

#include "studio/StudioFixture.h"
#include "support/Screenshot.h"
#include "ui/studio/StudioPage.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


namespace tessary {
namespace {

using Phase = RecordingState::Phase;

// Stand-ins for the pages and the inspector, which are views of their own: a coloured panel
// naming itself, so the screenshot shows where each sits.
QByteArray standIn(const char* name, const char* colour) {
    return QByteArray("import QtQuick\nRectangle { objectName: \"") + name + "\"; color: \"" + colour +
           "\"; Text { anchors.centerIn: parent; color: \"#8e8e93\"; font.pixelSize: 18; text: \"" + name + "\" } }\n";
}

class MainWindowTest : public test::StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
        for (auto [name, colour] : {std::pair{"library", "#1a1a1c"}, {"studio", "#141416"}, {"studioInspector", "#1e1e21"}}) {
            QFile f(dir.filePath(QString::fromLatin1(name) + ".qml"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(standIn(name, colour));
            views.urls[QString::fromLatin1(name)] = QUrl::fromLocalFile(f.fileName());
        }
        views.urls[QStringLiteral("presets")] = QUrl(QStringLiteral("qrc:/qt/qml/Tessary/App/qml/PresetBarHost.qml"));
    }
    void TearDown() override {
        qml.reset();
        shell.reset();
        updater.reset();
    }

    QQuickWindow& open() {
        StudioModel& m = start();
        shell = std::make_unique<MainWindowModel>(m, *settings, clock, views, "1.0 (7)");
        UpdaterEnvironment env;
        env.settings = settings.get();
        updater = std::make_unique<AppUpdater>(env);
        shell->checkUpdates = [this](auto report) { updater->checkNow(std::move(report)); };
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImportPath("qrc:/qt/qml");
        studioPage = std::make_unique<StudioPage>();
        studioPage->setStudio(&m);
        qml->rootContext()->setContextProperty(QStringLiteral("appStudioPage"), studioPage.get());
        qml->setInitialProperties({{"studio", QVariant::fromValue(&m)},
                                   {"shell", QVariant::fromValue(shell.get())},
                                   {"updater", QVariant::fromValue(updater.get())}});
        qml->load(QUrl("qrc:/qt/qml/Tessary/App/qml/MainWindow.qml"));
        EXPECT_FALSE(qml->rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(qml->rootObjects().value(0));
        EXPECT_TRUE(window);
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        return *window;
    }
    // Walks the visual tree: delegates of repeaters are found there, not among QObject children.
    static QQuickItem* find(QQuickItem* in, const QString& name) {
        if (in->objectName() == name) return in;
        for (QQuickItem* child : in->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(QQuickWindow& w, const char* name) {
        return find(w.contentItem()->parentItem() ? w.contentItem()->parentItem() : w.contentItem(),
                    QString::fromLatin1(name));
    }
    void click(QQuickWindow& w, const char* name) {
        QQuickItem* target = item(w, name);
        ASSERT_TRUE(target) << name;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&w, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    void settle() {
        clock.settle();
        QTest::qWait(30);
        clock.settle();
    }
    QString text(QQuickWindow& w, const char* name) {
        QQuickItem* i = item(w, name);
        return i ? i->property("text").toString() : QString();
    }
    QString pageName(QQuickWindow& w) {
        auto* loader = item(w, "page");
        auto* page = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
        return page ? page->objectName() : QString();
    }

    MainWindowModel::Views views;
    std::unique_ptr<MainWindowModel> shell;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<StudioPage> studioPage;
    std::unique_ptr<QQmlApplicationEngine> qml;
};

TEST_F(MainWindowTest, OpensAtItsDefaultSizeOnTheLibraryAndTheTabsMoveTheStudio) {
    QQuickWindow& w = open();
    EXPECT_EQ(w.size(), QSize(1380, 900));
    EXPECT_EQ(w.minimumSize(), QSize(1040, 720));
    EXPECT_EQ(w.title(), "Brimvo Studio");
    EXPECT_EQ(pageName(w), "library");
    EXPECT_EQ(text(w, "windowSubtitle"), "My Recordings");
    EXPECT_FALSE(item(w, "inspector")->isVisible());
    EXPECT_FALSE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(item(w, "modeTabs")->property("selection").toString(), "library");

    click(w, "tab_camera");
    EXPECT_EQ(model->captureModeName(), "camera");
    EXPECT_EQ(pageName(w), "studio");
    EXPECT_TRUE(item(w, "inspector")->isVisible());
    EXPECT_EQ(item(w, "inspector")->width(), 370);
    EXPECT_TRUE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(text(w, "windowSubtitle"), "Camera Only");
    ASSERT_TRUE(item(w, "presetBarSlot")->isVisible()) << "the studio page offers the recording presets";
    EXPECT_TRUE(item(w, "presetBar"));

    click(w, "format_landscape");
    EXPECT_EQ(model->canvasFormatName(), "landscape");
    EXPECT_EQ(text(w, "windowSubtitle"), QString::fromUtf8("Camera Only \u00b7 16:9"));

    click(w, "tab_dual");
    EXPECT_EQ(model->captureModeName(), "dual");
    EXPECT_FALSE(item(w, "formatPicker")->isVisible());
    EXPECT_EQ(text(w, "windowSubtitle"), "Dual Screen");

    // The inspector button hides the column; the library page has none and leaves the wish alone.
    click(w, "inspectorButton");
    EXPECT_FALSE(item(w, "inspector")->isVisible());
    EXPECT_EQ(settings->boolValue("showInspector"), false);
    click(w, "inspectorButton");
    click(w, "tab_library");
    EXPECT_EQ(pageName(w), "library");
    EXPECT_FALSE(item(w, "presetBarSlot")->isVisible());
    EXPECT_EQ(model->captureModeName(), "dual");  // the mode stays as it was
    shell->setInspectorPresented(false);
    EXPECT_TRUE(shell->showInspector());
    click(w, "tab_dual");
    EXPECT_TRUE(item(w, "inspector")->isVisible());
}

TEST_F(MainWindowTest, DuringACountdownTheTabsAreDimmedAndDeafAndTheMenuShortcutStopsIt) {
    QQuickWindow& w = open();
    click(w, "tab_dual");
    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->recordingState().phase == Phase::countdown; }, 30000));
    EXPECT_EQ(text(w, "windowSubtitle"), QString::fromUtf8("Get ready\u2026"));
    EXPECT_EQ(item(w, "modeTabs")->opacity(), 0.5);
    EXPECT_EQ(shell->recordTitle(), "Stop Recording");
    click(w, "tab_camera");
    EXPECT_EQ(model->captureModeName(), "dual");
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowCountdown").isEmpty());

    QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);  // cancels the countdown
    settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->recordingState().isIdle(); }, 30000));
    EXPECT_TRUE(engine.recorderStarts.empty());
    EXPECT_EQ(item(w, "modeTabs")->opacity(), 1.0);
}

TEST_F(MainWindowTest, ANoticeShowsAtTheTopForThreeSecondsAndTheUpdateCheckReportsOne) {
    QQuickWindow& w = open();
    click(w, "tab_camera");
    model->raiseToast("checkmark.circle.fill", "Exported Take 1.mp4");
    QTest::qWait(500);  // slides in
    QQuickItem* toast = item(w, "toast");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(text(w, "toastMessage"), "Exported Take 1.mp4");
    EXPECT_NEAR(toast->mapToScene({toast->width() / 2, 0}).x(), w.width() / 2.0, 1.0);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowToast").isEmpty());
    clock.advance(2.9);
    EXPECT_TRUE(model->toast());
    clock.advance(0.2);
    EXPECT_FALSE(model->toast());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, 2000));

    // A development build has no feed: the check answers at once, as a notice.
    shell->checkForUpdates();
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->symbol, "arrow.down.circle.fill");
    EXPECT_FALSE(model->toast()->message.isEmpty());

    // The export sheet asked for with no edit open is taken back.
    model->setShowingExport(true);
    EXPECT_FALSE(model->showingExport());
}

} // namespace
} // namespace tessary
