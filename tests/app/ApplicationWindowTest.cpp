// The assembled application as a person drives it: its toolbar, menus and keys, desktop mode
// through the launcher, the file dialog of the music section, undo and redo, and the keys that
// must reach it while a recording has put the main window away.
#include "ApplicationWindowFixture.h"

#include "MediaFixtures.h"
#include "QmlModuleMirror.h"

#include "app/QmlModules.h"
#include "app/QuitController.h"
#include "document/CameraTrackStore.h"
#include "document/EditStore.h"
#include "editor/EditorModel.h"
#include "editor/PlaybackClock.h"
#include "layout/OutputSettings.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryJournal.h"
#include "studio/ThumbnailCache.h"
#include "support/HeldSave.h"
#include "support/MediaProbe.h"
#include "support/QtPrinting.h"
#include "support/ToneFile.h"
#include "support/XInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QJSValue>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace tessary {
namespace {

using Phase = RecordingState::Phase;

// Items of a tree that satisfy `match`, visible ones only.
void collectItems(QQuickItem* in, const std::function<bool(QQuickItem*)>& match, QList<QQuickItem*>& found) {
    if (!in || !in->isVisible()) return;
    if (match(in)) found << in;
    for (QQuickItem* child : in->childItems()) collectItems(child, match, found);
}

// The contrast ratio of two colours, by their relative luminance (the readability measure of
// text on a background: 4.5 and more reads well).
double luminance(QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ApplicationWindowTest : public test::ApplicationWindowFixture {
protected:
    // The sound pane's Music tab (its pages' right half), once the pane has turned to the front,
    // then Import Music….
    void pressImportMusic() {
        click("rail_audio");
        QQuickItem* pages = item("paneTabs");
        ASSERT_TRUE(pages);
        ASSERT_TRUE(test::waitUntil([&] { return pages->isVisible(); }));
        ASSERT_TRUE(test::waitUntilSettled(pages));
        QTest::mouseClick(&window(), Qt::LeftButton, {},
                          pages->mapToScene({pages->width() * 3 / 4, pages->height() / 2}).toPoint());
        ASSERT_TRUE(test::waitUntil([&] { return item("musicImportEmpty") && item("musicImportEmpty")->isVisible(); }));
        click("musicImportEmpty");
    }
    // Opens `name` from its picture in the library (the large card of the latest recording or
    // a card of its day), as a click on it does, and waits for the edit.
    void openFromLibrary(const QString& name) {
        const auto picture = [&]() -> QQuickItem* {
            if (QQuickItem* hero = item("heroCard"); hero && QFileInfo(hero->property("path").toString()).fileName() == name)
                return find(hero, "heroThumbnail");
            return find(item("card:" + name), "thumbnail");
        };
        ASSERT_TRUE(test::waitUntil([&] { return picture() != nullptr; })) << "no card for " << name.toStdString();
        click(picture());
        ASSERT_TRUE(test::waitUntil([&] { return editor() && editor()->isLoaded() && !editor()->isWorking(); }));
        ASSERT_TRUE(test::waitUntil([&] { return item("editorView") && item("editorView")->opacity() == 1; }));
    }

    // The menu bar's menu titled `title`, opened by a click on its title.
    void openMenu(const QString& title) {
        QList<QQuickItem*> titles;
        collectItems(
            item("menuBar"),
            [&](QQuickItem* i) {
                return i->metaObject()->indexOfProperty("menu") >= 0 && i->property("text").toString() == title;
            },
            titles);
        ASSERT_EQ(titles.size(), 1) << title.toStdString();
        click(titles.front());
    }
    // The entry titled `text` of the open menu.
    QQuickItem* entry(const QString& text) {
        QList<QQuickItem*> found;
        collectItems(
            root(),
            [&](QQuickItem* i) {
                return i->metaObject()->indexOfProperty("keys") >= 0 && i->property("text").toString() == text;
            },
            found);
        return found.size() == 1 ? found.front() : nullptr;
    }
    // The entries of the open menu: "title [keys]" each, "(off)" after a disabled one.
    QStringList entries() {
        QList<QQuickItem*> found;
        collectItems(
            root(),
            [](QQuickItem* i) {
                return i->metaObject()->indexOfProperty("keys") >= 0 && !i->property("text").toString().isEmpty();
            },
            found);
        QStringList list;
        for (QQuickItem* i : found)
            list << i->property("text").toString() + " [" + i->property("keys").toString() + "]" +
                        (i->isEnabled() ? "" : " (off)");
        return list;
    }
    // Escape with the pointer gone from the menu's title, as after a look at the menu: a title
    // still under the pointer keeps the menu bar open for the next click, which then closes.
    void closeMenu() {
        QTest::mouseMove(&window(), QPoint(window().width() / 2, window().height() / 2));
        key(Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return entries().isEmpty(); }, 5000));
    }

    // A non-visual object of the main window's items (a dialog), by name.
    QObject* object(const QString& name) {
        QList<QQuickItem*> all;
        collectItems(
            root(), [](QQuickItem*) { return true; }, all);
        for (QQuickItem* i : all)
            if (QObject* o = i->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return o;
        return nullptr;
    }

    // A click on the ruler: the playhead goes there.
    double seekByRuler(double fraction) {
        QQuickItem* ruler = item("ruler");
        EXPECT_TRUE(ruler);
        if (!ruler) return 0;
        QTest::mouseClick(&window(), Qt::LeftButton, {},
                          ruler->mapToScene(QPointF(ruler->width() * fraction, ruler->height() / 2)).toPoint());
        test::runEventsFor(300);
        return editor()->clock()->sourceTime();
    }

    // The recording's HUD strip once the recording runs and the main window has stepped aside.
    DesktopPanel* waitForHud() {
        EXPECT_TRUE(test::waitUntil([&] {
            return studio().recordingState().phase == Phase::recording && panelWith("recordingControls") &&
                   !window().isVisible();
        })) << "the recording or its HUD did not come up";
        return panelWith("recordingControls");
    }
    // Runs the application's own event loop, which its quit ends: 0 then, 3 when it has not quit
    // after `limitMs` (scaled). The limit goes with the call, so it never ends a later test's loop.
    static int execUntilQuit(int limitMs) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        limit.start(test::scaled(limitMs));
        return QCoreApplication::exec();
    }
    // A click on the HUD strip's status area hands the strip the keyboard.
    void takeKeyboard(DesktopPanel* hud) {
        ASSERT_TRUE(hud);
        click(find(hud->view(), "status"));
        ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == hud; }, 10000))
            << "the HUD strip did not take the keyboard";
    }
    // The export sheet (Ctrl+E) with `format` and "File", and its Export button: the save dialog
    // opens on the proposed name, and holds the keyboard.
    QFileDialog* askToExportToFile(const QString& format = QStringLiteral("MP4")) {
        // A dialog that just closed hands the keyboard back to the main window through the window
        // manager, and a shortcut typed before it has it goes nowhere.
        EXPECT_TRUE(test::waitUntil([&] { return window().isActive(); }, 10000)) << "the main window is not active";
        if (!studio().showingExport()) key(Qt::Key_E, Qt::ControlModifier);
        // The sheet is a popup: its items hang under the popup's own item.
        QQuickItem* sheet = nullptr;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                QList<QQuickItem*> found;
                collectItems(
                    root(),
                    [](QQuickItem* i) { return i->parent() && i->parent()->objectName() == QStringLiteral("exportSheet"); },
                    found);
                sheet = found.isEmpty() ? nullptr : found.front();
                return sheet != nullptr;
            },
            10000))
            << "Ctrl+E did not open the export sheet";
        if (!sheet) return nullptr;
        click(find(sheet, "segment_" + format));
        click(find(sheet, "segment_File"));
        shoot("ApplicationSaveDialog-sheet");
        click(find(sheet, "exportButton"));
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(test::waitUntil(
            "the save dialog to open and take the keyboard",
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QLineEdit* name = dialog ? nameField(dialog) : nullptr;
                return name && name->isVisible() && dialog->isActiveWindow() && name->hasFocus();
            },
            20000));
        return dialog;
    }
    static QLineEdit* nameField(QFileDialog* dialog) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }
    // Types `name` into the file dialog's name field through the X server, then confirms it with
    // Return or a click on Save. The name field's completion list, when it shows, takes the first
    // Return or click (it only closes): the confirmation is given again, as a person gives it,
    // until the dialog has taken the name (it closed, or opened a folder and emptied the field).
    enum class Confirm { returnKey, saveButton };
    void typeIntoFileDialog(QFileDialog* dialog, const QString& name, Confirm confirm = Confirm::returnKey) {
        ASSERT_TRUE(dialog);
        QPointer<QLineEdit> field = nameField(dialog);
        ASSERT_TRUE(field);
        // After browsing the list holds the keyboard: a click gives it to the name field.
        if (!field->hasFocus()) {
            ASSERT_TRUE(test::xClick(field->mapToGlobal(field->rect().center())));
        }
        ASSERT_TRUE(test::waitUntil(
            "the name field to hold the keyboard", [&] { return field->hasFocus(); }, 10000))
            << "active window: "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none")
            << ", focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
            << ", X focus " << test::xFocusWindow() << " dialog " << dialog->winId();
        ASSERT_TRUE(test::xKey("ctrl+a"));
        ASSERT_TRUE(test::xType(name));
        // Qt's dialog opens the folders of a typed path as their names end, leaving the rest.
        const QString last = name.section('/', -1);
        ASSERT_TRUE(test::waitUntil(
            [&] { return field && !field->text().isEmpty() && field->text().endsWith(last) && name.endsWith(field->text()); },
            20000))
            << "the name field shows " << (field ? field->text().toStdString() : "nothing");
        const QString typed = field->text();
        QPointer<QFileDialog> shown(dialog);
        const QString folder = dialog->directory().absolutePath();
        const auto taken = [&] {
            return !shown || !field || !field->isVisible() || field->text() != typed ||
                   shown->directory().absolutePath() != folder;
        };
        for (int attempt = 0; attempt < 3 && !taken(); ++attempt) {
            if (confirm == Confirm::returnKey) {
                ASSERT_TRUE(test::xKey("Return"));
            } else {
                auto* buttons = shown->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                ASSERT_TRUE(buttons);
                QPushButton* save = buttons->button(QDialogButtonBox::Save);
                ASSERT_TRUE(save);
                EXPECT_EQ(save->text().remove('&'), "Save");
                ASSERT_TRUE(test::xClick(save->mapToGlobal(save->rect().center())));
            }
            test::waitUntil(taken, 5000);
        }
        ASSERT_TRUE(taken()) << "the dialog did not take " << name.toStdString();
    }
    // Whether the dialog's list shows its entries in their final order (folders first, then by
    // name): it sorts them again once the folder has been read.
    static bool sortedByName(QAbstractItemView* view) {
        const QModelIndex root = view->rootIndex();
        const int rows = view->model()->rowCount(root);
        const auto key = [&](int row) {
            const QModelIndex i = view->model()->index(row, 0, root);
            const bool folder = QFileInfo(i.data(QFileSystemModel::FilePathRole).toString()).isDir();
            return std::pair(!folder, i.data().toString().toLower());
        };
        for (int row = 1; row < rows; ++row)
            if (key(row) < key(row - 1)) return false;
        return rows > 0;
    }
    // Opens `folder` of the dialog's list with a double-click through the X server, as a person browses.
    void doubleClickFolder(QFileDialog* dialog, const QString& folder) {
        ASSERT_TRUE(dialog);
        QAbstractItemView* view = nullptr;
        for (const char* name : {"listView", "treeView"})
            if (auto* v = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name)); v && v->isVisible()) view = v;
        ASSERT_TRUE(view) << "the dialog shows no list";
        // The list sorts itself again as the folder's entries arrive: the place is taken once the
        // entry shows there.
        QPoint at;
        ASSERT_TRUE(test::waitUntil(
            "the entry to be listed in its place",
            [&] {
                const QModelIndex root = view->rootIndex();
                if (!sortedByName(view)) return false;
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex i = view->model()->index(row, 0, root);
                    if (i.data().toString() != folder) continue;
                    view->scrollTo(i);
                    const QPoint local = view->visualRect(i).center();
                    at = view->viewport()->mapToGlobal(local);
                    return view->indexAt(local) == i;
                }
                return false;
            },
            20000))
            << folder.toStdString();
        ASSERT_TRUE(test::xMove(at));
        ASSERT_TRUE(test::xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    }
    // Waits for the notice `message` after a save; writes a screenshot of the screen.
    void expectNotice(const QString& message, const QString& shot, int limitMs = 180000) {
        EXPECT_TRUE(test::waitUntil([&] { return studio().toastMessage() == message; }, limitMs))
            << "waited for \"" << message.toStdString() << "\"; the notice says: " << studio().toastMessage().toStdString();
        test::runEventsFor(300);  // the notice drawn, the dialog gone from the screen
        EXPECT_FALSE(test::saveScreenScreenshot(shot).isEmpty());
    }

    // Whether a take's own movie of the screen has been started (with its first picture)
    // beside a recording in the home folder.
    static bool screenMovieStarted() {
        QDirIterator it(QDir::homePath(), {"*.screen.mov"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext();
    }
};

// Every menu of the menu bar shows its titles whole beside their keys: each is as wide as its
// widest entry.
TEST_F(ApplicationWindowTest, EveryMenuShowsItsTitlesWhole) {
    writeRecording("Take.mp4");
    start();
    openFromLibrary("Take.mp4");  // the Clip menu's entries as they read with an edit open
    for (const char* title : {"Brimvo Studio", "Edit", "Record", "Clip", "View"}) {
        const QString menu = QString::fromLatin1(title);
        openMenu(menu);
        ASSERT_TRUE(test::waitUntil([&] { return !entries().isEmpty(); }, 5000)) << "the menu " << menu.toStdString();
        QList<QQuickItem*> titles;
        collectItems(
            root(), [](QQuickItem* i) { return i->objectName() == "title" && i->property("text").isValid(); }, titles);
        ASSERT_FALSE(titles.isEmpty()) << menu.toStdString();
        for (QQuickItem* title : titles) {
            ASSERT_TRUE(test::waitUntilSettled(title)) << title->property("text").toString().toStdString();
            EXPECT_FALSE(title->property("truncated").toBool())
                << menu.toStdString() << ": " << title->property("text").toString().toStdString();
        }
        shoot("ApplicationMenus-" + menu);
        closeMenu();
    }
}

// The About box's link to the recordings folder reads well on its background, and on a desktop
// that assigns no application to folders a click on it says so.
TEST_F(ApplicationWindowTest, TheAboutLinkIsReadableAndSaysSoWithoutAFileManager) {
    QTemporaryDir nothing;  // no applications and no associations
    // Put back when the test ends: the window manager of a later test reads its configuration
    // through these, and without it a click no longer gives a window the keyboard.
    struct Saved {
        const char* name;
        std::optional<QByteArray> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, nothing.path().toUtf8());
    }
    const auto restore = qScopeGuard([&] {
        for (const Saved& s : saved) s.value ? qputenv(s.name, *s.value) : qunsetenv(s.name);
    });
    start();
    openMenu("Brimvo Studio");
    click(entry("About Brimvo Studio"));
    QQuickItem* link = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (link = item("aboutLink")) && link->isVisible(); }, 5000))
        << "the About box's link";
    ASSERT_TRUE(test::waitUntilSettled(link));
    test::runEventsFor(150);  // the settled box drawn

    // The most distinct colour of the link's pixels against the box's background beside it.
    const QImage shot = window().grabWindow();
    const QRectF area = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
    const qreal scale = shot.width() / qreal(window().width());
    const QColor background = shot.pixelColor((QPointF(area.left() - 6, area.center().y()) * scale).toPoint());
    double best = 1;
    for (int y = int(area.top() * scale); y < int(area.bottom() * scale); ++y)
        for (int x = int(area.left() * scale); x < int(area.right() * scale); ++x)
            best = std::max(best, contrast(shot.pixelColor(x, y), background));
    EXPECT_GE(best, 4.5) << "the link's colour on " << background.name().toStdString();
    shoot("ApplicationAbout-1-link");

    click(link);
    QQuickItem* failed = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (failed = item("aboutLinkFailed")) && failed->isVisible(); }, 10000))
        << "the About box's notice that no file manager opened the folder";
    shoot("ApplicationAbout-2-no-file-manager");
}

// Ctrl+1 and Ctrl+2 on the library show the studio page in that mode, as the mode tabs do, also
// when the studio is in that mode already; Ctrl+3 there opens the desktop launcher, as the
// Desktop tab does.
TEST_F(ApplicationWindowTest, TheModeKeysOnTheLibraryShowTheStudioPageInThatMode) {
    start();
    struct Case {
        Qt::Key key;
        const char* mode;
    };
    for (const Case& c : {Case{Qt::Key_2, "dual"}, Case{Qt::Key_2, "dual"}, Case{Qt::Key_1, "camera"}}) {
        if (!studio().showingLibrary()) click("tab_library");
        ASSERT_TRUE(test::waitUntil([&] { return studio().showingLibrary() && item("libraryView"); })) << "the library page";
        key(c.key, Qt::ControlModifier);
        ASSERT_TRUE(test::waitUntil([&] { return !studio().showingLibrary() && !item("libraryView"); }, 10000))
            << "the studio page after the keys of " << c.mode;
        EXPECT_EQ(studio().captureModeName(), c.mode);
        shoot(QStringLiteral("ApplicationModeKeys-") + c.mode);
    }

    click("tab_library");
    ASSERT_TRUE(test::waitUntil([&] { return studio().showingLibrary() && item("libraryView"); })) << "the library page";
    key(Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return panelWith("displayTile") && !window().isVisible(); }))
        << "Ctrl+3 on the library did not open the desktop launcher";
    EXPECT_EQ(studio().captureModeName(), "desktop");
    DesktopPanel* bar = panelWith("displayTile");
    shoot("ApplicationModeKeys-desktop", bar);
    click(find(bar->view(), "strip"));
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == bar; }, 10000))
        << "the recorder bar did not take the keyboard";
    key(Qt::Key_Escape, {}, bar);
    ASSERT_TRUE(test::waitUntil([&] { return !panelWith("displayTile") && window().isVisible(); }))
        << "Esc did not close the launcher";
}

// Desktop mode is offered first among the tabs; the tab and Ctrl+3 open the launcher, whose
// display pick records through the HUD into an editor with the desktop recording's privacy blur.
TEST_F(ApplicationWindowTest, TheDesktopTabAndCtrl3OpenTheLauncherWhoseRecordingReachesTheHudAndTheEditor) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    withoutCountdown();
    start();
    QVariant items = item("modeTabs")->property("items");
    if (items.metaType() == QMetaType::fromType<QJSValue>()) items = items.value<QJSValue>().toVariant();
    QStringList tabs;
    for (const QVariant& v : items.toList()) tabs << v.toMap().value("title").toString();
    EXPECT_EQ(tabs, QStringList({"Desktop", "Camera", "Dual", "My Recordings"}));
    shoot("ApplicationDesktop-1-tabs");

    // The tab: the window steps aside for the recorder bar.
    click("tab_desktop");
    ASSERT_TRUE(test::waitUntil([&] { return panelWith("displayTile") && !window().isVisible(); }))
        << "the desktop launcher did not open";
    EXPECT_EQ(studio().captureModeName(), "desktop");
    DesktopPanel* bar = panelWith("displayTile");
    shoot("ApplicationDesktop-2-launcher", bar);

    // Esc on the bar (a click gives it the keyboard) closes it; the window is back in dual mode.
    click(find(bar->view(), "strip"));
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == bar; }, 10000))
        << "the recorder bar did not take the keyboard";
    key(Qt::Key_Escape, {}, bar);
    ASSERT_TRUE(test::waitUntil([&] { return !panelWith("displayTile") && window().isVisible(); }));
    EXPECT_EQ(studio().captureModeName(), "dual");
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &window(); }, 10000));

    // The Record menu's "Desktop" item by its keys.
    key(Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return panelWith("displayTile") && !window().isVisible(); }))
        << "Ctrl+3 did not open the desktop launcher";
    bar = panelWith("displayTile");

    // Picking the display under the pointer offers it on the start card; Start records it. Both
    // are clicked through the X server, where the panels' shapes (no compositor here) decide
    // what takes the click.
    QQuickItem* tile = find(bar->view(), "displayTile");
    ASSERT_TRUE(tile && test::waitUntilSettled(tile));
    ASSERT_TRUE(test::xClick(*tile));
    ASSERT_TRUE(test::xMove({900, 700}));
    ASSERT_TRUE(test::waitUntil([&] { return panelWith("cardStartButton") != nullptr; }, 20000)) << "no start card";
    if (DesktopPanel* overlay = panelWith("pickOverlay")) shoot("ApplicationDesktop-3-pick", overlay);
    DesktopPanel* card = panelWith("cardStartButton");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card, tessary::test::scaled(20000)));
    QQuickItem* start = find(card->view(), "cardStartButton");
    ASSERT_TRUE(test::waitUntilSettled(start));
    shoot("ApplicationDesktop-4-card", card);
    ASSERT_TRUE(test::xClick(*start));
    DesktopPanel* hud = waitForHud();
    ASSERT_TRUE(hud);
    // A take is a desktop recording once the screen's own movie holds a picture; on a busy
    // machine the first ones can come late, and a take stopped before has none.
    ASSERT_TRUE(test::waitUntil(screenMovieStarted, 120000)) << "the take's screen movie did not start";
    test::runEventsFor(1500);
    shoot("ApplicationDesktop-5-hud", hud);
    click(find(hud->view(), "stopButton"));

    // The desktop recording opens in the editor, whose background pane holds the privacy blur.
    // Finishing encodes what the busy machine left queued of the screen's movie first.
    ASSERT_TRUE(test::waitUntil(
        "the recording opened in the editor",
        [&] {
            return studio().recordingState().isIdle() && editor() && editor()->isLoaded() && !editor()->isWorking() &&
                   window().isVisible() && window().isExposed();
        },
        180000));
    // The editor page fades in over the studio's: its panes are clicked once it stands.
    ASSERT_TRUE(test::waitUntil("the editor page at full opacity",
                                [&] { return item("editorView") && item("editorView")->opacity() == 1; }));
    // Only a desktop recording's editor has the background pane: without it there is nothing to
    // wait for.
    ASSERT_TRUE(editor()->isDesktop()) << "the editor does not take the recording for a desktop one";
    ASSERT_TRUE(test::waitUntil("the background pane's button", [&] { return item("rail_background") != nullptr; }));
    click("rail_background");
    // The background pane turns in: its tabs are clicked once it shows and the turn is over. On a
    // busy machine the turn's first frame can come late, so an item at rest alone is not enough.
    ASSERT_TRUE(test::waitUntil([&] {
        QQuickItem* title = item("paneTitle");
        QQuickItem* cube = item("paneCube");
        return title && cube && title->property("title").toString() == "Background" && !cube->property("turning").toBool();
    })) << "the background pane did not open";
    QQuickItem* pages = item("paneTabs");
    ASSERT_TRUE(pages);
    ASSERT_TRUE(test::waitUntilSettled(pages)) << "the inspector pane did not come to rest";
    QTest::mouseClick(&window(), Qt::LeftButton, {},
                      pages->mapToScene({pages->width() * 5 / 6, pages->height() / 2}).toPoint());
    ASSERT_TRUE(test::waitUntil("the privacy section of a desktop recording's editor",
                                [&] { return item("hideSensitive") && item("hideFaces"); }));
    shoot("ApplicationDesktop-6-privacy");
}

// Hidden files of the user in the folders the application cleans at its start, named like its
// temporaries of old (".<name>.<letters or digits>.part") or near its own form: never its to
// remove.
QStringList userLookAlikes() {
    const QString marker = QStringLiteral(".brimvo-studio-temp-");
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    return {QStringLiteral(".x.abc.part"),
            QStringLiteral(".notes.2024.part"),
            QStringLiteral(".a.b.part"),
            QStringLiteral("x.part"),
            QStringLiteral(".settings.json.3w5e11264sgsf.part"),
            QStringLiteral(".Long Edited.2af07e8a.mp4"),
            QStringLiteral(".Clip.mp4.6f1c2a4e-8f3b-4d2a-9c1e-2b7d5e9a0c13.m4a"),
            QStringLiteral(".Clip.mp4.0F8A3C1E-1D2B-4C5D-8E9F-A0B1C2D3E4F5.tmp"),
            QStringLiteral(".x") + marker + hex.left(31) + QStringLiteral(".part"),
            QStringLiteral(".x") + marker + hex.toUpper() + QStringLiteral(".part"),
            QStringLiteral("x") + marker + hex + QStringLiteral(".part"),
            QStringLiteral(".x") + marker + hex + QStringLiteral(".part.bak"),
            QStringLiteral(".x") + marker + hex + QStringLiteral(".my notes")};
}

// Saves killed in the middle of their write, in each folder the application saves into, left
// hidden temporaries that its next start removes; a save still running keeps its own, and the
// user's own hidden files there, however like a temporary they are named, stay.
TEST_F(ApplicationWindowTest, StartingRemovesWhatKilledSavesLeftButNotARunningSavesNorTheUsersFiles) {
    const QString edits = QDir(recordings()).filePath(".edits");
    ASSERT_TRUE(QDir().mkpath(edits));
    ASSERT_TRUE(QDir().mkpath(ThumbnailCache::folder()));
    QStringList left;
    QStringList users;
    for (const QString& folder : {dir.path(), recordings(), edits, ThumbnailCache::folder()}) {
        SCOPED_TRACE(folder.toStdString());
        test::HeldSave save(QDir(folder).filePath("saved.json"));
        ASSERT_TRUE(save.waitUntilWriting()) << "the save did not reach its write";
        save.kill();
        const QStringList temporaries = test::atomicTemporariesIn(folder);
        ASSERT_EQ(temporaries.size(), 1);
        left << QDir(folder).filePath(temporaries.front());
        for (const QString& name : userLookAlikes()) {
            const QString path = QDir(folder).filePath(name);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's") > 0) << name.toStdString();
            users << path;
        }
    }
    test::HeldSave running(QDir(edits).filePath("running.json"));
    ASSERT_TRUE(running.waitUntilWriting()) << "the running save did not reach its write";
    const QStringList runningTemporary = test::atomicTemporariesIn(edits).filter(".running.json.");
    ASSERT_EQ(runningTemporary.size(), 1);

    start();
    for (const QString& path : left) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(edits).filePath(runningTemporary.front()))) << "a running save's is kept";
    for (const QString& path : users) EXPECT_TRUE(QFileInfo::exists(path)) << "the user's " << path.toStdString();
}

// The hidden files in `folder`.
QStringList hiddenIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString& name) { return !name.startsWith(QLatin1Char('.')); });
    return names;
}

// Exports killed in the middle of writing their movie, into the recordings folder and into a
// folder of the user's choosing elsewhere, as a movie and as a GIF, leave their partial movies
// hidden beside their targets; the next start removes them, and nothing else.
TEST_F(ApplicationWindowTest, StartingRemovesThePartialMoviesOfKilledExports) {
    const QString movie = writeRecording("Take.mp4");
    const QString elsewhere = dir.filePath("Chosen folder");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct Case {
        QString target;
        const char* format;
    };
    const Case cases[] = {{QDir(recordings()).filePath("Take Edited.mp4"), "mp4"},
                          {QDir(elsewhere).filePath("Long Edited.mp4"), "mp4"},
                          {QDir(elsewhere).filePath("Take Edited.gif"), "gif"}};
    QStringList partial;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const QString folder = files::parentFolder(c.target);
        const QStringList before = hiddenIn(folder);
        QProcess child;
        child.start(QStringLiteral(TESSARY_EXPORT_CHILD), {movie, c.target, QString::fromLatin1(c.format), "16384"});
        QByteArray said;
        while (!said.contains("writing") && !said.contains("ended") && child.waitForReadyRead(test::scaled(60000)))
            said += child.readAllStandardOutput();
        ASSERT_TRUE(said.contains("writing")) << "the export did not reach its write: " << said.toStdString();
        child.kill();
        ASSERT_TRUE(child.waitForFinished(test::scaled(10000)));
        QStringList added = hiddenIn(folder);
        added.removeIf([&](const QString& name) { return before.contains(name); });
        ASSERT_EQ(added.size(), 1) << added.join(", ").toStdString();
        EXPECT_GT(QFileInfo(QDir(folder).filePath(added.front())).size(), 0) << "held in the middle of its write";
        EXPECT_FALSE(QFileInfo::exists(c.target));
        partial << QDir(folder).filePath(added.front());
    }
    start();
    for (const QString& path : partial) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(hiddenIn(elsewhere).isEmpty()) << hiddenIn(elsewhere).join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(movie));
    EXPECT_TRUE(QDir(files::TemporaryJournal::exports().folder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "the exports' notes go with them";
}

// Import Music… opens the file dialog, in which a person browses into folders or types a path
// (relative to the folder shown, absolute, or "~/"), and the chosen song is imported.
TEST_F(ApplicationWindowTest, ImportMusicOpensTheSongChosenByBrowsingOrByItsPath) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    const QString songs = QDir::home().filePath("Downloads/Songs 2.0");
    ASSERT_TRUE(QDir().mkpath(songs));
    const QString tone = QString::fromStdString(test::writeToneFile(440, 0.3, 2));
    const struct {
        QStringList browse;  // folders, then the song, opened by a double-click
        QString typed;       // else the path typed, with Return
        QString song;
    } cases[] = {
        {{"Downloads", "Songs 2.0", "Browsed.wav"}, {}, "Browsed.wav"},
        {{"Downloads"}, "Songs 2.0/Relative.wav", "Relative.wav"},
        {{}, songs + "/Absolute.wav", "Absolute.wav"},
        {{}, "~/Downloads/Songs 2.0/Tilde.wav", "Tilde.wav"},
    };
    for (const auto& c : cases) ASSERT_TRUE(QFile::copy(tone, QDir(songs).filePath(c.song)));
    start();
    openFromLibrary("Take.mp4");
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song.toStdString());
        ++shot;
        if (shot == 1) {
            ASSERT_NO_FATAL_FAILURE(pressImportMusic());
        } else {
            click("musicImport");
        }
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil(
            "the file dialog to open and take the keyboard",
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isActiveWindow() && nameField(dialog) && nameField(dialog)->hasFocus();
            },
            20000));
        EXPECT_FALSE(item("musicImportProblem")->isVisible());
        QString folder = QDir::homePath();
        for (const QString& step : c.browse) {
            ASSERT_NO_FATAL_FAILURE(doubleClickFolder(dialog, step));
            if (step == c.song) break;  // the song itself: the dialog takes it
            folder += "/" + step;
            ASSERT_TRUE(test::waitUntil(
                "the dialog to show the folder",
                [&] { return QFileInfo(dialog->directory().absolutePath()) == QFileInfo(folder); }, 20000));
        }
        EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("ApplicationImportMusic-%1-dialog").arg(shot)).isEmpty());
        if (!c.typed.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed));
        }
        QObject* music = object("musicSectionModel");
        ASSERT_TRUE(music);
        auto* library = music->property("library").value<QObject*>();
        ASSERT_TRUE(library);
        const QString imported = QDir(library->property("folder").toString()).filePath(c.song);
        EXPECT_TRUE(test::waitUntil(
            "the song to be imported", [&] { return QFileInfo::exists(imported); }, 20000))
            << imported.toStdString();
        EXPECT_FALSE(QApplication::activeModalWidget()) << "the dialog stayed open";
        shoot(QStringLiteral("ApplicationImportMusic-%1-imported").arg(shot));
    }
}

// Where Qt Quick's own file dialog could not be built (its folder module missing), Import
// Music… still opens the file dialog, which needs no QML module.
TEST_F(ApplicationWindowTest, ImportMusicWithoutTheDialogsFolderModuleStillOpensTheDialog) {
    writeRecording("Take.mp4");
    start();
    // The engine's module folders as they would be without Qt.labs.folderlistmodel.
    QQmlEngine* engine = qmlEngine(&window());
    ASSERT_TRUE(engine);
    const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    const QString mirror = dir.filePath("qml");
    ASSERT_TRUE(test::mirrorQmlModules(system, mirror, "Qt/labs/folderlistmodel"));
    QStringList paths;
    for (const QString& p : engine->importPathList()) paths << (QDir(p) == QDir(system) ? mirror : p);
    engine->setImportPathList(paths);

    openFromLibrary("Take.mp4");
    ASSERT_NO_FATAL_FAILURE(pressImportMusic());
    ASSERT_TRUE(test::waitUntil(
        "the file dialog to open", [&] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, 20000));
    EXPECT_FALSE(item("musicImportProblem") && item("musicImportProblem")->isVisible());
    EXPECT_FALSE(test::saveScreenScreenshot("ApplicationImportMusic-withoutFolderModule").isEmpty());
    QApplication::activeModalWidget()->close();
}

// The Edit menu names the step it takes back or does again; Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y
// act on the edit, but a focused text field keeps Ctrl+Z for its own typing.
TEST_F(ApplicationWindowTest, TheEditMenuUndoesAndRedoesByNameAndLeavesTextFieldsTheirOwnUndo) {
    writeRecording("Take.mp4");
    start();
    openFromLibrary("Take.mp4");
    openMenu("Edit");
    EXPECT_EQ(entries(), QStringList({"Undo [Ctrl+Z] (off)", "Redo [Ctrl+Shift+Z] (off)"}));
    shoot("ApplicationUndo-1-nothing");
    closeMenu();

    const double at = seekByRuler(0.5);
    ASSERT_GT(at, 0.5);
    key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(editor()->segments().size(), 2u) << "Ctrl+B did not split";
    openMenu("Edit");
    EXPECT_EQ(entries(), QStringList({"Undo Split [Ctrl+Z]", "Redo [Ctrl+Shift+Z] (off)"}));
    shoot("ApplicationUndo-2-split");
    click(entry("Undo Split"));
    EXPECT_EQ(editor()->segments().size(), 1u);
    openMenu("Edit");
    EXPECT_EQ(entries(), QStringList({"Undo [Ctrl+Z] (off)", "Redo Split [Ctrl+Shift+Z]"}));
    shoot("ApplicationUndo-3-undone");
    closeMenu();

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::size_t segments;
    } keys[] = {{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 2},
                {Qt::Key_Z, Qt::ControlModifier, 1},
                {Qt::Key_Y, Qt::ControlModifier, 2}};
    for (const auto& k : keys) {
        key(k.key, k.modifiers);
        EXPECT_EQ(editor()->segments().size(), k.segments)
            << QKeySequence(QKeyCombination(k.modifiers, k.key)).toString().toStdString();
    }

    // The split pane's label field: Ctrl+Z there takes back the typing, not a step of the edit
    // (which would leave one to redo).
    click("rail_split");
    ASSERT_TRUE(test::waitUntil([&] { return item("dividerStyle_label") && item("dividerStyle_label")->isVisible(); }));
    click("dividerStyle_label");
    ASSERT_TRUE(test::waitUntil([&] { return item("dividerLabelText") && item("dividerLabelText")->isVisible(); }));
    QQuickItem* field = item("dividerLabelText");
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    ASSERT_FALSE(editorHost()->undoStack()->canRedo());
    QTest::keyClick(&window(), Qt::Key_A);
    QTest::keyClick(&window(), 'B', Qt::ShiftModifier);
    EXPECT_EQ(field->property("text").toString(), "aB");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(field->property("text").toString(), "aB") << "the field did not take back its typing";
    EXPECT_FALSE(editorHost()->undoStack()->canRedo()) << "Ctrl+Z in a text field took back a step of the edit";
    EXPECT_EQ(editor()->segments().size(), 2u);
    shoot("ApplicationUndo-4-textField");
}

// Every Clip menu item shows its keys, is dimmed while no edit is open, and does what it says
// once one is; Space plays and pauses on the editor page.
TEST_F(ApplicationWindowTest, EveryClipMenuItemShowsItsKeysAndActsAndSpacePlaysInTheEditor) {
    writeRecording("Take.mp4");
    start();
    const QStringList items = {
        "Play / Pause [Space]",     "Split at Playhead [Ctrl+B]", "Delete Zoom, or Delete / Restore Clip [Backspace]",
        "Previous Cut [Ctrl+Left]", "Next Cut [Ctrl+Right]",      "Export Video\u2026 [Ctrl+E]"};
    openMenu("Clip");
    QStringList off;
    for (const QString& i : items) off << i + " (off)";
    EXPECT_EQ(entries(), off);
    ASSERT_TRUE(entry("Split at Playhead"));
    EXPECT_LT(entry("Split at Playhead")->opacity(), 0.5) << "a disabled item looks enabled";
    shoot("ApplicationClip-1-library");
    closeMenu();

    openFromLibrary("Take.mp4");
    openMenu("Clip");
    EXPECT_EQ(entries(), items);
    ASSERT_TRUE(entry("Split at Playhead"));
    EXPECT_EQ(entry("Split at Playhead")->opacity(), 1.0);
    shoot("ApplicationClip-2-editor");

    // Play / Pause from the menu, then Space on the page.
    click(entry("Play / Pause"));
    ASSERT_TRUE(test::waitUntil([&] { return editor()->isPlaying(); }, 10000)) << "Play / Pause did not play";
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return !editor()->isPlaying(); }, 10000)) << "Space did not pause";
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return editor()->isPlaying(); }, 10000)) << "Space did not play";
    key(Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return !editor()->isPlaying(); }, 10000));

    // Split at Playhead from the menu, at the playhead the ruler click left.
    const double cut = seekByRuler(0.5);
    openMenu("Clip");
    click(entry("Split at Playhead"));
    ASSERT_EQ(editor()->segments().size(), 2u);
    EXPECT_NEAR(editor()->segments()[0].end, cut, 0.05);

    // Previous and next cut by their keys.
    seekByRuler(0.85);
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(editor()->clock()->sourceTime(), editor()->segments()[0].end, 0.05) << "Ctrl+Left";
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(editor()->clock()->sourceTime(), 0, 0.05) << "Ctrl+Left to the start";
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(editor()->clock()->sourceTime(), editor()->segments()[0].end, 0.05) << "Ctrl+Right";

    // A selected clip: Backspace removes it, the menu item restores it.
    click("clip0");
    key(Qt::Key_Backspace);
    EXPECT_TRUE(editor()->segments()[0].removed) << "Backspace did not remove the selected clip";
    click("clip0");
    openMenu("Clip");
    click(entry("Delete Zoom, or Delete / Restore Clip"));
    EXPECT_FALSE(editor()->segments()[0].removed) << "the menu item did not restore the clip";

    // Export Video… by its keys opens the export sheet.
    key(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return studio().showingExport(); }, 5000));
    shoot("ApplicationClip-3-export");
}

// While a recording has put the window away, a click on the HUD strip gives it the keyboard:
// Ctrl+R there stops and edits the take, and Ctrl+Q stops the next one, finishes its movie and
// then ends the application.
TEST_F(ApplicationWindowTest, WhileRecordingTheHudTakesCtrlRAndCtrlQWhichFinishesTheMovieBeforeQuitting) {
    withoutCountdown();
    start();
    click("tab_dual");
    key(Qt::Key_R, Qt::ControlModifier);
    DesktopPanel* hud = waitForHud();
    takeKeyboard(hud);
    test::runEventsFor(1000);
    shoot("ApplicationHud-1-recording", hud);
    key(Qt::Key_R, Qt::ControlModifier, hud);
    ASSERT_TRUE(test::waitUntil([&] { return studio().recordingState().isIdle() && editor() && window().isVisible(); }))
        << "Ctrl+R on the HUD did not stop the recording";
    shoot("ApplicationHud-2-stopped");
    ASSERT_EQ(moviesIn(recordings()).size(), 1);

    // A second take, ended by Ctrl+Q on the HUD: the application waits for the movie, then quits.
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &window(); }, 10000));
    key(Qt::Key_R, Qt::ControlModifier);
    hud = waitForHud();
    takeKeyboard(hud);
    test::runEventsFor(1500);
    QTest::keyClick(hud, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(app->quitController().quitting()) << "Ctrl+Q on the HUD did not ask to quit";
    EXPECT_EQ(execUntilQuit(90000), 0) << "the application did not quit";
    EXPECT_TRUE(studio().recordingState().isIdle());
    const QStringList movies = moviesIn(recordings());
    ASSERT_EQ(movies.size(), 2);
    for (const QString& movie : movies) {
        const auto report = probe::ffprobe(movie, {"-show_format"});
        ASSERT_TRUE(report) << movie.toStdString();
        EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
        EXPECT_GT(std::stod((*report)["format"]["duration"].get<std::string>()), 0.5) << movie.toStdString();
    }
}

// A caption word of ten megabytes in the open edit (put there through the editor, as no stored
// edit may hold one) is drawn by the editor's preview and the library's pictures of the edit;
// quitting stops whatever is being drawn, and the application is gone within four seconds.
TEST_F(ApplicationWindowTest, QuittingWhileAHugeCaptionWordIsDrawnTakesAtMostFourSeconds) {
    const QString movie = writeRecording("Take.mp4");
    EditDocument edit(4);
    Captions captions;
    for (const char* text : {"one", "two", "three"})
        captions.words.push_back(
            {Uuid::create(), text, 0.3 * double(captions.words.size()), 0.3 * double(captions.words.size()) + 0.25});
    edit.captions = captions;
    ASSERT_TRUE(EditStore::save(edit, movie).ok());
    start();
    openFromLibrary("Take.mp4");
    editor()->seekTo(0.4);
    editor()->setWord(captions.words[1].id, QString(10'000'000, QLatin1Char('w')));
    ASSERT_TRUE(test::waitUntil([&] { return editor()->document().captions->words[1].text.size() == 10'000'000; }, 10000));
    runEventsFor(500);  // the preview and the library are drawing it
    shoot("ApplicationHugeCaption-editor");
    QElapsedTimer quitting;
    quitting.start();
    // Asked from within the application's event loop, as the Quit command asks.
    QTimer::singleShot(0, &app->quitController(), &QuitController::requestQuit);
    EXPECT_EQ(execUntilQuit(4000), 0) << "the application did not quit";
    app.reset();
    EXPECT_LE(quitting.elapsed(), test::scaled(4000)) << "quitting waited for the drawing";
}

// A name typed into the save dialog (as a person types it, through the X server) is where the
// export goes: a short name without its extension and a long one with it.
TEST_F(ApplicationWindowTest, ANameTypedIntoTheSaveDialogIsWhereTheExportGoes) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    start();
    openFromLibrary("Take.mp4");
    const QString longName = QString(236, QLatin1Char('l')) + QStringLiteral(" Clip.mp4");
    const struct {
        QString typed, written;
    } cases[] = {{QStringLiteral("Typed Clip"), QStringLiteral("Typed Clip.mp4")}, {longName, longName}};
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        QFileDialog* dialog = askToExportToFile();
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed, Confirm::saveButton));
        expectNotice("Exported " + c.written, QStringLiteral("ApplicationSaveTyped-%1-exported").arg(++shot));
        const QString path = QDir(recordings()).filePath(c.written);
        const auto report = probe::ffprobe(path);
        ASSERT_TRUE(report) << path.toStdString();
        EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
    }
}

// A typed name that cannot be written is told at once, in words, and nothing is exported:
// a name too long, a folder that takes no files, a folder that does not exist, and a name that
// with the format's extension is a folder's.
TEST_F(ApplicationWindowTest, ATypedNameThatCannotBeWrittenIsTold) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    ASSERT_TRUE(QDir(recordings()).mkdir("Folder.mp4"));
    ASSERT_TRUE(QFile::link("/sys", QDir(recordings()).filePath("System")));
    start();
    openFromLibrary("Take.mp4");
    const struct {
        QString typed, message;
    } cases[] = {
        {QString(300, QLatin1Char('n')) + QStringLiteral(".mp4"), QStringLiteral("Export failed: The name is too long.")},
        // sysfs takes no new files, whoever asks.
        {QStringLiteral("System/Clip.mp4"),
         QStringLiteral("Export failed: You don't have permission to save files in that folder.")},
        {QDir(recordings()).filePath("System/Clip"),
         QStringLiteral("Export failed: You don't have permission to save files in that folder.")},
        {QStringLiteral("No such folder/Clip.mp4"), QStringLiteral("Export failed: The folder does not exist.")},
        {QStringLiteral("Folder"), QStringLiteral("Export failed: A folder has that name.")},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QFileDialog* dialog = askToExportToFile();
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed));
        expectNotice(c.message, QStringLiteral("ApplicationSaveRefused-%1").arg(++shot), 30000);
        EXPECT_FALSE(editor()->exportProgress().has_value()) << "an export started";
    }
    QStringList movies = moviesIn(recordings());
    EXPECT_EQ(movies, QStringList{QDir(recordings()).filePath("Take.mp4")});
}

// Every way a person names the place in the save dialog puts the export there: browsing into a
// folder by a double-click or by its typed name, then a name; a relative path; an absolute path
// outside the dialog's folder; a "~/" path. Saved by Return or by the Save button.
TEST_F(ApplicationWindowTest, EveryWayOfNamingThePlaceInTheSaveDialogExportsThere) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    ASSERT_TRUE(QDir(recordings()).mkpath("Clips/Inner"));
    ASSERT_TRUE(QDir(recordings()).mkpath("Folder.mp4"));
    const QString videos = QFileInfo(recordings()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QDir::home().filePath("Elsewhere")));
    start();
    openFromLibrary("Take.mp4");
    const struct {
        QStringList browse;  // folders opened first, by a double-click ("+name": by typing it and Return)
        QString typed;
        Confirm confirm;
        QString written;
    } cases[] = {
        {{"Clips"}, "In Clips", Confirm::returnKey, recordings() + "/Clips/In Clips.mp4"},
        {{"Clips", "Inner"}, "Deeper", Confirm::saveButton, recordings() + "/Clips/Inner/Deeper.mp4"},
        {{"+Clips"}, "Typed folder", Confirm::returnKey, recordings() + "/Clips/Typed folder.mp4"},
        {{"+Folder.mp4"}, "In a dotted folder", Confirm::saveButton, recordings() + "/Folder.mp4/In a dotted folder.mp4"},
        {{}, "Clips/Inner/Relative", Confirm::returnKey, recordings() + "/Clips/Inner/Relative.mp4"},
        {{}, videos + "/abs test", Confirm::returnKey, videos + "/abs test.mp4"},
        {{}, "~/Elsewhere/tilde test", Confirm::saveButton, QDir::homePath() + "/Elsewhere/tilde test.mp4"},
    };
    int shot = 0;
    QString lastFolder = recordings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        ++shot;
        QFileDialog* dialog = askToExportToFile();
        ASSERT_TRUE(dialog);
        // The dialog opens where the last export went; the recordings' folder is typed to go back.
        EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(lastFolder));
        if (QFileInfo(dialog->directory().absolutePath()) != QFileInfo(recordings())) {
            ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, recordings()));
            ASSERT_TRUE(test::waitUntil(
                "the dialog to show the recordings",
                [&] { return QFileInfo(dialog->directory().absolutePath()) == QFileInfo(recordings()); }, 20000));
        }
        lastFolder = QFileInfo(c.written).absolutePath();
        QString folder = recordings();
        for (const QString& step : c.browse) {
            if (step.startsWith('+')) {
                ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, step.mid(1)));
            } else {
                ASSERT_NO_FATAL_FAILURE(doubleClickFolder(dialog, step));
            }
            folder += "/" + step.mid(step.startsWith('+') ? 1 : 0);
            ASSERT_TRUE(test::waitUntil(
                "the dialog to show the folder",
                [&] { return QFileInfo(dialog->directory().absolutePath()) == QFileInfo(folder); }, 20000))
                << dialog->directory().absolutePath().toStdString();
        }
        EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("ApplicationSavePlace-%1-dialog").arg(shot)).isEmpty());
        ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed, c.confirm));
        expectNotice("Exported " + QFileInfo(c.written).fileName(),
                     QStringLiteral("ApplicationSavePlace-%1-exported").arg(shot));
        const auto report = probe::ffprobe(c.written);
        ASSERT_TRUE(report) << c.written.toStdString();
        EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
    }
}

// The format chosen decides the kind of file and its extension: a name with dots keeps them and
// gets the format's extension, unless it already ends in it (any case); another format's
// extension stays part of the name. What is written is what the extension says.
TEST_F(ApplicationWindowTest, TheChosenFormatDecidesTheFileAndItsExtension) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    start();
    openFromLibrary("Take.mp4");
    const struct {
        QString format, typed, written, codec, container;
    } cases[] = {
        {"MP4", "Bericht 16.12.2026", "Bericht 16.12.2026.mp4", "h264", "mp4"},
        {"ProRes", "Bericht 16.12.2026", "Bericht 16.12.2026.mov", "prores", "mov"},
        {"GIF", "Bericht 16.12.2026", "Bericht 16.12.2026.gif", "gif", "gif"},
        {"GIF", "clip.mp4", "clip.mp4.gif", "gif", "gif"},
        {"MP4", "Upper.MP4", "Upper.MP4", "h264", "mp4"},
        {"ProRes", "v1.2.Mov", "v1.2.Mov", "prores", "mov"},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.format + " " + c.typed).toStdString());
        QFileDialog* dialog = askToExportToFile(c.format);
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed));
        expectNotice("Exported " + c.written, QStringLiteral("ApplicationSaveFormat-%1").arg(++shot));
        const QString path = QDir(recordings()).filePath(c.written);
        const auto report = probe::ffprobe(path, {"-show_format"});
        ASSERT_TRUE(report) << path.toStdString();
        const auto video = probe::streamsOf(*report, "video");
        ASSERT_EQ(video.size(), 1u);
        EXPECT_EQ(video.front()["codec_name"].get<std::string>(), c.codec.toStdString());
        EXPECT_NE((*report)["format"]["format_name"].get<std::string>().find(c.container.toStdString()), std::string::npos)
            << (*report)["format"]["format_name"].get<std::string>();
    }
    // Only the files named: none without its extension, none under another.
    QStringList names = QDir(recordings()).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Bericht 16.12.2026.gif", "Bericht 16.12.2026.mov", "Bericht 16.12.2026.mp4", "Take.mp4",
                                  "Upper.MP4", "clip.mp4.gif", "v1.2.Mov"}));
}

// A file already at the final path (the typed name with the format's extension) is replaced only
// after the person says Yes. No goes back to the dialog, leaves the old file byte for byte and
// exports nothing; Return and Esc answer No.
TEST_F(ApplicationWindowTest, ReplacingAFileAsksFirstAndNoKeepsTheOldOne) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    writeRecording("Take.mp4");
    const QString old = QDir(recordings()).filePath("Existing.gif");
    QByteArray before;
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        before = QByteArray("GIF89a the older export, kept unless replaced");
        f.write(before);
    }
    start();
    openFromLibrary("Take.mp4");
    const auto oldBytes = [&] {
        QFile f(old);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto question = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    const struct {
        QString typed, answer;  // the keys, or "Yes"/"No" clicked
        bool replaced;
    } cases[] = {
        {"Existing", "No", false},
        {"Existing.gif", "Return", false},
        {"Existing", "Escape", false},
        {"Existing", "Yes", true},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE((c.typed + " " + c.answer).toStdString());
        ++shot;
        QFileDialog* dialog = askToExportToFile("GIF");
        ASSERT_TRUE(dialog);
        ASSERT_NO_FATAL_FAILURE(typeIntoFileDialog(dialog, c.typed));
        ASSERT_TRUE(test::waitUntil(
            "the replace question", [&] { return question() && question()->isActiveWindow(); }, 20000));
        QMessageBox* box = question();
        EXPECT_TRUE(box->text().contains("\u201cExisting.gif\u201d already exists")) << box->text().toStdString();
        EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("ApplicationSaveReplace-%1-question").arg(shot)).isEmpty());
        if (c.answer == "Yes" || c.answer == "No") {
            QAbstractButton* button = box->button(c.answer == "Yes" ? QMessageBox::Yes : QMessageBox::No);
            ASSERT_TRUE(button);
            ASSERT_TRUE(test::xClick(button->mapToGlobal(button->rect().center())));
        } else {
            ASSERT_TRUE(test::xKey(c.answer));
        }
        if (c.replaced) {
            expectNotice("Exported Existing.gif", QStringLiteral("ApplicationSaveReplace-%1-replaced").arg(shot));
            const auto report = probe::ffprobe(old);
            ASSERT_TRUE(report);
            EXPECT_EQ(probe::streamsOf(*report, "video").front()["codec_name"].get<std::string>(), "gif");
            continue;
        }
        // Back in the dialog, in the same folder with the name as typed; the old file as it was,
        // and no export.
        ASSERT_TRUE(test::waitUntil(
            "the dialog to take the keyboard again",
            [&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isActiveWindow();
            },
            20000));
        EXPECT_EQ(nameField(dialog)->text(), c.typed);
        EXPECT_EQ(QFileInfo(dialog->directory().absolutePath()), QFileInfo(recordings()));
        EXPECT_FALSE(test::saveScreenScreenshot(QStringLiteral("ApplicationSaveReplace-%1-back").arg(shot)).isEmpty());
        EXPECT_FALSE(editor()->exportProgress().has_value()) << "an export started";
        ASSERT_TRUE(test::xKey("Escape"));
        ASSERT_TRUE(test::waitUntil(
            "the dialog to close", [&] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_FALSE(editor()->exportProgress().has_value()) << "an export started";
        EXPECT_EQ(oldBytes(), before);
        EXPECT_TRUE(studio().toastMessage().isEmpty()) << studio().toastMessage().toStdString();
    }
}

// Camera mode on a machine without a camera: Ctrl+R says so at once, with no countdown and
// no recording.
TEST_F(ApplicationWindowTest, RecordingTheCameraWithoutOneSaysSoBeforeAnyCountdown) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    start();
    if (!studio().cameras().empty()) GTEST_SKIP() << "this machine has a camera";
    ASSERT_TRUE(test::waitUntilSettled(item("tab_camera")));
    ASSERT_TRUE(test::xClick(*item("tab_camera")));
    ASSERT_TRUE(test::waitUntil("the camera mode", [&] { return studio().captureModeName() == "camera"; }));
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::focusWindow() == &window(); }, 10000));
    QSignalSpy states(&studio(), &StudioModel::recordingStateChanged);
    ASSERT_TRUE(test::xKey("ctrl+r"));
    const QString expected = studio().cameraAccess() == AccessState::granted
                                 ? QStringLiteral("No Camera Connected. Connect a camera.")
                                 : QStringLiteral(
                                       "Allow Camera Access. Turn on Brimvo Studio in Settings \u203A Privacy \u203A Camera.");
    ASSERT_TRUE(test::waitUntil([&] { return studio().toastMessage() == expected; }, 20000))
        << "the notice says: " << studio().toastMessage().toStdString();
    EXPECT_EQ(states.count(), 0) << "the recording state moved";
    EXPECT_TRUE(studio().recordingState().isIdle());
    ASSERT_TRUE(test::waitUntil([&] { return item("toast") && item("toast")->isVisible(); }, 10000));
    shoot("ApplicationCameraMissing");
    EXPECT_TRUE(moviesIn(recordings()).isEmpty());
}

// While a dual recording has put the window away, Ctrl+R and Ctrl+Q typed through the X
// server reach the application with no click anywhere: Ctrl+R stops and edits the take, after
// which the main window has the keyboard again (Ctrl+R typed there starts the next take), and
// Ctrl+Q ends that take and then the application.
// In a process of its own: the X server's focus is what it checks, which nothing an earlier
// test of the process left behind may decide.
class ApplicationKeysTest : public ApplicationWindowTest {};

TEST_F(ApplicationKeysTest, WhileRecordingCtrlRAndCtrlQReachTheApplicationWithoutAClick) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    withoutCountdown();
    start();
    // The person picks the mode with a click through the X server, which also gives the window
    // the keyboard as any window manager does (an earlier test's windows may have left the
    // server's focus on the root window).
    ASSERT_TRUE(test::xClick(*item("tab_dual")));
    ASSERT_TRUE(test::waitUntil("the dual mode", [&] { return studio().captureModeName() == "dual"; }));
    const auto xFocusIn = [](const QWindow& w) {
        return test::xFocusWindow() == w.winId() && QGuiApplication::focusWindow() == &w;
    };
    ASSERT_TRUE(test::waitUntil(
        "the main window to have the keyboard", [&] { return xFocusIn(window()); }, 10000))
        << "X focus " << test::xFocusWindow() << ", main window " << window().winId() << ", Qt focus "
        << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->winId() : 0);
    ASSERT_TRUE(test::xKey("ctrl+r"));
    DesktopPanel* hud = waitForHud();
    ASSERT_TRUE(hud);
    ASSERT_TRUE(test::waitUntil(
        "the HUD strip to have the keyboard without a click", [&] { return xFocusIn(*hud); }, 20000));
    EXPECT_FALSE(test::saveScreenScreenshot("ApplicationHudKeys-1-recording").isEmpty());
    ASSERT_TRUE(test::xKey("ctrl+r"));
    ASSERT_TRUE(test::waitUntil("Ctrl+R while recording to stop the take and show it in the editor",
                                [&] { return studio().recordingState().isIdle() && editor() && window().isVisible(); }));
    ASSERT_EQ(moviesIn(recordings()).size(), 1);

    // After the take the keyboard is the main window's again: what is typed reaches it.
    ASSERT_TRUE(test::waitUntil(
        "the main window to have the keyboard after the take", [&] { return xFocusIn(window()); }, 20000));
    EXPECT_FALSE(test::saveScreenScreenshot("ApplicationHudKeys-2-stopped").isEmpty());
    ASSERT_TRUE(test::xKey("ctrl+r"));
    hud = waitForHud();
    ASSERT_TRUE(hud) << "Ctrl+R typed after the take did not reach the main window";
    ASSERT_TRUE(test::waitUntil(
        "the HUD strip to have the keyboard without a click", [&] { return xFocusIn(*hud); }, 20000));
    // The keys reach the application in its own event loop, which its quit ends.
    ASSERT_TRUE(test::xKey("ctrl+q"));
    EXPECT_EQ(execUntilQuit(90000), 0) << "Ctrl+Q while recording did not quit the application";
    EXPECT_TRUE(app->quitController().quitting());
    EXPECT_TRUE(studio().recordingState().isIdle());
    EXPECT_EQ(moviesIn(recordings()).size(), 2);
}

// Esc closes a menu opened from its title while the pointer rests there; the next click on a
// title, through the X server, opens its menu at once: that title's own and another's.
TEST_F(ApplicationWindowTest, AClickOnAMenuTitleAfterEscOpensTheMenu) {
    if (!test::xdotoolInstalled()) GTEST_SKIP() << "needs xdotool (scripts/setup-deps.sh)";
    start();
    const auto title = [&](const QString& text) -> QQuickItem* {
        QList<QQuickItem*> titles;
        collectItems(
            item("menuBar"),
            [&](QQuickItem* i) {
                return i->metaObject()->indexOfProperty("menu") >= 0 && i->property("text").toString() == text;
            },
            titles);
        return titles.size() == 1 ? titles.front() : nullptr;
    };
    const auto menuOf = [](QQuickItem* t) { return t->property("menu").value<QObject*>(); };
    QQuickItem* record = title("Record");
    QQuickItem* edit = title("Edit");
    ASSERT_TRUE(record && edit && menuOf(record) && menuOf(edit));
    ASSERT_TRUE(test::waitUntilSettled(record));
    for (QQuickItem* next : {record, edit}) {
        ASSERT_TRUE(test::xClick(*record));
        ASSERT_TRUE(test::waitUntil("the Record menu to open", [&] { return menuOf(record)->property("opened").toBool(); }));
        ASSERT_TRUE(test::xKey("Escape"));
        ASSERT_TRUE(
            test::waitUntil("Esc to close the Record menu", [&] { return !menuOf(record)->property("visible").toBool(); }));
        ASSERT_TRUE(test::xClick(*next));
        ASSERT_TRUE(test::waitUntil(
            "the first click after Esc to open its menu", [&] { return menuOf(next)->property("opened").toBool(); }, 10000))
            << next->property("text").toString().toStdString();
        EXPECT_FALSE(test::saveScreenScreenshot("ApplicationMenuAfterEsc-" + next->property("text").toString()).isEmpty());
        ASSERT_TRUE(test::xKey("Escape"));
        ASSERT_TRUE(test::waitUntil("Esc to close the menu", [&] { return !menuOf(next)->property("visible").toBool(); }));
    }
}

// The studio's control bar keeps its controls, their level meter and the time whole inside the
// stage beside the inspector, at half of a 1920-wide screen and at the window's least width, in
// both modes that show it.
TEST_F(ApplicationWindowTest, TheControlBarFitsTheStageAtEveryWindowWidth) {
    start();
    const int least = window().minimumWidth();
    ASSERT_GT(least, 0);
    for (const char* mode : {"dual", "camera"}) {
        click(QStringLiteral("tab_") + QString::fromLatin1(mode));
        ASSERT_TRUE(test::waitUntil(("the studio page in " + std::string(mode)).c_str(), [&] {
            return studio().captureModeName() == QLatin1String(mode) && !studio().showingLibrary() && item("controlBar");
        }));
        for (const int width : {960, least}) {
            SCOPED_TRACE(std::string(mode) + " at " + std::to_string(width));
            window().resize(width, window().height());
            ASSERT_TRUE(test::waitUntil(
                "the window's new width", [&] { return window().width() == width; }, 10000));
            QQuickItem* column = item("stageColumn");
            ASSERT_TRUE(column && column->parentItem());
            QQuickItem* stage = column->parentItem();
            ASSERT_TRUE(test::waitUntilSettled(item("controlBar")));
            const QRectF room(0, 0, stage->width(), stage->height());
            for (const char* name : {"controlBar", "microphoneButton", "cameraPreviewButton", "recordButton", "elapsedText"}) {
                QQuickItem* part = item(QString::fromLatin1(name));
                ASSERT_TRUE(part) << name;
                const QRectF r = part->mapRectToItem(stage, part->boundingRect());
                EXPECT_TRUE(room.contains(r)) << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                              << r.height() << " outside the stage's " << room.width() << " wide";
            }
            // Nothing of the bar overlaps: the left controls end before the record button, which
            // ends before the time.
            QQuickItem* bar = item("controlBar");
            const auto inBar = [&](const char* name) {
                QQuickItem* part = item(QString::fromLatin1(name));
                return part->mapRectToItem(bar, part->boundingRect());
            };
            EXPECT_LE(inBar("cameraPreviewButton").right(), inBar("recordButton").left());
            EXPECT_LE(inBar("recordButton").right(), inBar("elapsedText").left());
            shoot(QStringLiteral("ControlBar-%1-%2").arg(QString::fromLatin1(mode)).arg(width));
        }
        window().resize(1380, window().height());
    }
}

// Every notice the application raises shows its icon: each symbol named where a notice is raised
// is one the notice can draw.
TEST_F(ApplicationWindowTest, EveryNoticeShowsItsIcon) {
    QStringList symbols;
    const QRegularExpression raised(QString::fromLatin1(R"re(raiseToast\(\s*QStringLiteral\("([^"]+)"\))re"));
    const QRegularExpression named(QString::fromLatin1(R"re(\bk\w*Symbol\s*=\s*QStringLiteral\("([^"]+)"\))re"));
    for (QDirIterator it(QStringLiteral(TESSARY_SOURCE_DIR "/src"), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression& re : {raised, named})
            for (auto m = re.globalMatch(text); m.hasNext();) symbols << m.next().captured(1);
    }
    symbols.removeDuplicates();
    ASSERT_GE(symbols.size(), 8) << "the notices' symbols were not found in the sources";
    start();
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        studio().raiseToast(symbol, QStringLiteral("A notice with ") + symbol);
        QQuickItem* icon = nullptr;
        ASSERT_TRUE(test::waitUntil("the notice's icon", [&] {
            icon = item("toastSymbol");
            return icon && icon->property("symbol").toString() == symbol;
        }));
        EXPECT_TRUE(icon->property("known").toBool()) << "no icon for " << symbol.toStdString();
    }
    ASSERT_TRUE(test::waitUntilSettled(item("toast")));
    shoot("Notice-icon");
}

}  // namespace
}  // namespace tessary
