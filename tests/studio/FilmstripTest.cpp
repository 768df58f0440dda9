// Skimming filmstrips: the frames of a strip, the strips kept, and loads cancelled by the page.
#include "studio/Filmstrip.h"
#include "studio/Library.h"

#include "studio/LibraryFixtures.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

TEST(FilmstripTest, SixteenFramesSpreadOverTheRecording) {
    TempLibraryFolder f;
    const QString movie = f.path("Long.mp4");
    writeNumberedMovie(movie, 640, 360, 16.0);  // frame n at n / 10 s
    const std::atomic_bool notCancelled = false;
    const auto frames = Filmstrip::make(movie, 480, notCancelled);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 16u);
    for (int i = 0; i < 16; ++i) {
        const QImage& frame = (*frames)[std::size_t(i)];
        EXPECT_EQ(frame.size(), QSize(480, 270)) << i;
        // (i + 0.5) s, within a tenth of a second: frame 5 + 10 i, give or take one.
        EXPECT_NEAR(frameNumber(frame), 5 + 10 * i, 1) << i;
    }
    const std::atomic_bool cancelled = true;
    EXPECT_FALSE(Filmstrip::make(movie, 480, cancelled));
    EXPECT_TRUE(Filmstrip::make(f.path("missing.mp4"), 480, notCancelled)->empty());
}

TEST(FilmstripTest, AFifthStripPushesOutTheOldest) {
    TempLibraryFolder f;
    QStringList movies;
    writeNumberedMovie(f.path("Clip 0.mp4"), 160, 90, 1.0);
    movies << f.path("Clip 0.mp4");
    for (int i = 1; i < 5; ++i) {
        movies << f.path(QStringLiteral("Clip %1.mp4").arg(i));
        ASSERT_TRUE(QFile::copy(movies[0], movies.back()));
    }
    Library library(optionsFor(f));
    LibraryPictures* pictures = library.pictures();
    for (const QString& movie : movies) {
        library.loadFilmstrip(movie, false);
        library.loadFilmstrip(movie, false);  // a second call while it waits starts nothing more
        ASSERT_TRUE(library.isLoadingFilmstrip(movie));
        ASSERT_TRUE(waitUntil([&] { return pictures->filmstrips().contains(movie); }));
        EXPECT_FALSE(library.isLoadingFilmstrip(movie));
        EXPECT_EQ(pictures->filmstripLength(movie), 16);
    }
    EXPECT_EQ(pictures->filmstrips().size(), 4);
    EXPECT_FALSE(pictures->filmstrips().contains(movies[0]));
    // A published strip is not loaded again; a refreshed one is.
    library.loadFilmstrip(movies[4], false);
    EXPECT_FALSE(library.isLoadingFilmstrip(movies[4]));
    library.refresh(movies[4]);
    EXPECT_FALSE(pictures->filmstrips().contains(movies[4]));
    library.loadFilmstrip(movies[4], false);
    EXPECT_TRUE(library.isLoadingFilmstrip(movies[4]));
    ASSERT_TRUE(waitUntil([&] { return pictures->filmstrips().contains(movies[4]); }));
}

TEST(FilmstripTimingTest, ACancelledLoadPublishesNothingAndLeavesANewerLoadAlone) {
    TempLibraryFolder f;
    const QString movie = f.path("Clip.mp4");
    writeNumberedMovie(movie, 160, 90, 2.0);
    Library library(optionsFor(f));
    LibraryPictures* pictures = library.pictures();

    // Cancelled during the wait: no entry, and no strip ever.
    library.loadFilmstrip(movie, false);
    library.cancelFilmstrip(movie);
    EXPECT_FALSE(library.isLoadingFilmstrip(movie));
    runEventsFor(400);
    EXPECT_FALSE(pictures->filmstrips().contains(movie));

    // Cancelled at 60 ms and asked for again: when the first load's wait ends (120 ms) it must
    // not take the second load's entry with it.
    library.loadFilmstrip(movie, false);
    runEventsFor(60);
    library.cancelFilmstrip(movie);
    library.loadFilmstrip(movie, false);
    // Until the strip is there, the second load stays listed (whenever the first wait ends).
    bool entryLost = false;
    ASSERT_TRUE(waitUntil("the second load's strip", [&] {
        const bool there = pictures->filmstrips().contains(movie);
        if (!there && !library.isLoadingFilmstrip(movie)) entryLost = true;
        return there;
    }));
    EXPECT_FALSE(entryLost) << "the second load's entry went before its strip came";
    EXPECT_FALSE(library.isLoadingFilmstrip(movie));
    EXPECT_EQ(pictures->filmstripLength(movie), 16);
}
