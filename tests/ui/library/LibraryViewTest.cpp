// The library page as a person uses it, on the test display: a recordings folder of generated
// movies, skimming a card, picking two and moving them to the (private) Trash, and a Trash that
// refuses.
#include "LibraryPageFixture.h"
#include "studio/DesktopTakeFixture.h"
#include "support/DamagedMovie.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"
#include "support/TimeScale.h"
#include "ui/QuickPage.h"

#include "ui/library/LibraryPicture.h"
#include "ui/library/LibraryRules.h"

#include "platform/files/Files.h"

#include <QClipboard>
#include <QMimeData>

#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <string_view>

// Statically linked QML modules are found only if their plugin class is referenced somewhere.
// Without these two lines the linker may drop them, and the import in the page below would fail.
Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary::test {
namespace {

// The name libraryHost is not defined in QML; show() provides it as a context property.
constexpr auto kLibraryPage = R"(
import QtQuick
import Tessary.Ui.Library
LibraryView { host: libraryHost }
)";

// Runs the real QML page in a window over the fixture's library and drives it with mouse and key
// events. Items are found by their object names, and cards carry "card:" followed by the file
// name. The view makes its own LibraryPage, so the fixture's page member stays null here and tests
// read the page from the view.
class LibraryView : public LibraryPageFixture {
protected:
    void SetUp() override {
        LibraryPageFixture::SetUp();
        // Skipping in SetUp leaves out the test's body, but TearDown still runs, so it has to cope
        // with a window and a host that were never made.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the test display";
    }
    void TearDown() override {
        // The window goes first: its QML holds a plain pointer to the host, which the base class
        // destroys next.
        quick.reset();
        LibraryPageFixture::TearDown();
    }

    // Movies of numbered frames, the first of the list the newest.
    void writeMovies(const QStringList& names) {
        // Written from the back, so the first name gets the latest file time and becomes the large
        // card.
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            const bool vertical = names[i].contains(QStringLiteral("Vertical"));
            // A name with "Vertical" in it gets a frame of 180 by 320, the others 320 by 180,
            // which is what the detected kind is later checked against. Each movie lasts 2
            // seconds.
            writeNumberedMovie(path(names[i]), vertical ? 180 : 320, vertical ? 320 : 180, 2.0);
            QThread::msleep(10);
        }
    }

    // Returns once the page is loaded; scanning, thumbnails and kinds may still be under way, so
    // tests wait for what they need.
    void show() {
        makeHost();
        quick = std::make_unique<QuickPage>();
        // Has to be set before the page is loaded, since the page binds its host to this name as
        // it is created.
        quick->context()->setContextProperty(QStringLiteral("libraryHost"), host.get());
        ASSERT_EQ(quick->show(kLibraryPage, {1240, 900}), "");
    }

    // The cards on screen, top to bottom and left to right, by their recording's file name.
    std::vector<QQuickItem*> cards() {
        // Collected anew on each call. The page may replace its cards when the list changes, so a
        // pointer from an earlier call should not be kept across such a change.
        std::vector<QQuickItem*> list;
        collect(quick->view().contentItem(), list);
        // The item tree is in creation order, which need not be the order on screen, so cards are
        // sorted by row and then by column in window coordinates.
        std::sort(list.begin(), list.end(), [&](QQuickItem* a, QQuickItem* b) {
            const QPointF pa = a->mapToScene({0, 0}), pb = b->mapToScene({0, 0});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        return list;
    }
    static void collect(QQuickItem* from, std::vector<QQuickItem*>& list) {
        // Visibility in Qt Quick takes the parents into account, so a card inside a hidden part of
        // the page is left out. The large card is not listed either, as its items have other
        // names.
        if (from->objectName().startsWith(QStringLiteral("card:")) && from->isVisible()) list.push_back(from);
        for (QQuickItem* child : from->childItems()) collect(child, list);
    }
    QStringList cardNames() {
        QStringList names;
        // Cuts off the five characters of "card:".
        for (QQuickItem* card : cards()) names << card->objectName().mid(5);
        return names;
    }
    QQuickItem* card(const QString& name) {
        // Gives null when no such card is on screen. Callers wait for the card before they look
        // inside it.
        for (QQuickItem* c : cards())
            if (c->objectName() == QStringLiteral("card:") + name) return c;
        return nullptr;
    }
    static QQuickItem* child(QQuickItem* in, const char* name) { return QuickPage::findItem(in, QString::fromLatin1(name)); }
    QPoint at(QQuickItem* item, double fx, double fy) {
        // The fractions run from 0 to 1 across the item: 0.5 and 0.5 is its centre, 0.05 close to
        // the left edge. The result is in window coordinates, as QTest expects them.
        return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    }
    void ctrlClick(QQuickItem* item) {
        QTest::mouseClick(&quick->view(), Qt::LeftButton, Qt::ControlModifier, at(item, 0.5, 0.5));
    }

    // Opens a card's context menu and chooses an entry of it.
    void chooseFromMenu(const QString& name, const char* entry) {
        QQuickItem* thumbnail = child(card(name), "thumbnail");
        ASSERT_TRUE(thumbnail);
        QTest::mouseMove(&quick->view(), at(thumbnail, 0.5, 0.5));
        QTest::mouseClick(&quick->view(), Qt::RightButton, {}, at(thumbnail, 0.5, 0.5));
        QQuickItem* item = nullptr;
        // The entry is searched for from the window's content item, because an open menu is not a
        // child of the card. The lambda also stores the item found, for the click below.
        ASSERT_TRUE(waitUntil([&] { return (item = child(quick->view().contentItem(), entry)) && item->isVisible(); }))
            << entry;
        // An entry still moving with the opening menu could slip away from under the click.
        QTest::qWait(250);  // the menu opens
        quick->click(item);
    }

    std::unique_ptr<QuickPage> quick;
};

// Follows one visit from start to end: the list fills, thumbnails and kinds arrive from the
// background, a card is skimmed, and two cards are picked and moved. The later steps build on the
// state the earlier ones leave, so their order matters.
TEST_F(LibraryView, ListsNewestFirstSkimsAndMovesTwoToTheTrash) {
    writeMovies({"Newest.mp4", "Vertical Talk.mp4", "Middle.mp4", "Oldest.mp4"});
    show();
    ASSERT_TRUE(waitUntil([&] { return library->count() == 4; }));
    // The newest is the large card; the others follow newest first, each with its picture.
    ASSERT_TRUE(waitUntil([&] { return quick->find("heroThumbnail") != nullptr; }));
    auto* hero = quick->find("heroThumbnail");
    EXPECT_EQ(hero->property("path").toString(), path("Newest.mp4"));
    ASSERT_TRUE(waitUntil([&] {
        return cardNames() == QStringList{"Vertical Talk.mp4", "Middle.mp4", "Oldest.mp4"};
    })) << cardNames().join(", ").toStdString();
    // Four, not three, because the large card's movie has a thumbnail too. Making them takes time,
    // hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return library->pictures()->thumbnails().size() == 4; }, 20000));
    for (QQuickItem* c : cards()) {
        auto* picture = qobject_cast<LibraryPicture*>(child(c, "thumbnailPicture"));
        ASSERT_TRUE(picture);
        EXPECT_TRUE(waitUntil([&] { return picture->hasPicture(); })) << c->objectName().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return library->kinds().size() == 4; }, 20000));
    EXPECT_EQ(library->kinds().value(path("Middle.mp4")), RecordingKind::cameraLandscape);
    EXPECT_EQ(library->kinds().value(path("Vertical Talk.mp4")), RecordingKind::cameraVertical);

    // Skimming: the pointer on the left shows an early frame, on the right a late one.
    QQuickItem* middle = card("Middle.mp4");
    auto* thumb = child(middle, "thumbnail");
    auto* picture = qobject_cast<LibraryPicture*>(child(middle, "thumbnailPicture"));
    QTest::mouseMove(&quick->view(), at(thumb, 0.05, 0.4));
    // The first move enters the picture; this second one, to a slightly different place, is a move
    // inside it.
    QTest::mouseMove(&quick->view(), at(thumb, 0.06, 0.4));
    QTest::qWait(50);
    ASSERT_TRUE(thumb->property("over").toBool()) << "the pointer is not over the picture";
    ASSERT_TRUE(waitUntil([&] { return picture->frameCount() == 16; }, 15000))
        << "no filmstrip arrived: " << picture->frameCount() << " loading "
        << library->isLoadingFilmstrip(path("Middle.mp4")) << " strips " << library->pictures()->filmstrips().size();
    EXPECT_TRUE(child(middle, "actionHint") && child(middle, "actionHint")->isVisible());
    QTest::mouseMove(&quick->view(), at(thumb, 0.05, 0.5));
    // The 16 frames are spread over the width: 0.05 of it is 0.8 of a frame, so frame 0, and 0.95
    // is 15.2, so frame 15, the last.
    ASSERT_TRUE(waitUntil([&] { return picture->frameIndex() == 0; }));
    // The index changes before the frame is drawn; without this pause the grab could still show
    // the previous picture.
    QTest::qWait(100);
    const QImage early = quick->view().grabWindow();
    QTest::mouseMove(&quick->view(), at(thumb, 0.95, 0.5));
    ASSERT_TRUE(waitUntil([&] { return picture->frameIndex() == 15; }));
    QTest::qWait(100);
    const QImage late = quick->view().grabWindow();
    // The grabbed image is in device pixels while the point is in logical ones, so on a scaled
    // display it has to be multiplied to hit the same spot.
    const QPoint centre = at(thumb, 0.5, 0.5) * quick->view().devicePixelRatio();
    // Adds the differences in red and green at the centre, at most 510 together. More than 40 is
    // beyond what compression alone would plausibly cause, so the two frames really differ.
    EXPECT_GT(std::abs(qRed(early.pixel(centre)) - qRed(late.pixel(centre))) +
                  std::abs(qGreen(early.pixel(centre)) - qGreen(late.pixel(centre))),
              40)
        << "the first and last frames look alike";
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-skimming")).isEmpty());
    // Takes the pointer off the card, so that skimming is over before the picking starts.
    QTest::mouseMove(&quick->view(), QPoint(5, 5));

    // Ctrl-click two cards, then the bar's Move to Trash and the confirmation.
    ctrlClick(child(card("Middle.mp4"), "thumbnail"));
    ASSERT_TRUE(waitUntil([&] { return quick->find("selectionBar")->isVisible(); }));
    ctrlClick(child(card("Oldest.mp4"), "thumbnail"));
    ASSERT_TRUE(waitUntil([&] { return quick->find("selectionTitle")->property("text").toString() == "2 selected"; }));
    EXPECT_TRUE(waitUntil([&] { return child(card("Middle.mp4"), "selectionMark") != nullptr; }));
    QTest::qWait(350);  // the bar slides in
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-selection")).isEmpty());
    quick->click(quick->find("trashPickedButton"));
    // The confirmation is looked up as a plain QObject, not as an item, and its button through the
    // window's content item, since an open dialog's contents are not under the page in the item
    // tree.
    auto* confirm = quick->root()->findChild<QObject*>(QStringLiteral("confirmTrash"));
    ASSERT_TRUE(confirm);
    // Waits until the dialog reports itself open, so that the click on its button is not made too
    // early.
    ASSERT_TRUE(waitUntil([&] { return confirm->property("opened").toBool(); }));
    EXPECT_EQ(confirm->property("title").toString(), "Move 2 recordings to the Trash?");
    auto* confirmButton = quick->root()->window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("confirmTrashButton"));
    ASSERT_TRUE(confirmButton);
    quick->click(confirmButton);

    // The click only starts the move, so the first file is waited for.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(path("Middle.mp4")); }));
    EXPECT_FALSE(QFileInfo::exists(path("Oldest.mp4")));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/Middle.mp4"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/Oldest.mp4"));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Moved 2 recordings to the Trash");
    ASSERT_TRUE(waitUntil([&] { return cardNames() == QStringList{"Vertical Talk.mp4"}; }))
        << cardNames().join(", ").toStdString();
    // The bar may still be fading out here; the check asks only that it is no longer fully shown.
    EXPECT_FALSE(quick->find("selectionBar")->property("opacity").toDouble() > 0.99);
    // The card that stayed and the large card, which cardNames() does not list.
    EXPECT_EQ(quick->find("countLabel")->property("text").toString(), "2 recordings");
    QTest::qWait(350);
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library")).isEmpty());
}

// Desktop takes whose style hides sensitive text, carried over from the take before and never
// touched, one without a camera: their cards, resting and skimmed, show the card number blurred,
// the plain line in clear, and no empty camera, as the export does.
TEST_F(LibraryView, DesktopTakesShowWhatTheirExportShows) {
    DesktopTake older, newest;
    older.write(path("Older.mp4"), true, recordedStyle(true));
    older.writeScan();
    // Keeps the file times apart, so the second take is surely the newest and becomes the large
    // card.
    QThread::msleep(25);
    newest.write(path("Newest.mp4"), false, recordedStyle(true));
    newest.writeScan();
    show();
    ASSERT_TRUE(waitUntil([&] { return library->count() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return card("Older.mp4") && quick->find("heroThumbnail"); }));

    // The picture as the page draws it: fitted into the middle of its item.
    const auto onScreen = [&](QQuickItem* item, const DesktopTake& take, const Rect& ofScreen) {
        // Works out the letterboxing again: a 16:9 picture in an item of 320 by 200 would be 320
        // by 180 and start 10 below the top. Without that offset the areas measured would lie
        // beside the lines of text.
        const QSizeF fit = QSizeF(takeCanvas.width, takeCanvas.height).scaled(item->size(), Qt::KeepAspectRatio);
        const QRect inFit = take.onPicture(ofScreen, fit.toSize());
        const QPointF origin = item->mapToScene(
            QPointF((item->width() - fit.width()) / 2, (item->height() - fit.height()) / 2));
        const qreal ratio = quick->view().devicePixelRatio();
        // Rounded outwards to whole device pixels, matching the grabbed window.
        return QRectF((origin + inFit.topLeft()) * ratio, QSizeF(inFit.size()) * ratio).toAlignedRect();
    };
    // Compares two lines of text within one grab, so the same limits serve the large card, a small
    // card and a skimmed frame.
    const auto expectHidden = [&](QQuickItem* item, const DesktopTake& take, const char* what) {
        const QImage window = quick->view().grabWindow();
        const double cardNumber = sharpness(window, onScreen(item, take, cardNumberLine));
        const double plain = sharpness(window, onScreen(item, take, plainLine));
        // Comes first in meaning: if the plain line were not sharp either, a blank or unloaded
        // picture would pass as blurred.
        EXPECT_GT(plain, 4) << what << ": the plain line reads";
        // The limit is relative, as sharpness varies with the size of the card: with 10 for the
        // plain line the card number must stay below 3.
        EXPECT_LT(cardNumber, 0.3 * plain) << what << ": the card number is blurred";
        // Only a take without a camera is checked at the place where the camera bubble would be.
        // Lightness runs to 255, so a value above 100 means the bright screen content shows there
        // and not a dark, empty bubble.
        if (!take.camera) {
            const QSizeF fit = QSizeF(takeCanvas.width, takeCanvas.height).scaled(item->size(), Qt::KeepAspectRatio);
            const QPointF origin = item->mapToScene(
                QPointF((item->width() - fit.width()) / 2, (item->height() - fit.height()) / 2));
            const QPoint bubble = ((origin + take.bubbleCentre(fit.toSize())) * quick->view().devicePixelRatio()).toPoint();
            EXPECT_GT(QColor(window.pixel(bubble)).lightness(), 100) << what << ": no empty camera";
        }
    };

    QQuickItem* hero = quick->find("heroThumbnail");
    ASSERT_EQ(hero->property("path").toString(), newest.movie);
    auto* heroPicture = qobject_cast<LibraryPicture*>(child(hero, "thumbnailPicture"));
    QQuickItem* olderThumb = child(card("Older.mp4"), "thumbnail");
    auto* olderPicture = qobject_cast<LibraryPicture*>(child(card("Older.mp4"), "thumbnailPicture"));
    ASSERT_TRUE(heroPicture && olderThumb && olderPicture);
    ASSERT_TRUE(waitUntil([&] { return heroPicture->hasPicture() && olderPicture->hasPicture(); }, 20000));
    QTest::qWait(100);
    expectHidden(heroPicture, newest, "hero");
    expectHidden(olderPicture, older, "card");
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-desktop-takes")).isEmpty());

    // Skimming shows the edited frames too.
    QTest::mouseMove(&quick->view(), at(olderThumb, 0.05, 0.4));
    QTest::mouseMove(&quick->view(), at(olderThumb, 0.06, 0.4));
    ASSERT_TRUE(waitUntil([&] { return olderPicture->frameCount() == 16; }, 15000));
    // Near the right edge, so the last of the 16 frames is checked as well as the resting
    // thumbnail.
    QTest::mouseMove(&quick->view(), at(olderThumb, 0.95, 0.4));
    ASSERT_TRUE(waitUntil([&] { return olderPicture->frameIndex() == 15; }));
    QTest::qWait(100);
    expectHidden(olderPicture, older, "skimmed card");
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-desktop-takes-skimming")).isEmpty());
}

TEST_F(LibraryView, ARefusedTrashShowsTheFailureAndKeepsTheFile) {
    writeMovies({"Newest.mp4", "Keep.mp4"});
    show();
    ASSERT_TRUE(waitUntil([&] { return cardNames() == QStringList{"Keep.mp4"}; }));
    // Blocked only now, with the page already up, so the refusal meets the click and nothing
    // before it.
    blockTrash();
    // The hover trash button of the card.
    QQuickItem* keep = card("Keep.mp4");
    QTest::mouseMove(&quick->view(), at(child(keep, "thumbnail"), 0.5, 0.5));
    // The button appears only while the pointer is over the card and fades in, so it is looked up
    // on each try and clicked once it is fully shown.
    ASSERT_TRUE(waitUntil([&] {
        auto* button = child(keep, "trashButton");
        return button && button->isVisible() && button->opacity() > 0.99;
    }));
    auto* trash = child(keep, "trashButton");
    quick->click(trash);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }));
    EXPECT_EQ(model->toast()->message, "Couldn't move the recording to the Trash");
    EXPECT_TRUE(QFileInfo::exists(path("Keep.mp4")));
    // Gives a card that was wrongly removed time to vanish before the check that it is still
    // there.
    QTest::qWait(300);
    ASSERT_TRUE(card("Keep.mp4"));

    // Escape ends selection mode and lets the picks go; without it, it changes nothing.
    ctrlClick(child(card("Keep.mp4"), "thumbnail"));
    // Hides the fixture's member of the same name, which is null in these tests; this is the page
    // the view made for itself.
    auto* page = quick->find("libraryView")->property("page").value<LibraryPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->selection()->active(); }));
    EXPECT_EQ(page->pickedCount(), 1);
    quick->view().requestActivate();
    // Key events need an active window, and the window manager may take a while to grant that. The
    // limit grows with the tests' time scale.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick->view(), tessary::test::scaled(30000)));
    QTest::keyClick(&quick->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !page->selection()->active(); }));
    EXPECT_TRUE(page->selection()->urls().isEmpty());
    QTest::keyClick(&quick->view(), Qt::Key_Escape);
    EXPECT_FALSE(page->selection()->active());
}

// Damaged movies beside a good one (a length of all ones, 49.7 days, and samples of 2 GB each):
// each card says "Damaged" in its badge and shows no length, and it cannot be edited; the good
// movie keeps its kind and length.
TEST_F(LibraryView, ADamagedMovieSaysItIsDamaged) {
    // The damaged files are written with QFile, which does not create missing folders.
    QDir().mkpath(folder());
    // Lies beside the recordings folder, not in it, so the library does not list the undamaged
    // source.
    const QString finished = dir.filePath(QStringLiteral("Finished.mp4"));
    ASSERT_TRUE(writeFinishedMovie(finished));
    QFile source(finished);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QStringList damaged;
    for (const MovieDamage& damage : movieDamages()) {
        const std::string_view name(damage.name);
        if (name != "movie_length_all_ones" && name != "sample_sizes_2GB_each") continue;
        // Each damage starts from a fresh copy of the good bytes, so the two do not add up.
        QByteArray changed = bytes;
        ASSERT_TRUE(damage.apply(changed));
        const QString file = QLatin1String(damage.name) + QStringLiteral(".mp4");
        QFile out(path(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(changed) == changed.size());
        damaged << file;
    }
    // Without this, a renamed damage would leave the list short and the loop below would check
    // less without failing.
    ASSERT_EQ(damaged.size(), 2);
    QThread::msleep(10);
    // Written last, so it becomes the large card and the damaged movies are ordinary cards that
    // card() can find.
    writeNumberedMovie(path(QStringLiteral("Good.mp4")), 320, 180, 2.0);
    show();
    // Gives an empty text while the card or its badge is not there yet, which makes it usable in a
    // wait.
    const auto badge = [&](const QString& name) {
        QQuickItem* c = card(name);
        QQuickItem* b = c ? child(c, "kindBadge") : nullptr;
        return b ? b->property("title").toString() : QString();
    };
    for (const QString& name : damaged) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(waitUntil([&] { return badge(name) == QStringLiteral("Damaged"); })) << badge(name).toStdString();
        const QVariantMap facts = card(name)->property("facts").toMap();
        EXPECT_EQ(facts.value("durationText").toString(), QString());
        EXPECT_FALSE(facts.value("canEdit").toBool());
        // A length that could not be read has no entry at all, so it cannot be taken for a length
        // of 0.
        EXPECT_FALSE(library->durations().contains(path(name)));
    }
    // The good movie is the newest: the large card, with its length.
    const QString good = path(QStringLiteral("Good.mp4"));
    ASSERT_TRUE(waitUntil([&] { return library->durations().contains(good); }));
    EXPECT_NEAR(library->durations().value(good), 2.0, 0.2);
    EXPECT_EQ(library->kindOf(good), rawValue(RecordingKind::cameraLandscape));
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-damaged")).isEmpty());
}

// The recordings folder is left without files. The large card must not exist at all, while the
// notice for a search without matches exists but stays hidden: an empty library is not a failed
// search.
TEST_F(LibraryView, AnEmptyFolderShowsTheEmptyState) {
    show();
    auto* count = quick->find("countLabel");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->property("text").toString(), "0 recordings");
    EXPECT_EQ(quick->find("lengthLabel")->property("text").toString(), "0:00 recorded");
    EXPECT_FALSE(quick->find("heroCard"));
    EXPECT_FALSE(quick->find("nothingMatches")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-empty")).isEmpty());
}

TEST_F(LibraryView, EveryLetterTypedIntoTheSearchStays) {
    // Plain bytes are enough here, since the search works on the names and nothing is decoded.
    writeRecordings({"Newer.mp4", "Older.mp4", "Interview talk.mp4"});
    show();
    ASSERT_TRUE(waitUntil([&] { return quick->find("heroThumbnail") && card("Older.mp4"); }));
    QQuickItem* field = quick->find("searchField");
    ASSERT_TRUE(field);
    quick->view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&quick->view(), tessary::test::scaled(30000)));
    quick->click(field);
    // The click must have given the field the focus, otherwise the letters below would go
    // elsewhere and the test would blame the wrong thing.
    ASSERT_TRUE(field->hasActiveFocus());

    // Typed as a person types; the first letter already changes the page (the large card goes).
    for (const char key : QByteArray("Inter")) {
        QTest::keyClick(&quick->view(), key);
        // Leaves time between letters for the page to rebuild itself, which is when the field
        // could lose its text or the focus.
        QTest::qWait(40);
    }
    auto* shownPage = quick->find("libraryView")->property("page").value<LibraryPage*>();
    ASSERT_TRUE(shownPage);
    EXPECT_EQ(field->property("text").toString(), "Inter");
    EXPECT_EQ(shownPage->search(), "Inter");
    EXPECT_TRUE(field->hasActiveFocus()) << "the search field lost the keyboard focus";
    // Of the three names only this one contains "inter", and the match ignores case.
    ASSERT_TRUE(waitUntil([&] { return shownPage->shownPaths() == QStringList{path("Interview talk.mp4")}; }));
    EXPECT_FALSE(quick->find("heroThumbnail"));
    QTest::qWait(400);
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-search")).isEmpty());
}

TEST_F(LibraryView, EveryEntryOfACardsMenuAnswers) {
    writeRecordings({"Newer.mp4", "Older.mp4"});
    // The small files of Older's edit, pointer track and camera regions.
    const QString older = path("Older.mp4");
    // Named through the same helper the program uses, so the test does not spell out how these
    // names are formed.
    const QStringList smallFiles{files::sidecarPath(older, ".json"), files::sidecarPath(older, ".cursor.json"),
                                 files::sidecarPath(older, ".camera.json")};
    for (const QString& f : smallFiles) writeFile(f, QByteArray("{}"));
    openFileWorks = false;  // a desktop without a video player
    show();
    ASSERT_TRUE(waitUntil([&] { return card("Older.mp4") != nullptr; }));

    // Open in Video Player with no player: the page says so.
    chooseFromMenu("Older.mp4", "menuPlay");
    EXPECT_EQ(played, QStringList{older});
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, LibraryRules::noPlayerText());
    // Clears the notice after each entry, so the next check cannot pass on the one before.
    model->clearToast(model->toastID());

    // Share…: the file is on the clipboard, and the page says what to do with it.
    chooseFromMenu("Older.mp4", "menuShare");
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Video copied. Paste it where you want to share it.");
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // The clipboard holds the file's address as a list of one URL, which is what other programs
    // need to paste the file itself.
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(older)});
    model->clearToast(model->toastID());

    // Move to Trash: the movie and its small files go together, and the page says so.
    chooseFromMenu("Older.mp4", "menuTrash");
    EXPECT_FALSE(QFileInfo::exists(older));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Moved to the Trash");
    // Both sides are checked for each small file: gone from the folder and present in the Trash.
    // Either check alone would miss a file that was deleted outright or merely copied.
    for (const QString& f : smallFiles) {
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString() << " stayed behind";
        EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/" + files::fileName(f))) << f.toStdString() << " is not in the Trash";
    }
    ASSERT_TRUE(waitUntil([&] { return card("Older.mp4") == nullptr; }));
    QTest::qWait(300);
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-trashed-from-menu")).isEmpty());
}

// A choice in the sort menu sorts the page and closes the menu, each time.
TEST_F(LibraryView, TheSortMenuClosesAfterEachChoice) {
    // Small is the newer and Big the larger, so the two sorts put different recordings first.
    writeRecordings({"Small.mp4", "Big.mp4"}, {1000, 9000});
    show();
    ASSERT_TRUE(waitUntil([&] { return library->count() == 2; })) << "the two recordings";
    QQuickItem* sortButton = child(quick->view().contentItem(), "sortButton");
    ASSERT_TRUE(sortButton);
    const auto entry = [&](const char* raw) { return child(quick->view().contentItem(), raw); };
    struct Case {
        const char* entry;
        const char* sort;
    };
    // The second round also shows that the button opens the menu again after a choice has closed
    // it.
    for (const Case& c : {Case{"sort:largest", "largest"}, Case{"sort:newest", "newest"}}) {
        quick->click(sortButton);
        QQuickItem* item = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (item = entry(c.entry)) && item->isVisible() && item->opacity() == 1; }))
            << "the sort menu's entry " << c.entry;
        // Being visible and opaque does not mean being at rest; the entry may still be moving and
        // the click would miss it.
        ASSERT_TRUE(waitUntilSettled(item)) << c.entry;
        quick->click(item);
        // The menu may destroy its entries or just hide them on closing, and either counts as
        // closed.
        ASSERT_TRUE(waitUntil([&] { return !entry(c.entry) || !entry(c.entry)->isVisible(); }, 5000))
            << "the sort menu to close after " << c.entry;
        QObject* page = quick->root()->property("page").value<QObject*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->property("sortRaw").toString(), QString::fromLatin1(c.sort));
        EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-sorted-") + c.sort).isEmpty());
    }
}

// Show in Folder on a desktop without a file manager says so: from a card's menu and from the
// header's folder button.
TEST_F(LibraryView, ShowInFolderWithoutAFileManagerSaysSo) {
    writeRecordings({"Newer.mp4", "Older.mp4"});
    // The two ways report a failure differently: showing items calls back, opening the folder
    // returns false. Both must end in the same notice.
    fileManagerWorks = false;
    show();
    ASSERT_TRUE(waitUntil([&] { return card("Older.mp4") != nullptr; })) << "the card of Older.mp4";

    chooseFromMenu("Older.mp4", "menuReveal");
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }, 5000)) << "the notice of Show in Folder";
    // The request was made with the right path even though it failed.
    EXPECT_EQ(shownInFolder, QStringList{path("Older.mp4")});
    EXPECT_EQ(model->toast()->message, LibraryRules::noFileManagerText());
    // The wait after the folder button looks for any notice, so the first one has to be gone by
    // then.
    model->clearToast(model->toastID());

    QQuickItem* folderButton = child(quick->view().contentItem(), "folderButton");
    ASSERT_TRUE(folderButton);
    quick->click(folderButton);
    ASSERT_TRUE(waitUntil([&] { return model->toast().has_value(); }, 5000)) << "the notice of the folder button";
    EXPECT_EQ(openedFolders, QStringList{folder()});
    EXPECT_EQ(model->toast()->message, LibraryRules::noFileManagerText());
    QTest::qWait(300);
    EXPECT_FALSE(saveScreenshot(quick->view(), QStringLiteral("Library-no-file-manager")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
