// The journal a recording keeps its sidecars in while it records, and what the next scan does
// with the journal of a killed recording.
#include "document/RecordingJournal.h"

#include "TempRecording.h"
#include "document/CameraTrackStore.h"
#include "support/HeaderOnlyMovie.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

CursorTrack journalSamples(std::initializer_list<double> times, std::vector<double> clicks = {}) {
    CursorTrack t;
    t.showsCursor = false;
    for (double time : times) t.append(CursorSample{{time / 10, 0.3f}, 0.01, CursorKind::hand, true}, time);
    t.clicks = std::move(clicks);
    return t;
}

// Two stretches of a recording: the camera moved once, pointer samples and a click, a layout
// change, and the screen movie under way.
std::vector<RecordingJournal::Entries> twoStretches() {
    RecordingJournal::Entries a;
    a.cameraRegions = {CameraRegion{0, Rect(0.6, 0.6, 0.3, 0.3)}};
    a.cursorTrack = journalSamples({0, 0.5, 1.0}, {0.5});
    a.sourceInfo.emplace();
    a.sourceInfo->frames = {SourceInfo::Frame{0, Layout{}, std::nullopt}};
    a.sourceInfo->hasScreen = true;
    RecordingJournal::Entries b;
    b.cameraRegions = {CameraRegion{1.5, Rect(0.1, 0.6, 0.3, 0.3)}};
    b.cursorTrack = journalSamples({1.5, 2.0});
    b.sourceInfo.emplace();
    Layout split;
    split.split = 0.6;
    b.sourceInfo->frames = {SourceInfo::Frame{1.8, split, Rect(0, 0, 0.5, 0.5)}};
    b.sourceInfo->hasScreen = true;
    return {a, b};
}

RecordingJournal::Entries mergedStretches(std::vector<RecordingJournal::Entries> stretches) {
    RecordingJournal::Entries all;
    for (auto& s : stretches) all.append(std::move(s));
    return all;
}

void writeJournalTestFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(RecordingJournal, ReadsBackEveryWholeLineAsOneRecordingAndLeavesOutALineCutShort) {
    TempRecording r;
    const auto stretches = twoStretches();
    {
        auto journal = RecordingJournal::create(r.movie);
        ASSERT_TRUE(journal);
        for (const auto& s : stretches) ASSERT_TRUE(journal->append(s));
        // The journal of one recording is never opened twice.
        EXPECT_FALSE(RecordingJournal::create(r.movie));
        EXPECT_TRUE(RecordingJournal::isRecording(r.movie));
    }
    EXPECT_FALSE(RecordingJournal::isRecording(r.movie)) << "the claim goes with the writer";
    // A kill in the middle of the next line.
    QFile f(r.sidecar(RecordingJournal::suffix));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(R"({"camera":[{"time":2.5,"rect":[[0.1,)");
    f.close();

    auto read = RecordingJournal::read(r.movie);
    ASSERT_TRUE(read);
    const auto expected = mergedStretches(stretches);
    EXPECT_EQ(read->cameraRegions, expected.cameraRegions);
    ASSERT_TRUE(read->cursorTrack);
    EXPECT_EQ(*read->cursorTrack, *expected.cursorTrack);
    EXPECT_EQ(read->cursorTrack->t, (std::vector<double>{0, 0.5, 1.0, 1.5, 2.0}));
    ASSERT_TRUE(read->sourceInfo);
    EXPECT_EQ(*read->sourceInfo, *expected.sourceInfo);
    EXPECT_EQ(read->sourceInfo->frames.size(), 2u);
}

// What the next scan finds of each kind of take in a recordings folder.
TEST(RecordingJournal, TheNextScanFinishesWhatKilledRecordingsLeft) {
    TempRecording r;
    const QString folder = r.dir.path();
    const auto path = [&](const char* name) { return r.dir.filePath(QString::fromLatin1(name)); };
    const auto journalOf = [](const QString& movie) { return files::sidecarPath(movie, RecordingJournal::suffix); };
    const auto stretches = twoStretches();
    const auto leaveJournal = [&](const QString& movie) {
        auto journal = RecordingJournal::create(movie);
        ASSERT_TRUE(journal);
        for (const auto& s : stretches) ASSERT_TRUE(journal->append(s));
    };

    // Killed before any media: an empty movie, an empty screen movie and the journal.
    const QString empty = path("Empty.mp4");
    writeJournalTestFile(empty, {});
    leaveJournal(empty);
    writeJournalTestFile(files::sidecarPath(empty, ".screen.mov"), {});
    // Killed between its header and its first fragment: a movie that holds no media, and the
    // header of a camera movie.
    const QString headerOnly = path("Header only.mp4");
    ASSERT_TRUE(test::writeHeaderOnlyMovie(headerOnly));
    leaveJournal(headerOnly);
    ASSERT_TRUE(test::writeHeaderOnlyMovie(files::sidecarPath(headerOnly, ".camera.mov")));
    // Killed later: a movie with media; its screen movie got no fragment of its own, and its
    // camera movie its header alone.
    const QString killed = path("Killed.mp4");
    writeJournalTestFile(killed, "media");
    leaveJournal(killed);
    writeJournalTestFile(files::sidecarPath(killed, ".screen.mov"), {});
    ASSERT_TRUE(test::writeHeaderOnlyMovie(files::sidecarPath(killed, ".camera.mov")));
    // Killed before its first checkpoint: a movie with media, a journal without a line, and
    // source movies killed before their first fragments (empty, or their header alone).
    const QString early = path("Early.mp4");
    writeJournalTestFile(early, "media");
    ASSERT_TRUE(RecordingJournal::create(early));
    writeJournalTestFile(files::sidecarPath(early, ".screen.mov"), {});
    ASSERT_TRUE(test::writeHeaderOnlyMovie(files::sidecarPath(early, ".camera.mov")));
    // The movie went (to the Trash) before any scan, and left an empty screen movie.
    const QString earlyGone = path("Early gone.mp4");
    ASSERT_TRUE(RecordingJournal::create(earlyGone));
    writeJournalTestFile(files::sidecarPath(earlyGone, ".screen.mov"), {});
    // Still recording: the journal is claimed.
    const QString running = path("Running.mp4");
    writeJournalTestFile(running, {});
    auto claimed = RecordingJournal::create(running);
    ASSERT_TRUE(claimed);
    // The movie went (to the Trash) before any scan.
    const QString gone = path("Gone.mp4");
    leaveJournal(gone);

    EXPECT_EQ(RecordingJournal::recoverLeftovers(folder), 6);

    EXPECT_FALSE(QFileInfo::exists(empty)) << "a movie without media is removed";
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(empty, ".screen.mov")));
    EXPECT_FALSE(QFileInfo::exists(journalOf(empty)));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(empty, CursorTrackStore::suffix)));

    EXPECT_FALSE(QFileInfo::exists(headerOnly)) << "a movie with a header and no media is removed";
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(headerOnly, ".camera.mov")));
    EXPECT_FALSE(QFileInfo::exists(journalOf(headerOnly)));

    EXPECT_TRUE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(killed, ".camera.mov"))) << "a source movie without media goes";
    EXPECT_FALSE(QFileInfo::exists(journalOf(killed)));
    const auto expected = mergedStretches(stretches);
    EXPECT_EQ(CameraTrackStore::load(killed).valueOr({}), expected.cameraRegions);
    auto cursor = CursorTrackStore::load(killed);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, *expected.cursorTrack);
    EXPECT_FALSE(SourceStore::load(killed)) << "no source movie with media, no sources description";

    EXPECT_TRUE(QFileInfo::exists(running)) << "a recording under way is left alone";
    EXPECT_TRUE(QFileInfo::exists(journalOf(running)));
    EXPECT_TRUE(RecordingJournal::isRecording(running));

    EXPECT_FALSE(QFileInfo::exists(journalOf(gone)));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(gone, CursorTrackStore::suffix)));

    EXPECT_TRUE(QFileInfo::exists(early));
    EXPECT_FALSE(QFileInfo::exists(journalOf(early)));
    for (const char* source : {".screen.mov", ".camera.mov"})
        EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(early, source))) << source << " without media goes";
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(earlyGone, ".screen.mov")));
    EXPECT_FALSE(QFileInfo::exists(journalOf(earlyGone)));
}

}  // namespace
