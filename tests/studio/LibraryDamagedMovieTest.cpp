// Damaged movies in the recordings folder: listed as recordings whose length and picture cannot
// be read, without reading them at any cost; and a library going away stops the reads of its
// loads instead of waiting for them.
#include "studio/Library.h"

#include "studio/LibraryFixtures.h"
#include "studio/RecordingKind.h"
#include "support/DamagedMovie.h"
#include "support/MessageWatch.h"
#include "support/MovieCopies.h"
#include "support/PeakMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

using namespace tessary;
using namespace tessary::test;

namespace {

bool isStoppedRead(QtMsgType, const QString& message) { return message.startsWith(QStringLiteral("a read was stopped")); }
using StoppedReads = MessageWatch<isStoppedRead>;

}  // namespace

// Each damaged form of a recording's screen movie (one byte of the sample count of a
// fragment's run of picture or sound changed) and of a finished movie (every sample declared
// 2 GB, a constant sample size for 84 million samples, a length of all ones) ends loaded as a
// damaged recording: its kind says so, with no length and no picture, though it was wanted for
// its card, and the loads cost what reading a whole movie would. The undamaged movie beside
// them gets both.
TEST(LibraryDamagedMovieTest, ADamagedMovieIsListedAsDamagedWithoutLengthOrPicture) {
    TempLibraryFolder f;
    const QString whole = f.path(QStringLiteral("Whole.mov"));
    ASSERT_TRUE(writeFragmentedMovie(whole, 3));
    const QString withSound = f.dir.filePath(QStringLiteral("With sound.mov"));
    ASSERT_TRUE(writeFragmentedMovie(withSound, 2, true));
    struct Case {
        const char* name;
        QString from;
        int run;  // which run of the movie, in file order
        int offset;
        char value;
    };
    const Case cases[] = {
        {"Run Top Byte.mov", whole, 0, 4, 0x05},
        {"Last Run Second Byte.mov", whole, 2, 5, 0x7f},
        {"Sound Run.mov", withSound, 1, 4, 0x02},
    };
    QStringList damaged;
    for (const Case& c : cases) {
        const QString path = f.path(QLatin1String(c.name));
        ASSERT_TRUE(QFile::copy(c.from, path));
        ASSERT_TRUE(setBoxByte(path, "moof/traf/trun", c.offset, c.value, c.run)) << c.name;
        damaged << path;
    }
    const QString finished = f.dir.filePath(QStringLiteral("Finished.mp4"));
    ASSERT_TRUE(writeFinishedMovie(finished));
    QFile source(finished);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray finishedBytes = source.readAll();
    for (const MovieDamage& damage : movieDamages()) {
        const std::string_view name(damage.name);
        if (name != "sample_sizes_2GB_each" && name != "sample_sizes_constant_huge_count_and_huge_chunks" &&
            name != "movie_length_all_ones")
            continue;
        QByteArray bytes = finishedBytes;
        ASSERT_TRUE(damage.apply(bytes)) << damage.name;
        const QString path = f.path(QLatin1String(damage.name) + QStringLiteral(".mp4"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        damaged << path;
    }

    PeakMemory memory;
    Library library(optionsFor(f));
    for (const QString& path : damaged + QStringList{whole}) library.want(path);
    ASSERT_TRUE(waitUntil("every recording's details", [&] {
        return library.runningLoads() == 0 && library.wantedQueue().isEmpty() && library.unreadCount() == 0 &&
               library.kinds().size() == damaged.size() + 1;
    }));
    EXPECT_LT(memory.extraMb(), 256) << "what the loads took";
    for (const QString& path : damaged) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(library.durations().contains(path)) << library.durations().value(path) << " s";
        EXPECT_FALSE(library.pictures()->thumbnails().contains(path));
        EXPECT_EQ(library.kinds().value(path), RecordingKind::damaged);
    }
    EXPECT_GT(library.durations().value(whole), 0.3);
    EXPECT_TRUE(library.pictures()->thumbnails().contains(whole));
}

// A library destroyed while its detail load reads a movie does not wait for the read to end:
// the read is stopped where it stands.
TEST(LibraryDamagedMovieTest, DestroyingTheLibraryStopsTheReadsOfItsLoads) {
    TempLibraryFolder f;
    const QString movie = f.path(QStringLiteral("Talk.mp4"));
    writeNumberedMovie(movie, 1280, 720, 3.0, 30);
    StoppedReads stopped;
    {
        // The newest recording is the hero: its load starts with the library.
        auto library = std::make_unique<Library>(optionsFor(f));
        ASSERT_EQ(library->runningLoads(), 1);
    }
    EXPECT_TRUE(stopped.text().contains(movie)) << "stopped: " << stopped.text().toStdString();
}

// Movies whose damage only the whole opening shows: a thousand copies of one track (the
// stream-info pass opens a decoder for each), and Matroska under a movie's name whose cue list
// costs the square of its points at the first seek. A library destroyed while it tries the
// newest stops the trial where it stands; a library that loads them lists both as damaged.
TEST(LibraryDamagedMovieTest, DamageOnlyTheWholeOpeningShowsIsListedAsDamaged) {
    TempLibraryFolder f;
    const QString second = f.dir.filePath(QStringLiteral("Second.mov"));
    ASSERT_TRUE(writeRecordedSecond(second));
    const QString tracks = f.path(QStringLiteral("Thousand tracks.mov"));
    ASSERT_TRUE(writeManyTrackMovie(second, tracks, 1000));
    const QString cues = f.path(QStringLiteral("Take.mp4"));
    ASSERT_TRUE(writeMatroskaWithCues(second, cues, 200'000));
    {
        StoppedReads stopped;
        auto library = std::make_unique<Library>(optionsFor(f));
        ASSERT_GE(library->runningLoads(), 1);
        library.reset();
        EXPECT_TRUE(stopped.text().contains(cues)) << "stopped: " << stopped.text().toStdString();
    }

    PeakMemory memory;
    Library library(optionsFor(f));
    library.want(tracks);
    library.want(cues);
    ASSERT_TRUE(waitUntil("both recordings' details", [&] {
        return library.runningLoads() == 0 && library.wantedQueue().isEmpty() && library.kinds().size() == 2;
    }));
    EXPECT_LT(memory.extraMb(), 256) << "what the loads took";
    for (const QString& path : {tracks, cues}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(library.kinds().value(path), RecordingKind::damaged);
        EXPECT_FALSE(library.durations().contains(path));
    }
}
