// The main window with the real library page: it opens on "My Recordings" with the recordings
// of the folder, makes the page anew each time it turns back to it, and shows the notice of a
// move to the Trash.
#include "MainWindowFixture.h"

#include "app/QmlModules.h"

#include "studio/LibraryFixtures.h"
#include "support/Screenshot.h"
#include "ui/library/LibraryHost.h"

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
            host->desktop.openFile = [](const QString&) { return true; };
            host->desktop.showItems = [](const QStringList&, const std::function<void()>&) {};
            host->desktop.openFolder = [](const QString&) { return true; };
            context.setContextProperty("appLibraryHost", host.get());
        });
    }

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

}  // namespace
}  // namespace tessary
