/*
 * Checks how edit documents are stored as sidecar files in the .edits folder beside a movie. A
 * save encodes first and replaces the stored file only when that and the write succeed, so a
 * failure leaves the earlier bytes in place. A stored file that cannot be decoded, or that another
 * editor wrote since, is kept aside under a numbered name. For the second case an editor passes
 * the version it got from load to each save, which brings it up to date. The remaining tests cover
 * shortened movie names and the choice of export names.
 */
#include "document/EditStore.h"

#include "TempRecording.h"
#include "document/SidecarFile.h"
#include "support/FullFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <unistd.h>

using namespace tessary;

TEST(EditStore, SaveCreatesTheFolderAndReplacesTheDocument) {
    TempRecording rec;
    EditDocument first(12.5);
    ASSERT_TRUE(EditStore::save(first, rec.movie));
    EXPECT_TRUE(QFileInfo::exists(rec.dir.filePath(".edits/Clip 1.mp4.json")));
    EXPECT_EQ(*EditStore::load(rec.movie), first);

    EditDocument second = first;
    second.split(4);
    // The empty list has to come back from the file as set but empty, not as unset.
    second.zooms = std::vector<ZoomRegion>{};
    ASSERT_TRUE(EditStore::save(second, rec.movie));
    EXPECT_EQ(*EditStore::load(rec.movie), second);
    // Hidden files are counted too, so one entry means that no temporary file stayed behind and
    // that the readable first version was not kept aside.
    EXPECT_EQ(QDir(rec.dir.filePath(".edits")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(EditStore, UnsavableDocumentLeavesThePreviousFileAndSaysSo) {
    TempRecording rec;
    const EditDocument good(8);
    ASSERT_TRUE(EditStore::save(good, rec.movie));
    const QByteArray before = rec.readSidecar(".json");

    EditDocument nan = good;
    nan.volume = std::numeric_limits<double>::infinity();
    EditDocument stopped = good;
    stopped.segments[0].speed = -1;
    // Infinity and a speed of -1 fail for different reasons while encoding, but both surface as
    // cannotEncode. The stored file is compared byte by byte, so even a rewrite with equal content
    // but other formatting would show.
    for (const EditDocument& bad : {nan, stopped}) {
        auto saved = EditStore::save(bad, rec.movie);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().code, DocumentError::Code::cannotEncode);
        EXPECT_FALSE(saved.error().message().isEmpty());
        EXPECT_EQ(rec.readSidecar(".json"), before);
    }
}

TEST(EditStore, TextThatIsNotUtf8IsReportedNotThrown) {
    TempRecording rec;
    const EditDocument good(8);
    ASSERT_TRUE(EditStore::save(good, rec.movie));
    const QByteArray before = rec.readSidecar(".json");

    EditDocument broken = good;
    broken.music = MusicSettings{};
    // The byte ff cannot occur in UTF-8, which makes the text impossible to write as JSON. The
    // escape ends at the dot; directly before a hex digit it would swallow that digit too.
    broken.music->file = "Song \xff.mp3";
    auto saved = EditStore::save(broken, rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DocumentError::Code::cannotEncode);
    EXPECT_EQ(rec.readSidecar(".json"), before);
}

TEST(EditStore, FailedWriteIsReported) {
    TempRecording rec;
    // The inner folder makes the blocking one non-empty, so it cannot be cleared away by a plain
    // folder removal either.
    ASSERT_TRUE(files::ensureFolder(rec.sidecar(".json") + "/blocker"));  // a folder where the file goes
    auto saved = EditStore::save(EditDocument(3), rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().code, DocumentError::Code::none);

    TempRecording unwritable;
    // The folder can be read and entered but not written, so .edits cannot be made inside it.
    QFile::setPermissions(unwritable.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    auto refused = EditStore::save(EditDocument(3), unwritable.movie);
    // Write permission comes back before the assertions, because a failing ASSERT leaves the test
    // at once and the temporary folder could then not be cleaned up.
    QFile::setPermissions(unwritable.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {  // root writes anyway
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, DocumentError::Code::cannotCreateFolder);
    }
}

TEST(EditStore, UnreadableStoredEditIsKeptAsideBeforeSaving) {
    TempRecording rec;
    // The stray space before "aspect" would vanish if the text were parsed and written again, so
    // the byte comparison below shows that the file was kept as it was.
    const QByteArray damaged = R"({"segments":[{"id":"x"}],"volume":1, "aspect":"cinema"})";
    rec.writeSidecar(".json", damaged);
    auto load = EditStore::load(rec.movie);
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error().code, DocumentError::Code::cannotDecode);

    ASSERT_TRUE(EditStore::save(EditDocument(5), rec.movie));
    EXPECT_EQ(rec.readSidecar(" (unreadable).json"), damaged);
    EXPECT_TRUE(EditStore::load(rec.movie));

    // A readable document is simply replaced; a second unreadable one gets its own name.
    ASSERT_TRUE(EditStore::save(EditDocument(6), rec.movie));
    EXPECT_FALSE(QFileInfo::exists(rec.sidecar(" (unreadable 2).json")));
    rec.writeSidecar(".json", "{");
    ASSERT_TRUE(EditStore::save(EditDocument(7), rec.movie));
    // The first kept name is taken, so the number starts at 2, and the older copy stays untouched.
    EXPECT_EQ(rec.readSidecar(" (unreadable 2).json"), "{");
    EXPECT_EQ(rec.readSidecar(" (unreadable).json"), damaged);
}

TEST(EditStore, SaveOnAFullDiskFailsAndKeepsTheStoredEdit) {
    test::FullFileSystem disk;
    if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
    const QString movie = disk.filePath("Clip.mp4");
    EditDocument first(12);
    ASSERT_TRUE(EditStore::save(first, movie));
    // Taken before the disk is filled, as the reference for showing that the failed save did not
    // cut or overwrite the stored file.
    const QByteArray before = *files::readAll(files::sidecarPath(movie, EditStore::suffix));
    ASSERT_TRUE(disk.fill());

    EditDocument second = first;
    second.split(4);
    second.captions = Captions{};
    auto saved = EditStore::save(second, movie);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DocumentError::Code::cannotWrite);
    // The error names the sidecar itself, not a temporary file that the write may have gone
    // through.
    EXPECT_EQ(saved.error().path, files::sidecarPath(movie, EditStore::suffix));
    EXPECT_EQ(*files::readAll(files::sidecarPath(movie, EditStore::suffix)), before);
    EXPECT_EQ(*EditStore::load(movie), first);
}

// Two editors of one recording: each save first looks whether the file is still the one its
// editor read or wrote last; another writer's version is kept aside, never replaced silently.
TEST(EditStore, AVersionWrittenByAnotherEditorIsKeptAside) {
    TempRecording rec;
    ASSERT_TRUE(EditStore::save(EditDocument(10), rec.movie));
    EditStore::StoredVersion first, second;
    ASSERT_TRUE(EditStore::load(rec.movie, first));
    ASSERT_TRUE(EditStore::load(rec.movie, second));
    // Both editors loaded the same file, so they hold equal versions. From here on each is changed
    // only by the saves it is passed to.
    EXPECT_EQ(first, second);

    EditDocument cut(10);
    cut.split(5);
    cut.segments.front().removed = true;
    // The file still matches first, so nothing is kept aside, and first now stands for the file
    // just written. The variable second still describes the original, which makes the next save a
    // conflict.
    auto one = EditStore::save(cut, rec.movie, first);
    ASSERT_TRUE(one);
    EXPECT_FALSE(one->keptAside);  // nobody else wrote meanwhile

    EditDocument louder(10);
    louder.volume = 0.5;
    auto two = EditStore::save(louder, rec.movie, second);
    ASSERT_TRUE(two);
    ASSERT_TRUE(two->keptAside);
    EXPECT_EQ(*two->keptAside, rec.sidecar(" (changed elsewhere).json"));
    // The later save still wins the main file; the cut made by the other editor lives on only in
    // the copy checked below.
    EXPECT_EQ(*EditStore::load(rec.movie), louder);
    const std::string keptText = rec.readSidecar(" (changed elsewhere).json").toStdString();
    auto keptCut = decodeJson<EditDocument>(std::string_view(keptText));
    ASSERT_TRUE(keptCut);
    EXPECT_EQ(*keptCut, cut);

    // The first editor saves again: the second's version goes aside under the next name.
    auto three = EditStore::save(cut, rec.movie, first);
    ASSERT_TRUE(three);
    ASSERT_TRUE(three->keptAside);
    EXPECT_EQ(*three->keptAside, rec.sidecar(" (changed elsewhere 2).json"));
    // Its own saves in a row keep nothing aside; nor does a save after the file was removed.
    ASSERT_TRUE(EditStore::save(louder, rec.movie, first));
    // The save just above updated first, so the file counts as this editor's own although its
    // content differs from what is now saved.
    EXPECT_FALSE(EditStore::save(cut, rec.movie, first)->keptAside);
    ASSERT_TRUE(QFile::remove(rec.sidecar(".json")));
    EXPECT_FALSE(EditStore::save(cut, rec.movie, first)->keptAside);

    // An editor that found no file keeps aside one that appeared since.
    TempRecording fresh;
    // A failed load also counts as knowledge: it records that there was no file, so the one
    // written by the plain save below is seen as another editor's.
    EditStore::StoredVersion none;
    EXPECT_FALSE(EditStore::load(fresh.movie, none));
    ASSERT_TRUE(EditStore::save(EditDocument(3), fresh.movie));
    EXPECT_TRUE(EditStore::save(EditDocument(4), fresh.movie, none)->keptAside);
}

// The longest name a recording gets keeps its edit, a copy kept aside and its exports' sidecars
// within the file system's 255 bytes a name.
TEST(EditStore, TheLongestMovieNameKeepsEveryNameMadeFromIt) {
    QTemporaryDir dir;
    const QString tooLong = dir.filePath(QString(300, QLatin1Char('m')) + ".mp4");
    const QString movie = sidecar::fittingMoviePath(tooLong);
    // The cut uses the whole budget. With 300 letters the name becomes 231 letters plus .mp4,
    // which is 235 bytes, as the next test spells out.
    EXPECT_EQ(files::fileName(movie).toUtf8().size(), 255 - sidecar::sidecarSuffixRoom);
    // Fitting is stable: a name that already fits comes back unchanged.
    EXPECT_EQ(sidecar::fittingMoviePath(movie), movie);
    EXPECT_TRUE(movie.endsWith(".mp4"));

    ASSERT_TRUE(EditStore::save(EditDocument(4), movie));
    EditStore::StoredVersion seen;  // as if it found no file: what is there goes aside
    auto saved = EditStore::save(EditDocument(5), movie, seen);
    ASSERT_TRUE(saved) << saved.error().detail.toStdString();
    ASSERT_TRUE(saved->keptAside);
    // 235 bytes plus the 25 of the ending would make 260, so the copy's name has to lose more of
    // the movie's name while the ending stays whole.
    EXPECT_LE(files::fileName(*saved->keptAside).toUtf8().size(), 255);
    EXPECT_TRUE(files::fileName(*saved->keptAside).endsWith(" (changed elsewhere).json"));
    EXPECT_EQ(EditStore::load(movie)->segments.back().end, 5);

    for (const char* extension : {"mp4", "gif"}) {
        const QString exported = EditStore::exportPath(movie, extension);
        // An export is a recording with sidecars of its own, so its name must already leave room
        // for them.
        EXPECT_EQ(sidecar::fittingMoviePath(exported), exported) << extension;
        EXPECT_TRUE(files::fileName(exported).endsWith(QStringLiteral(" Edited.") + extension));
    }
}

// A shortened name that another recording has (its movie, a link, or the journal of a take that
// starts) is numbered before its extension; a name that fits is left as asked.
TEST(EditStore, AShortenedMovieNameTakenAlreadyIsNumbered) {
    QTemporaryDir dir;
    const QString stem(300, QLatin1Char('m'));
    const QString shortened = dir.filePath(QString(231, QLatin1Char('m')) + ".mp4");
    // The letter that tells the names apart stands at position 301 and is cut off, so the names
    // ending in a, b and c all shorten to the same one.
    ASSERT_EQ(sidecar::fittingMoviePath(dir.filePath(stem + "a.mp4")), shortened);
    // The number takes four bytes, so four letters go: 227 + 4 + 4 is again 235.
    const QString second = dir.filePath(QString(227, QLatin1Char('m')) + " (2).mp4");
    const QString third = dir.filePath(QString(227, QLatin1Char('m')) + " (3).mp4");

    // The link points at nothing, so a check that follows links would call the name free. The
    // journal case has no movie at all, just the sidecar of a take.
    struct Case {
        const char* name;
        std::function<void()> take;  // makes the shortened name taken
    } cases[] = {
        {"movie", [&] { ASSERT_TRUE(files::createExclusively(shortened)); }},
        {"link", [&] { ASSERT_TRUE(QFile::link(dir.filePath("gone.mp4"), shortened)); }},
        {"journal of a take",
         [&] {
             // The folder has to exist before a file can be created in it.
             ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(shortened)));
             ASSERT_TRUE(files::createExclusively(files::sidecarPath(shortened, ".journal")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing ASSERT inside the lambda returns from the lambda only; the checks below still
        // run.
        c.take();
        EXPECT_EQ(sidecar::fittingMoviePath(dir.filePath(stem + "b.mp4")), second);
        ASSERT_TRUE(files::createExclusively(second));
        EXPECT_EQ(sidecar::fittingMoviePath(dir.filePath(stem + "c.mp4")), third);
        EXPECT_LE(files::fileName(third).toUtf8().size(), 255 - sidecar::sidecarSuffixRoom);
        // Clears the name, the numbered one and the sidecar folder, so that the next case is
        // blocked by its own means alone. The third name was never created.
        QFile::remove(shortened);
        QFile::remove(second);
        QDir(files::sidecarFolder(shortened)).removeRecursively();
    }
    // A name that fits is the caller's to use or be refused.
    const QString fits = dir.filePath("Clip.mp4");
    ASSERT_TRUE(files::createExclusively(fits));
    EXPECT_EQ(sidecar::fittingMoviePath(fits), fits);
}

TEST(EditStore, ExportNames) {
    // The first free name wins. With the plain name and 2 taken it is 3, but with only 2 present
    // the plain name is still free. Only the last extension is dropped, so a.b.mp4 gives "a.b
    // Edited.mov".
    struct Case {
        QStringList present;
        QString movie;
        QString extension;
        QString expected;
    } cases[] = {
        {{}, "Clip.mp4", "mp4", "Clip Edited.mp4"},
        {{"Clip Edited.mp4", "Clip Edited 2.mp4"}, "Clip.mp4", "mp4", "Clip Edited 3.mp4"},
        {{"Clip Edited 2.mp4"}, "Clip.mp4", "mp4", "Clip Edited.mp4"},
        {{"Clip Edited.mp4"}, "Clip.mp4", "gif", "Clip Edited.gif"},
        {{}, "a.b.mp4", "mov", "a.b Edited.mov"},
        {{"Clip Edited.mov/"}, "Clip.mp4", "mov", "Clip Edited 2.mov"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.present) {
            // A trailing slash in the table stands for a folder, which takes a name just as a file
            // does.
            if (name.endsWith('/')) {
                ASSERT_TRUE(QDir().mkpath(dir.filePath(name)));
            } else {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        EXPECT_EQ(EditStore::exportPath(dir.filePath(c.movie), c.extension), dir.filePath(c.expected))
            << c.expected.toStdString();
    }
}
