// The main window with the real library page: it opens on "My Recordings" with the recordings
// of the folder, makes the page anew each time it turns back to it, and shows the notice of a
// move to the Trash.
#include "MainWindowFixture.h"

#include "studio/LibraryFixtures.h"
#include "support/Screenshot.h"
#include "ui/library/LibraryHost.h"
#include "ui/library/LibraryPage.h"

#include "platform/files/Files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary {
namespace {

class LibraryWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (IsSkipped()) return;
        standInPage("studio", "import QtQuick\nRectangle { objectName: \"studio\"; color: \"#141416\" }\n");
        views.urls["library"] = QUrl("qrc:/qt/qml/Tessary/App/qml/LibraryPageHost.qml");
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        host.reset();
    }

    QQuickWindow& open() {
        return MainWindowFixture::open([this](StudioModel& m, QQmlContext& context) {
            host = std::make_unique<LibraryHost>(&m, library.get(), settings.get());
            host->desktop.openFile = [this](const QString&) { return openFileWorks; };
            host->desktop.showItems = [](const QStringList&) {};
            host->desktop.openFolder = [](const QString&) {};
            context.setContextProperty("appLibraryHost", host.get());
        });
    }

    // The window's notice, once it shows.
    QString shownNotice(QQuickWindow& w) {
        QQuickItem* toast = nullptr;
        if (!test::waitUntil([&] { return (toast = item(w, "toast")) && toast->isVisible() && toast->opacity() > 0.5; }))
            return {};
        QQuickItem* text = find(toast, "toastMessage");
        return text ? text->property("text").toString() : QString();
    }
    // Opens a card's context menu and chooses an entry of it.
    void chooseFromMenu(QQuickWindow& w, const QString& card, const QString& entry) {
        QQuickItem* thumbnail = find(item(w, "card:" + card), "thumbnail");
        ASSERT_TRUE(thumbnail);
        const QPoint at = thumbnail->mapToScene({thumbnail->width() / 2, thumbnail->height() / 2}).toPoint();
        QTest::mouseMove(&w, at);
        QTest::mouseClick(&w, Qt::RightButton, {}, at);
        QQuickItem* menuEntry = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (menuEntry = item(w, entry)) && menuEntry->isVisible(); })) << entry.toStdString();
        QTest::qWait(250);  // the menu opens
        click(w, menuEntry);
    }

    bool openFileWorks = true;
    std::unique_ptr<LibraryHost> host;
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

TEST_F(LibraryWindowTest, EveryLetterTypedIntoTheSearchStays) {
    for (const char* name : {"December talk.mp4", "Older.mp4", "Newer.mp4"}) {
        test::writeFile(library->folder() + "/" + name, QByteArray(4000, 'x'));
        QThread::msleep(25);
    }
    library->reload();
    QQuickWindow& w = open();
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "libraryView") && item(w, "card:Older.mp4") && item(w, "heroThumbnail"); }));
    QQuickItem* field = item(w, "searchField");
    ASSERT_TRUE(field);
    click(w, field);
    ASSERT_TRUE(field->hasActiveFocus());

    // Typed as a person types; the first letter already changes the page (the large card goes).
    for (const char key : QByteArray("Decem")) {
        QTest::keyClick(&w, key);
        QTest::qWait(40);
    }
    auto* page = item(w, "libraryView")->property("page").value<LibraryPage*>();
    ASSERT_TRUE(page);
    EXPECT_EQ(field->property("text").toString(), "Decem");
    EXPECT_EQ(page->search(), "Decem");
    EXPECT_TRUE(field->hasActiveFocus()) << "the search field lost the keyboard focus";
    ASSERT_TRUE(test::waitUntil([&] { return page->shownPaths() == QStringList{library->folder() + "/December talk.mp4"}; }));
    EXPECT_FALSE(item(w, "heroThumbnail"));
    QTest::qWait(400);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowLibrary-search").isEmpty());
}

TEST_F(LibraryWindowTest, EveryEntryOfACardsMenuAnswers) {
    for (const char* name : {"Older.mp4", "Newer.mp4"}) {
        test::writeFile(library->folder() + "/" + name, QByteArray(4000, 'x'));
        QThread::msleep(25);
    }
    // The small files of Older's edit, pointer track and camera regions.
    const QString older = library->folder() + "/Older.mp4";
    const QStringList smallFiles{files::sidecarPath(older, ".json"), files::sidecarPath(older, ".cursor.json"),
                                 files::sidecarPath(older, ".camera.json")};
    for (const QString& f : smallFiles) test::writeFile(f, QByteArray("{}"));
    library->reload();
    openFileWorks = false;  // a desktop without a video player
    QQuickWindow& w = open();
    ASSERT_TRUE(test::waitUntil([&] { return item(w, "libraryView") && item(w, "card:Older.mp4"); }));

    // Open in Video Player with no player: the window says so.
    chooseFromMenu(w, "Older.mp4", "menuPlay");
    EXPECT_EQ(shownNotice(w), LibraryRules::noPlayerText());
    QTest::qWait(300);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowLibrary-no-player").isEmpty());

    // Share…: the file is on the clipboard, and the window says what to do with it.
    chooseFromMenu(w, "Older.mp4", "menuShare");
    ASSERT_TRUE(test::waitUntil([&] { return shownNotice(w) == "Video copied. Paste it where you want to share it."; }));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(older)});
    QTest::qWait(300);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowLibrary-shared").isEmpty());

    // Move to Trash: the movie and its small files go together, and the window says so.
    chooseFromMenu(w, "Older.mp4", "menuTrash");
    EXPECT_FALSE(QFileInfo::exists(older));
    ASSERT_TRUE(test::waitUntil([&] { return shownNotice(w) == "Moved to the Trash"; }));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    for (const QString& f : smallFiles) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString() << " stayed behind";
        EXPECT_TRUE(QFileInfo::exists(trash + files::fileName(f))) << f.toStdString() << " is not in the Trash";
    }
    ASSERT_TRUE(test::waitUntil([&] { return !item(w, "card:Older.mp4") || !item(w, "card:Older.mp4")->isVisible(); }));
    QTest::qWait(300);
    EXPECT_FALSE(test::saveScreenshot(w, "MainWindowLibrary-trashed").isEmpty());
}

} // namespace
} // namespace tessary
