// The library's folder scan, its index, the reload cycle, new recording names and the Trash.
#include "studio/Library.h"

#include "document/RecordingJournal.h"
#include "document/SourceInfo.h"
#include "studio/LibraryFixtures.h"
#include "support/HeaderOnlyMovie.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;
using namespace tessary::test;

namespace {

QStringList fileNames(const Library& library) {
    QStringList names;
    for (const auto& item : library.items()) names << item.fileName();
    return names;
}

void writeIndex(const TempLibraryFolder& f, const QByteArray& json) {
    writeFile(f.folder + QStringLiteral("/.edits/library-index.json"), json);
}

}  // namespace

TEST(LibraryScanTest, ListsMoviesNewestFirstAndNothingElse) {
    TempLibraryFolder f;
    // Created oldest to newest; creation times are apart by a few milliseconds.
    for (const char* name : {"c.m4v", "notes.txt", "a.MP4", "d.avi", "b.mov"}) {
        writeFile(f.path(QString::fromLatin1(name)), "x");
        QThread::msleep(15);
    }
    writeFile(f.sidecar(QStringLiteral("a.MP4"), ".json"), "{}");
    Library library(optionsFor(f));
    EXPECT_EQ(fileNames(library), (QStringList{"b.mov", "a.MP4", "c.m4v"}));
    EXPECT_EQ(library.rowCount(), 3);
    EXPECT_EQ(library.data(library.index(0), Library::NameRole).toString(), QStringLiteral("b.mov"));
}

// Every regular movie file shows and can be opened and moved to the Trash, whatever bytes its
// name holds; a folder, a FIFO or a link to nothing named like a movie is no card.
TEST(LibraryScanTest, EveryRegularMovieIsListedAndOtherKindsAreSkipped) {
    TempLibraryFolder f;
    const QByteArray folder = QFile::encodeName(f.folder);
    const auto writeNative = [&](const QByteArray& name, const QByteArray& bytes) {
        const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    writeNative("Caf\xe9.mp4", "latin-1 named movie");
    ASSERT_TRUE(QDir().mkpath(f.folder + "/.edits"));
    writeNative(".edits/Caf\xe9.mp4.json", "{}");
    writeNative("Talk \x80\xff.mov", "second");
    writeFile(f.path(QStringLiteral("Talk \ufffd\u00ff.mov")), "in the way");
    writeFile(f.path(QStringLiteral("Real.mov")), "real");
    ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("Folder.mp4"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(f.path(QStringLiteral("Pipe.mp4"))).constData(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere.mp4", QFile::encodeName(f.path(QStringLiteral("Broken.mp4"))).constData()), 0);
    ASSERT_EQ(::symlink("Real.mov", QFile::encodeName(f.path(QStringLiteral("Link.mp4"))).constData()), 0);

    Library library(optionsFor(f));
    QStringList names = fileNames(library);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Caf\u00e9.mp4"), "Link.mp4", "Real.mov",
                                  QStringLiteral("Talk \ufffd\u00ff (2).mov"), QStringLiteral("Talk \ufffd\u00ff.mov")}));
    // The movie went to its readable name with its sidecar; it opens, and it goes to the Trash.
    const QString cafe = f.path(QStringLiteral("Caf\u00e9.mp4"));
    EXPECT_EQ(*files::readAll(cafe), "latin-1 named movie");
    EXPECT_EQ(*files::readAll(f.sidecar(QStringLiteral("Caf\u00e9.mp4"), ".json")), "{}");
    EXPECT_EQ(library.trash({cafe}), QStringList{cafe});
    EXPECT_FALSE(QFileInfo::exists(cafe));
    EXPECT_EQ(*files::readAll(f.path(QStringLiteral("Talk \ufffd\u00ff.mov"))), "in the way");
    EXPECT_EQ(*files::readAll(f.path(QStringLiteral("Talk \ufffd\u00ff (2).mov"))), "second");
}

TEST(LibraryScanTest, ExportNames) {
    struct Case {
        const char* baseName;
        bool isExport;
    };
    const Case cases[] = {
        {"Talk Edited", true},
        {"Talk Edited 2", true},
        {"Talk Edited 12", true},
        {"Talk edited", false},
        {"Talk Edited 2b", false},
        {"Talk Edited ", false},
        {"Edited", false},
        {"Talk Edited 2 x", false},
        {"A Edited 3 Edited 4", true},
        {"Talk Edited x 2", false},
        {"Brimvo Studio 2025-03-04 at 09.05.07 (2)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryItem::isExportName(QString::fromUtf8(c.baseName)), c.isExport) << c.baseName;
}

TEST(LibraryScanTest, KindsShownForExportedAndUnknownFiles) {
    TempLibraryFolder f;
    writeFile(f.path(QStringLiteral("Talk Edited.mp4")), "not a movie");
    writeFile(f.path(QStringLiteral("Talk.mp4")), "not a movie");
    Library library(optionsFor(f));
    EXPECT_EQ(library.kindOf(f.path(QStringLiteral("Talk Edited.mp4"))), rawValue(RecordingKind::exported));
    EXPECT_EQ(library.kindOf(f.path(QStringLiteral("Talk.mp4"))), rawValue(RecordingKind::cameraVertical));
    // Both go to the loader (no index yet).
    EXPECT_EQ(library.runningLoads(), 2);
}

// A scan removes only the takes this application left without media, which their journals
// tell: killed before their first media (empty) or between their header and their first
// fragment. Any other empty movie, or one whose header describes no media, may be the user's: it
// stays, and shows as a recording that failed to save. A take still waiting for its first media
// (its journal claimed, or the take this process records) is no card yet.
TEST(LibraryScanTest, OnlyOurOwnInterruptedTakesAreRemovedAndOtherEmptyMoviesShowAsFailed) {
    TempLibraryFolder f;
    const QString killed = f.path(QStringLiteral("Killed.mp4"));
    writeFile(killed, "");
    ASSERT_TRUE(RecordingJournal::create(killed));  // left behind, unclaimed, as by a kill
    const QString killedAfterHeader = f.path(QStringLiteral("Killed after its header.mp4"));
    ASSERT_TRUE(writeHeaderOnlyMovie(killedAfterHeader));
    ASSERT_TRUE(RecordingJournal::create(killedAfterHeader));
    const QString running = f.path(QStringLiteral("Running.mp4"));
    writeFile(running, "");
    auto underWay = RecordingJournal::create(running);
    ASSERT_TRUE(underWay);
    const QString failed = f.path(QStringLiteral("Failed.mp4"));
    writeFile(failed, "");
    const QString headerOnly = f.path(QStringLiteral("Header only.mov"));
    ASSERT_TRUE(writeHeaderOnlyMovie(headerOnly));
    const QString talk = f.path(QStringLiteral("Talk.mp4"));
    writeNumberedMovie(talk, 160, 120, 1.0);
    // Takes killed inside their first fragment, its sound whole but not its first picture: one
    // with its journal, one whose journal is gone (as when another version of the application
    // left it).
    const test::FragmentedMovie fragmented = test::fragmentedMovie(true);
    ASSERT_FALSE(fragmented.bytes.isEmpty());
    const QByteArray cutInFirstPicture = fragmented.bytes.left(fragmented.firstPicture + fragmented.firstPictureSize / 2);
    const QString killedInFragment = f.path(QStringLiteral("Killed in its first fragment.mp4"));
    writeFile(killedInFragment, cutInFirstPicture);
    ASSERT_TRUE(RecordingJournal::create(killedInFragment));
    const QString cutInFragment = f.path(QStringLiteral("Cut in its first fragment.mp4"));
    writeFile(cutInFragment, cutInFirstPicture);

    Library library(optionsFor(f));
    QStringList names = fileNames(library);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Cut in its first fragment.mp4", "Failed.mp4", "Header only.mov", "Talk.mp4"}));
    EXPECT_FALSE(QFileInfo::exists(killedInFragment)) << "our take without a picture is removed";
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killedAfterHeader));
    EXPECT_TRUE(QFileInfo::exists(running)) << "the take under way keeps its file";
    EXPECT_TRUE(QFileInfo::exists(failed)) << "an empty file the user put there is never removed";
    EXPECT_TRUE(QFileInfo::exists(headerOnly));
    EXPECT_EQ(library.kindOf(failed), rawValue(RecordingKind::empty));
    // The header-only movie is found out when its details load.
    ASSERT_TRUE(waitUntil([&] { return library.kindOf(headerOnly) == rawValue(RecordingKind::empty); }))
        << "the movie without media shows as failed";
    ASSERT_TRUE(waitUntil([&] { return library.kindOf(cutInFragment) == rawValue(RecordingKind::empty); }))
        << "the movie without a picture shows as failed";
    ASSERT_TRUE(waitUntil([&] { return library.kinds().contains(talk); }));
    EXPECT_NE(library.kindOf(talk), rawValue(RecordingKind::empty));

    // This process starts a take: its file is there before its journal's first line.
    const QString ours = library.newRecordingPath();
    library.setRecordingPath(ours);
    writeFile(ours, "");
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return !library.isScanning(); }));
    EXPECT_EQ(library.count(), 4);
    EXPECT_TRUE(QFileInfo::exists(ours)) << "the take of this process keeps its file";

    // The movie that held only its header gets its media (a take read between its header and
    // its first fragment): it is looked at again and is a recording like any other.
    ASSERT_TRUE(QFile::remove(headerOnly));
    writeNumberedMovie(headerOnly, 160, 120, 1.0);
    library.reload();
    ASSERT_TRUE(waitUntil([&] {
        return library.kinds().contains(headerOnly) && library.kindOf(headerOnly) != rawValue(RecordingKind::empty);
    })) << "a movie that has media now is no longer shown as failed";
    underWay->remove();
}

TEST(LibraryScanTest, RecordingNamesFromTheClockNeverCollideOrPassForExports) {
    TempLibraryFolder f;
    const QDateTime fixed(QDate(2025, 3, 4), QTime(9, 5, 7));
    Library library(Library::Options{f.folder, f.cache, [&] { return fixed; }});
    const QString first = library.newRecordingPath();
    EXPECT_EQ(first, f.path(QStringLiteral("Brimvo Studio 2025-03-04 at 09.05.07.mp4")));
    EXPECT_FALSE(QFileInfo::exists(first));  // a name only

    // A second start in the same second, before and after the first file exists.
    const QString second = library.newRecordingPath();
    writeFile(second, "x");
    Library fresh(Library::Options{f.folder, f.cache, [&] { return fixed; }});
    const QString third = fresh.newRecordingPath();
    EXPECT_EQ(third, f.path(QStringLiteral("Brimvo Studio 2025-03-04 at 09.05.07.mp4")));  // nothing of it exists
    writeFile(third, "x");
    const QString fourth = fresh.newRecordingPath();
    for (const QString& later : {second, fourth}) {
        EXPECT_NE(later, first);
        EXPECT_FALSE(LibraryItem::isExportName(files::deletingPathExtension(files::fileName(later)))) << later.toStdString();
        EXPECT_TRUE(later.startsWith(f.path(QStringLiteral("Brimvo Studio 2025-03-04 at 09.05.07 ")))) << later.toStdString();
    }
    EXPECT_NE(second, fourth);
}

TEST(LibraryIndexTest, TrustedEntriesGiveKindsWithoutOpeningTheMovie) {
    TempLibraryFolder f;
    // Not movies at all: a kind other than the fallback can only come from the index.
    writeFile(f.path(QStringLiteral("x.mp4")), QByteArray(10, 'x'));
    writeFile(f.path(QStringLiteral("y.mp4")), QByteArray(11, 'y'));
    writeFile(f.path(QStringLiteral("z.mp4")), QByteArray(12, 'z'));
    writeFile(f.path(QStringLiteral("w.mp4")), QByteArray(13, 'w'));
    writeIndex(f, R"({"x.mp4": {"bytes": 10, "kind": 3, "duration": 4.5},
                      "y.mp4": {"bytes": 12, "kind": 1, "duration": 2},
                      "z.mp4": {"bytes": 12, "kind": 6},
                      "w.mp4": {"bytes": 13, "kind": 0, "extra": true},
                      "gone.mp4": {"bytes": 1, "kind": 2}})");
    Library library(optionsFor(f));
    const auto& kinds = library.kinds();
    EXPECT_EQ(kinds.value(f.path("x.mp4")), RecordingKind::cameraLandscape);
    EXPECT_EQ(library.durations().value(f.path("x.mp4")), 4.5);
    EXPECT_EQ(kinds.value(f.path("w.mp4")), RecordingKind::desktop);
    EXPECT_FALSE(library.durations().contains(f.path("w.mp4")));  // kind without duration: not queued
    // One byte different, and a kind out of range: both queued for details.
    EXPECT_FALSE(kinds.contains(f.path("y.mp4")));
    EXPECT_FALSE(kinds.contains(f.path("z.mp4")));
    // y and z are loaded, and so is the hero, w (the newest), with its index entry's kind.
    EXPECT_EQ(library.runningLoads(), 3);
    ASSERT_TRUE(waitUntil([&] { return library.runningLoads() == 0; }));
    runEventsFor(1700);  // background results are published after 1.5 s
    EXPECT_EQ(kinds.value(f.path("x.mp4")), RecordingKind::cameraLandscape);
    EXPECT_EQ(kinds.value(f.path("w.mp4")), RecordingKind::desktop);
    EXPECT_EQ(kinds.value(f.path("y.mp4")), RecordingKind::cameraVertical);
    EXPECT_EQ(kinds.value(f.path("z.mp4")), RecordingKind::cameraVertical);
}

TEST(LibraryIndexTest, AnEntryWithoutBytesMakesTheWholeFileUnreadable) {
    TempLibraryFolder f;
    writeFile(f.path(QStringLiteral("x.mp4")), QByteArray(10, 'x'));
    writeFile(f.path(QStringLiteral("y.mp4")), QByteArray(10, 'y'));
    for (const char* json : {R"({"x.mp4": {"bytes": 10, "kind": 3}, "y.mp4": {"kind": 3}})",
                             R"({"x.mp4": {"bytes": 10, "kind": 3}, "y.mp4": {"bytes": "10", "kind": 3}})",
                             R"([{"x.mp4": {"bytes": 10, "kind": 3}}])", "not json"}) {
        writeIndex(f, json);
        EXPECT_TRUE(LibraryIndex::read(f.folder).isEmpty()) << json;
    }
    EXPECT_EQ(LibraryIndex::decode(R"({"x.mp4": {"bytes": 10, "kind": 3, "duration": null}})").value("x.mp4"),
              (LibraryIndexEntry{10, 3, std::nullopt}));
}

TEST(LibraryIndexTest, WrittenIndexReadsBack) {
    TempLibraryFolder f;
    const LibraryIndex::Entries entries{{"a.mp4", {5, 1, 2.25}}, {"b é.mov", {0, 5, std::nullopt}}};
    ASSERT_TRUE(LibraryIndex::write(entries, f.folder));
    EXPECT_EQ(LibraryIndex::read(f.folder), entries);
}

TEST(LibraryReloadTest, ReloadsDuringAScanFoldIntoOneMoreScan) {
    TempLibraryFolder f;
    writeFile(f.path(QStringLiteral("a.mp4")), "a");
    Library library(optionsFor(f));
    QAbstractItemModelTester tester(&library, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy scanning(&library, &Library::scanningChanged);
    library.reload();
    ASSERT_TRUE(library.isScanning());
    writeFile(f.path(QStringLiteral("b.mp4")), "b");
    library.reload();
    library.reload();
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return scanning.count() >= 4 && !library.isScanning(); }));
    runEventsFor(200);
    EXPECT_EQ(scanning.count(), 4);  // two scans: started, ended, started, ended
    EXPECT_EQ(library.count(), 2);
}

TEST(LibraryReloadTest, AnUnchangedRescanPublishesNothing) {
    TempLibraryFolder f;
    writeFile(f.path(QStringLiteral("x.mp4")), QByteArray(10, 'x'));
    writeIndex(f, R"({"x.mp4": {"bytes": 10, "kind": 3, "duration": 4.5}})");
    Library library(optionsFor(f));
    QSignalSpy items(&library, &Library::itemsChanged), kinds(&library, &Library::kindsChanged),
        durations(&library, &Library::durationsChanged), reset(&library, &QAbstractItemModel::modelReset);
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return !library.isScanning(); }));
    EXPECT_EQ(items.count() + kinds.count() + durations.count() + reset.count(), 0);
}

TEST(LibraryTrashTest, MovesTheMovieWithEveryFileOfItsOwn) {
    // The sources, and the edit, pointer track and camera regions too: left behind they would be
    // settings of a movie that is gone.
    TempLibraryFolder f;
    const QString movie = f.path(QStringLiteral("Talk.mp4"));
    writeFile(movie, "movie");
    const char* moved[] = {".screen.mov", ".camera.mov", ".sources.json", ".privacy.json", ".face.json",
                           ".voice.m4a",  ".json",       ".cursor.json",  ".camera.json"};
    for (const char* suffix : moved) writeFile(f.sidecar("Talk.mp4", suffix), suffix);
    writeFile(f.path(QStringLiteral("Other.mp4")), "other");
    writeFile(f.sidecar("Other.mp4", ".screen.mov"), "other screen");
    writeFile(f.sidecar("Other.mp4", ".json"), "other edit");

    // The process's Trash may hold what earlier tests moved there: only what this one adds counts.
    const QDir trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
    const QStringList before = trash.entryList(QDir::Files, QDir::Name);

    Library library(optionsFor(f));
    ASSERT_EQ(library.count(), 2);
    library.trash({movie});

    EXPECT_FALSE(QFileInfo::exists(movie));
    for (const char* suffix : moved) EXPECT_FALSE(QFileInfo::exists(f.sidecar("Talk.mp4", suffix))) << suffix;
    EXPECT_TRUE(QFileInfo::exists(f.path(QStringLiteral("Other.mp4"))));
    EXPECT_TRUE(QFileInfo::exists(f.sidecar("Other.mp4", ".screen.mov")));
    EXPECT_TRUE(QFileInfo::exists(f.sidecar("Other.mp4", ".json")));
    // All ten are in the (private, test-mode) Trash, nothing deleted.
    QStringList trashed = trash.entryList(QDir::Files, QDir::Name);
    trashed.removeIf([&](const QString& name) { return before.contains(name); });
    EXPECT_EQ(trashed, (QStringList{"Talk.mp4", "Talk.mp4.camera.json", "Talk.mp4.camera.mov", "Talk.mp4.cursor.json",
                                    "Talk.mp4.face.json", "Talk.mp4.json", "Talk.mp4.privacy.json", "Talk.mp4.screen.mov",
                                    "Talk.mp4.sources.json", "Talk.mp4.voice.m4a"}));
    ASSERT_TRUE(waitUntil([&] { return !library.isScanning(); }));
    EXPECT_EQ(fileNames(library), QStringList{"Other.mp4"});
}

// A recording moved to the Trash leaves no entry in the library index; the others keep theirs.
TEST(LibraryTrashTest, ATrashedRecordingLeavesTheIndex) {
    TempLibraryFolder f;
    const QString movie = f.path(QStringLiteral("Talk.mp4"));
    writeFile(movie, "movie");
    writeFile(f.path(QStringLiteral("Other.mp4")), "other");
    const LibraryIndex::Entries entries{{"Talk.mp4", {5, rawValue(RecordingKind::cameraVertical), std::nullopt}},
                                        {"Other.mp4", {5, rawValue(RecordingKind::cameraLandscape), std::nullopt}}};
    ASSERT_TRUE(LibraryIndex::write(entries, f.folder));

    Library library(optionsFor(f));
    ASSERT_EQ(library.count(), 2);
    library.flushIndex();
    ASSERT_EQ(library.trash({movie}), QStringList{movie});
    library.flushIndex();
    const LibraryIndex::Entries after = LibraryIndex::read(f.folder);
    EXPECT_FALSE(after.contains("Talk.mp4"));
    EXPECT_EQ(after.value("Other.mp4"), entries.value("Other.mp4"));
}

TEST(LibraryTrashTest, AMovieTheTrashRefusesKeepsEverySidecar) {
    TempLibraryFolder f;
    const QString movie = f.path(QStringLiteral("Gone.mp4"));  // never written: its move must fail
    const char* sidecars[] = {".screen.mov", ".camera.mov", ".sources.json", ".privacy.json", ".face.json", ".voice.m4a"};
    for (const char* suffix : sidecars) writeFile(f.sidecar("Gone.mp4", suffix), suffix);
    Library library(optionsFor(f));
    library.trash({movie});
    for (const char* suffix : sidecars) EXPECT_TRUE(QFileInfo::exists(f.sidecar("Gone.mp4", suffix))) << suffix;
}
