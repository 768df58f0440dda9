// The main window with the real library page: it opens on "My Recordings" with the recordings
// of the folder, makes the page anew each time it turns back to it, and shows the notice of a
// move to the Trash.
#include "app/AppUpdater.h"
#include "app/MainWindowModel.h"
#include "app/UpdaterEnvironment.h"

#include "studio/LibraryFixtures.h"
#include "studio/StudioFixture.h"
#include "support/Screenshot.h"
#include "ui/library/LibraryHost.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary {
namespace {

class LibraryWindowTest : public test::StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X display";
        QFile standIn(dir.filePath("studio.qml"));
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write("import QtQuick\nRectangle { objectName: \"studio\"; color: \"#141416\" }\n");
        standIn.close();
        views.urls["studio"] = QUrl::fromLocalFile(standIn.fileName());
        views.urls["library"] = QUrl("qrc:/qt/qml/Tessary/App/qml/LibraryPageHost.qml");
    }
    void TearDown() override {
        qml.reset();
        shell.reset();
        updater.reset();
        host.reset();
    }

    QQuickWindow& open() {
        StudioModel& m = start();
        host = std::make_unique<LibraryHost>(&m, library.get(), settings.get());
        host->desktop.openFile = [](const QString&) { return true; };
        host->desktop.showItems = [](const QStringList&) {};
        host->desktop.openFolder = [](const QString&) {};
        shell = std::make_unique<MainWindowModel>(m, *settings, clock, views, "1.0 (7)");
        UpdaterEnvironment env;
        env.settings = settings.get();
        updater = std::make_unique<AppUpdater>(env);
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->addImportPath("qrc:/qt/qml");
        qml->rootContext()->setContextProperty("appLibraryHost", host.get());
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
    static QQuickItem* find(QQuickItem* in, const QString& name) {
        if (in->objectName() == name) return in;
        for (QQuickItem* child : in->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return nullptr;
    }
    QQuickItem* item(QQuickWindow& w, const QString& name) { return find(w.contentItem(), name); }
    void click(QQuickWindow& w, QQuickItem* target) {
        ASSERT_TRUE(target);
        QTest::mouseClick(&w, Qt::LeftButton, {}, target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        clock.settle();
        QTest::qWait(30);
    }

    MainWindowModel::Views views;
    std::unique_ptr<LibraryHost> host;
    std::unique_ptr<MainWindowModel> shell;
    std::unique_ptr<AppUpdater> updater;
    std::unique_ptr<QQmlApplicationEngine> qml;
};

TEST_F(LibraryWindowTest, TheWindowShowsTheLibraryAndTheNoticeOfATrashedRecording) {
    for (const char* name : {"Older.mp4", "Newer.mp4"}) {
        test::writeFile(library->folder() + "/" + name, QByteArray(4000, 'x'));
        QThread::msleep(10);
    }
    library->reload();
    QQuickWindow& w = open();
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "libraryView") && item(w, "card:Older.mp4"); }));
    auto* hero = item(w, "heroThumbnail");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->property("path").toString(), library->folder() + "/Newer.mp4");

    // A search typed into the page is gone when the window comes back to the library.
    QQuickItem* view = item(w, "libraryView");
    view->property("page").value<QObject*>()->setProperty("search", "older");
    ASSERT_TRUE(test::waitUntil([&] { return !item(w, "heroThumbnail"); }));
    click(w, item(w, "tab_dual"));
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "studio") != nullptr; }));
    click(w, item(w, "tab_library"));
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "libraryView") && item(w, "heroThumbnail"); }));
    EXPECT_EQ(item(w, "libraryView")->property("page").value<QObject*>()->property("search").toString(), "");

    // The card's trash button: the file goes to the Trash and the window shows the notice.
    QQuickItem* older = item(w, "card:Older.mp4");
    ASSERT_TRUE(older);
    QQuickItem* thumbnail = find(older, "thumbnail");
    QTest::mouseMove(&w, thumbnail->mapToScene({thumbnail->width() / 2, thumbnail->height() / 2}).toPoint());
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* button = find(older, "trashButton");
        return button && button->opacity() > 0.99;
    }));
    QQuickItem* trash = find(older, "trashButton");
    click(w, trash);
    EXPECT_FALSE(QFileInfo::exists(library->folder() + "/Older.mp4"));
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "toast") && item(w, "toast")->isVisible(); }));
    EXPECT_EQ(model->toastMessage(), "Moved to the Trash");
    QTest::qWait(400);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowLibrary").isEmpty());
}

} // namespace
} // namespace tessary
