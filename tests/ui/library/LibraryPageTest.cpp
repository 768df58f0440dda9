// The page model over a real library and the studio on its fake engine: the trash flows with
// what they report, opening, picking, and the stored choices.
#include "LibraryPageFixture.h"

namespace tessary::test {
namespace {

using LibraryPageTest = LibraryPageFixture;

TEST_F(LibraryPageTest, TrashingThePickedRecordingsMovesThemAndCountsWhatMoved) {
    writeRecordings({"C.mp4", "B.mp4", "A.mp4", "Open.mp4"});
    makePage();
    ASSERT_TRUE(rescan());
    ASSERT_EQ(shownNames(), (QStringList{"C.mp4", "B.mp4", "A.mp4", "Open.mp4"}));
    model->openEditor(path("Open.mp4"));

    // Ctrl-click starts selection mode with the card picked; the hero steps into the grid.
    EXPECT_FALSE(page->heroPath().isEmpty());
    page->cardClicked(path("B.mp4"), true);
    EXPECT_TRUE(page->selection()->active());
    EXPECT_TRUE(page->heroPath().isEmpty());
    page->cardClicked(path("Open.mp4"), false);   // in selection mode a plain click picks
    page->selection()->toggle(path("Gone.mp4"));  // a path the library does not list
    EXPECT_EQ(page->pickedCount(), 2);
    EXPECT_EQ(page->selectionTitle(), "2 selected");
    EXPECT_EQ(page->confirmTitle(), "Move 2 recordings to the Trash?");

    // More than one asks first.
    page->moveSelectedToTrash();
    EXPECT_TRUE(page->confirmingTrash());
    EXPECT_TRUE(QFileInfo::exists(path("B.mp4")));
    page->trashSelected();

    EXPECT_FALSE(page->confirmingTrash());
    EXPECT_FALSE(QFileInfo::exists(path("B.mp4")));
    EXPECT_FALSE(QFileInfo::exists(path("Open.mp4")));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/B.mp4"));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + "/Open.mp4"));
    EXPECT_FALSE(model->editor().has_value()) << "the editor on a trashed recording closes first";
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Moved 2 recordings to the Trash");
    EXPECT_FALSE(page->selection()->active());
    EXPECT_TRUE(page->selection()->urls().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList{"C.mp4", "A.mp4"}; }));

    // One picked goes at once with the singular notice.
    page->cardClicked(path("A.mp4"), true);
    page->moveSelectedToTrash();
    EXPECT_FALSE(page->confirmingTrash());
    EXPECT_EQ(model->toast()->message, "Moved to the Trash");
    EXPECT_FALSE(QFileInfo::exists(path("A.mp4")));
}

TEST_F(LibraryPageTest, ARefusedTrashKeepsTheFilesAndSaysSo) {
    writeRecordings({"Keep1.mp4", "Keep2.mp4"});
    makePage();
    ASSERT_TRUE(rescan());
    blockTrash();

    page->selection()->toggle(path("Keep1.mp4"));
    page->selection()->toggle(path("Keep2.mp4"));
    page->trashSelected();
    EXPECT_TRUE(QFileInfo::exists(path("Keep1.mp4")));
    EXPECT_TRUE(QFileInfo::exists(path("Keep2.mp4")));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Couldn't move 2 recordings to the Trash");
    EXPECT_EQ(model->toast()->symbol, "exclamationmark.triangle");

    // The menu's entry reports a refusal, and a move that worked as the card's button does.
    model->clearToast(model->toastID());
    page->trashFromMenu(path("Keep1.mp4"));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Couldn't move the recording to the Trash");
    unblockTrash();
    model->clearToast(model->toastID());
    page->trashFromMenu(path("Keep1.mp4"));
    EXPECT_FALSE(QFileInfo::exists(path("Keep1.mp4")));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Moved to the Trash");
}

TEST_F(LibraryPageTest, TheTakeBeingRecordedIsNeverTrashed) {
    writeRecordings({"Old.mp4", "Failed.mp4", "AlsoFailed.mp4"}, {1000, 0, 0});
    makePage();
    ASSERT_TRUE(rescan());
    // Empty movies without a journal of ours stay, as cards of takes that failed to save.
    EXPECT_TRUE(QFileInfo::exists(path("Failed.mp4")));
    EXPECT_TRUE(QFileInfo::exists(path("AlsoFailed.mp4")));
    EXPECT_EQ(library->kindOf(path("Failed.mp4")), rawValue(RecordingKind::empty));
    OutputSettings o = model->output();
    o.countdown = false;
    model->setOutput(o);
    model->setShowingLibrary(false);
    clock.settle();
    engine.cameraTime = clock.now();
    model->toggleRecording();
    ASSERT_EQ(model->recordingState().phase, RecordingState::Phase::recording);
    const QString recording = library->recordingPath();
    ASSERT_FALSE(recording.isEmpty());
    writeFile(recording, QByteArray());  // the recorder's file, nothing written yet
    ASSERT_TRUE(rescan());
    EXPECT_TRUE(QFileInfo::exists(recording)) << "the take keeps its file while it waits for its first media";
    writeFile(recording, QByteArray("first fragment"));
    ASSERT_TRUE(rescan());

    // From its card: refused, reported, kept.
    page->trashCard(recording);
    EXPECT_TRUE(QFileInfo::exists(recording));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->message, "Couldn't move the recording to the Trash");

    // "Move All to Trash" of failed takes never takes the one still being written; it posts
    // no notice.
    model->clearToast(model->toastID());
    page->trashFailed();
    EXPECT_TRUE(QFileInfo::exists(recording));
    EXPECT_FALSE(QFileInfo::exists(path("Failed.mp4")));
    EXPECT_FALSE(QFileInfo::exists(path("AlsoFailed.mp4")));
    EXPECT_FALSE(model->toast());

    // Cards do not open while recording.
    page->open(path("Old.mp4"));
    EXPECT_FALSE(model->editor().has_value());
    // Once the take is finished, it is an ordinary file again.
    model->toggleRecording();
    engine.answerFinish();
    EXPECT_TRUE(library->recordingPath().isEmpty());
}

TEST_F(LibraryPageTest, OpeningPlaysExportsEditsRecordingsAndIgnoresFailedFiles) {
    writeRecordings({"Talk Edited.mp4", "Talk.mp4", "Empty.mp4"}, {500, 500, 0});
    makePage();
    ASSERT_TRUE(rescan());
    page->open(path("Empty.mp4"));
    EXPECT_FALSE(model->editor().has_value());
    EXPECT_TRUE(played.isEmpty());
    page->open(path("Talk Edited.mp4"));
    EXPECT_EQ(played, QStringList{path("Talk Edited.mp4")});
    EXPECT_FALSE(model->editor().has_value());
    page->cardClicked(path("Talk.mp4"), false);
    EXPECT_EQ(model->editor(), std::optional(path("Talk.mp4")));

    // The menu's facts: an export has no Edit, a failed file only reveal and trash.
    EXPECT_FALSE(page->card(path("Talk Edited.mp4"))["canEdit"].toBool());
    EXPECT_EQ(page->card(path("Talk Edited.mp4"))["tip"].toString(), "Click to play");
    EXPECT_FALSE(page->card(path("Empty.mp4"))["canShare"].toBool());
    EXPECT_TRUE(page->card(path("Talk.mp4"))["canEdit"].toBool());
    EXPECT_EQ(page->card(path("Talk.mp4"))["tip"].toString(), "Click to edit");

    page->reveal(path("Talk.mp4"));
    EXPECT_EQ(shownInFolder, QStringList{path("Talk.mp4")});
    page->revealFolder();
    EXPECT_EQ(openedFolders, QStringList{folder()});
}

TEST_F(LibraryPageTest, SelectAllPicksWhatIsShownAndEscapeEndsSelection) {
    writeRecordings({"Alpha.mp4", "Beta.mp4", "Alpha Edited.mp4", "Gamma.mp4"});
    makePage();
    ASSERT_TRUE(rescan());
    page->startSelecting();
    page->selection()->toggle(path("Gamma.mp4"));
    page->setFilterRaw(rawValue(RecordingKind::cameraVertical));
    page->setSearch(QStringLiteral("alpha"));
    page->selectAll();
    EXPECT_EQ(page->selection()->urls(), QSet<QString>{path("Alpha.mp4")});
    EXPECT_EQ(page->pickedCount(), 1);

    page->exitCommand();
    EXPECT_FALSE(page->selection()->active());
    EXPECT_TRUE(page->selection()->urls().isEmpty());
    page->exitCommand();  // nothing to end
    EXPECT_FALSE(page->selection()->active());

    // A filter whose kind has nothing left keeps its choice: no pill lit, nothing matches.
    page->setSearch(QString());
    page->setFilterRaw(rawValue(RecordingKind::dual));
    EXPECT_TRUE(page->nothingMatches());
    for (const QVariant& pill : page->pills()) EXPECT_FALSE(pill.toMap()["selected"].toBool());
}

TEST_F(LibraryPageTest, FilterSortAndSizeAreRememberedSearchAndSelectionAreNot) {
    writeRecordings({"A.mp4"});
    makePage();
    ASSERT_TRUE(rescan());
    page->setFilterRaw(rawValue(RecordingKind::desktop));
    page->setSortRaw(QStringLiteral("largest"));
    page->setZoom(5);  // clamped
    page->setSearch(QStringLiteral("a"));
    page->startSelecting();

    LibraryPage again;
    again.setHost(host.get());
    EXPECT_EQ(again.filterRaw(), rawValue(RecordingKind::desktop));
    EXPECT_EQ(again.sortRaw(), "largest");
    EXPECT_DOUBLE_EQ(again.zoom(), 1.6);
    EXPECT_DOUBLE_EQ(again.cardHeight(), 240);
    EXPECT_TRUE(again.search().isEmpty());
    EXPECT_FALSE(again.selection()->active());

    // An unknown stored sort reads as newest, with no menu item checked.
    again.setSortRaw(QStringLiteral("tallest"));
    EXPECT_EQ(again.sortLabel(), "Newest first");
    for (const QVariant& option : again.sortOptions()) EXPECT_FALSE(option.toMap()["checked"].toBool());
}

TEST_F(LibraryPageTest, LargeSectionsAreBuiltALineAtATime) {
    QStringList names;
    for (int i = 0; i < 49; ++i) names << QStringLiteral("R%1.mp4").arg(i, 2, 10, QLatin1Char('0'));
    writeRecordings(names);
    makePage();
    ASSERT_TRUE(rescan());
    page->setViewWidth(1000);                     // 4 columns of at least 230
    page->setSortRaw(QStringLiteral("largest"));  // no hero: one section of 49
    const auto& rows = page->rowModel().rows();
    ASSERT_EQ(rows.size(), 1u + 13u);
    EXPECT_EQ(rows[0].type, LibraryRows::Type::title);
    EXPECT_EQ(rows[1].type, LibraryRows::Type::cards);
    EXPECT_EQ(rows[1].paths.size(), 4);
    EXPECT_EQ(rows[13].paths.size(), 1);
    // 48 make one equal-column grid.
    page->setSearch(QStringLiteral("r0"));
    page->setSearch(QString());
    page->setSortRaw(QStringLiteral("newest"));  // the hero takes one: 48 left in "Today"
    ASSERT_EQ(page->rowModel().rows().size(), 2u);
    EXPECT_EQ(page->rowModel().rows()[1].type, LibraryRows::Type::grid);
    EXPECT_EQ(page->rowModel().rows()[1].paths.size(), 48);
}

}  // namespace
}  // namespace tessary::test
