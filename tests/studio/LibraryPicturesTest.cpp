// The library's detail loader and pictures: the queue and its limits, the thumbnails kept, the
// hero picture, the cache on disk, and what a recording leaving the folder takes with it.
#include "studio/Library.h"

#include "document/EditStore.h"
#include "platform/files/Files.h"
#include "studio/LibraryDetails.h"
#include "studio/LibraryFixtures.h"
#include "studio/RecordingKind.h"
#include "studio/ThumbnailCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A stand-in recording that is not a movie, with its pictures already in the cache: its loads
// are quick and give exactly the cached pictures.
void writeCachedRecording(const TempLibraryFolder& f, const QString& name, QColor colour = Qt::gray) {
    const QString path = f.path(name);
    writeFile(path, "not a movie");
    QImage card(32, 18, QImage::Format_RGB32), hero(64, 36, QImage::Format_RGB32);
    card.fill(colour);
    hero.fill(colour);
    const double stamp = RecordingProbe::changeStamp(path);
    ASSERT_TRUE(ThumbnailCache::write(card, ThumbnailCache::cacheFile(f.cache, path, stamp, false)));
    ASSERT_TRUE(ThumbnailCache::write(hero, ThumbnailCache::cacheFile(f.cache, path, stamp, true)));
}

void writeIndexFor(const TempLibraryFolder& f, const QStringList& names) {
    LibraryIndex::Entries entries;
    for (const QString& name : names) entries.insert(name, {QFileInfo(f.path(name)).size(), 2, 1.0});
    ASSERT_TRUE(LibraryIndex::write(entries, f.folder));
}

bool idle(const Library& library) { return library.runningLoads() == 0 && library.wantedQueue().isEmpty(); }

}  // namespace

TEST(LibraryPicturesTest, ThumbnailsAreKeptInTheApplicationsCacheFolder) {
    EXPECT_EQ(ThumbnailCache::folder(), files::cacheFolder() + QStringLiteral("/Thumbnails"));
}

TEST(LibraryPicturesTest, CardAndHeroPicturesOfAVerticalRecording) {
    TempLibraryFolder f;
    const QString movie = f.path("Talk.mp4");
    writeNumberedMovie(movie, 1080, 1920, 1.0);
    Library library(optionsFor(f));  // the newest recording is the hero: wanted at once
    LibraryPictures* pictures = library.pictures();
    ASSERT_TRUE(waitUntil([&] { return pictures->heroPath() == movie && pictures->thumbnails().contains(movie); }));
    EXPECT_EQ(pictures->thumbnail(movie).size(), QSize(360, 640));
    EXPECT_EQ(pictures->hero().image.size(), QSize(720, 1280));
    EXPECT_EQ(frameNumber(pictures->thumbnail(movie)), 4);  // 0.4 s at 10 frames a second
    EXPECT_EQ(library.kinds().value(movie), RecordingKind::cameraVertical);
    EXPECT_NEAR(library.durations().value(movie), 1.0, 0.01);

    const double stamp = RecordingProbe::changeStamp(movie);
    const QString card = ThumbnailCache::cacheFile(f.cache, movie, stamp, false);
    const QString large = ThumbnailCache::cacheFile(f.cache, movie, stamp, true);
    EXPECT_EQ(ThumbnailCache::read(card).size(), QSize(360, 640));
    EXPECT_EQ(ThumbnailCache::read(large).size(), QSize(720, 1280));
    // The index learnt the recording, so the next launch opens nothing.
    library.flushIndex();
    const auto entry = LibraryIndex::read(f.folder).value("Talk.mp4");
    EXPECT_EQ(entry.kind, rawValue(RecordingKind::cameraVertical));
    EXPECT_EQ(entry.bytes, QFileInfo(movie).size());

    // Unchanged: refresh publishes the pictures read back from the cache. We mark the cached card
    // so that reading it back is visible.
    QImage marked(360, 640, QImage::Format_RGB32);
    marked.fill(frameColour(200));
    ASSERT_TRUE(ThumbnailCache::write(marked, card));
    library.refresh(movie);
    ASSERT_TRUE(waitUntil([&] { return frameNumber(pictures->thumbnail(movie)) == 200; }));

    // Edited a second later: new pictures are made under new names.
    const QString edit = files::sidecarPath(movie, EditStore::suffix);
    writeFile(edit, "{}");
    QFile e(edit);
    ASSERT_TRUE(e.open(QIODevice::ReadWrite));
    ASSERT_TRUE(e.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(stamp * 1000) + 5000), QFileDevice::FileModificationTime));
    e.close();
    library.refresh(movie);
    ASSERT_TRUE(waitUntil([&] { return frameNumber(pictures->thumbnail(movie)) == 4 && idle(library); }));
    const double edited = RecordingProbe::changeStamp(movie);
    EXPECT_TRUE(QFileInfo::exists(ThumbnailCache::cacheFile(f.cache, movie, edited, false)));
    EXPECT_TRUE(QFileInfo::exists(ThumbnailCache::cacheFile(f.cache, movie, edited, true)));
}

TEST(LibraryPicturesTest, CardAndHeroShowTheEditOfThisVersionOfTheRecording) {
    TempLibraryFolder f;
    const QString movie = f.path("Talk.mp4");
    writeNumberedMovie(movie, 180, 320, 1.0);
    CameraLook blackAndWhite;
    blackAndWhite.mono = true;
    const auto withLook = [&](double end) {
        EditDocument d(end);
        d.look = blackAndWhite;
        return d;
    };
    EditDocument volumeOnly(1.0);
    volumeOnly.volume = 0.5;
    struct Case {
        const char* what;
        std::optional<EditDocument> edit;
        bool edited;  // the pictures show the edit's black and white
    };
    const Case cases[] = {
        {"no edit", std::nullopt, false},
        {"an edit that leaves the picture", volumeOnly, false},
        {"a black and white look", withLook(1.0), true},
        {"the look of a shorter version of the recording", withLook(0.5), false},
    };
    int run = 0;
    for (const Case& c : cases) {
        const QString edit = files::sidecarPath(movie, EditStore::suffix);
        QFile::remove(edit);
        if (c.edit) {
            ASSERT_TRUE(EditStore::save(*c.edit, movie).ok()) << c.what;
        }
        // A cache of its own per case: the edits are saved within the same second.
        const QString cache = f.dir.filePath(QStringLiteral("Cache%1").arg(++run));
        const LibraryDetails details = LibraryDetails::load(movie, std::nullopt, true, true, cache);
        EXPECT_EQ(details.kind, RecordingKind::cameraVertical) << c.what;
        ASSERT_TRUE(details.duration) << c.what;
        EXPECT_NEAR(*details.duration, 1.0, 0.01) << c.what;
        for (const QImage& picture : {details.thumbnail, details.large}) {
            ASSERT_FALSE(picture.isNull()) << c.what;
            EXPECT_NEAR(double(picture.width()) / picture.height(), 180.0 / 320, 0.01) << c.what;
            const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            const bool grey = std::abs(centre.red() - centre.blue()) < 24;
            EXPECT_EQ(grey, c.edited) << c.what << " " << centre.name().toStdString();
            if (!c.edited) {
                EXPECT_EQ(frameNumber(picture), 4) << c.what;  // 0.4 s at 10 frames a second
            }
        }
    }
}

TEST(LibraryPicturesTest, AtMostThreeLoadsAtOnceNewestRequestFirst) {
    TempLibraryFolder f;
    // Exports with trusted index entries: no hero and no background sweep to start with.
    const QStringList names{"A Edited.mp4", "B Edited.mp4", "C Edited.mp4", "D Edited.mp4"};
    for (const QString& name : names) writeCachedRecording(f, name);
    writeIndexFor(f, names);
    Library library(optionsFor(f));
    ASSERT_EQ(library.runningLoads(), 0);
    for (const QString& name : names) library.want(f.path(name));
    EXPECT_EQ(library.runningLoads(), 3);
    EXPECT_EQ(library.wantedQueue(), QStringList{f.path("D Edited.mp4")});  // the fourth waits for a free load
    ASSERT_TRUE(waitUntil([&] { return library.pictures()->thumbnails().size() == 4; }));
    EXPECT_TRUE(idle(library));
}

TEST(LibraryPicturesTest, TheQueueKeepsTheNewest120Requests) {
    TempLibraryFolder f;
    const QStringList names{"A Edited.mp4", "B Edited.mp4", "C Edited.mp4"};
    for (const QString& name : names) writeCachedRecording(f, name);
    writeIndexFor(f, names);
    Library library(optionsFor(f));
    for (const QString& name : names) library.want(f.path(name));  // three loads hold the queue
    ASSERT_EQ(library.runningLoads(), 3);
    for (int i = 0; i < 121; ++i) library.want(f.path(QStringLiteral("Card %1.mp4").arg(i)));
    library.want(f.path("Card 5.mp4"));  // a repeated request moves to the newest end
    const QStringList& wanted = library.wantedQueue();
    ASSERT_EQ(wanted.size(), 120);
    EXPECT_EQ(wanted.front(), f.path("Card 1.mp4"));
    EXPECT_EQ(wanted.back(), f.path("Card 5.mp4"));
    EXPECT_EQ(wanted.count(f.path("Card 5.mp4")), 1);
    // Requests for files that are not listed are dropped without a load.
    ASSERT_TRUE(waitUntil([&] { return idle(library); }));
}

TEST(LibraryPicturesTest, TwoHundredThumbnailsLeastRecentlyUsedGoFirstButNeverTheHeros) {
    TempLibraryFolder f;
    QStringList others;
    for (int i = 0; i < 201; ++i) {
        others << QStringLiteral("Clip %1 Edited.mp4").arg(i, 3, 10, QLatin1Char('0'));
        writeCachedRecording(f, others.back());
    }
    QThread::msleep(20);
    writeCachedRecording(f, "Hero.mp4", Qt::red);  // the newest recording that is not an export
    QStringList all = others;
    all << "Hero.mp4";
    writeIndexFor(f, all);
    Library library(optionsFor(f));
    const QString hero = f.path("Hero.mp4");
    LibraryPictures* pictures = library.pictures();
    ASSERT_TRUE(waitUntil([&] { return pictures->heroPath() == hero && idle(library); }));

    const auto show = [&](const QString& name) {
        library.want(f.path(name));
        ASSERT_TRUE(waitUntil([&] { return pictures->thumbnails().contains(f.path(name)) && idle(library); }))
            << name.toStdString();
    };
    for (int i = 0; i < 199; ++i) show(others[i]);
    ASSERT_EQ(pictures->thumbnails().size(), 200);
    show(others[0]);    // used again: now the most recent
    show(others[199]);  // the 201st: the least recently used is the hero's, which stays
    EXPECT_EQ(pictures->thumbnails().size(), 201);
    EXPECT_TRUE(pictures->thumbnails().contains(hero));
    show(others[200]);  // the 202nd: the least recently used card goes
    EXPECT_EQ(pictures->thumbnails().size(), 201);
    EXPECT_TRUE(pictures->thumbnails().contains(hero));
    EXPECT_TRUE(pictures->thumbnails().contains(f.path(others[0])));
    EXPECT_FALSE(pictures->thumbnails().contains(f.path(others[1])));
    const QColor heroColour = pictures->hero().image.pixelColor(1, 1);
    EXPECT_GT(heroColour.red(), 240);
    EXPECT_LT(heroColour.green(), 15);
}

TEST(LibraryPicturesTest, ARecordingLeavingTheFolderTakesItsPicturesKindAndDuration) {
    TempLibraryFolder f;
    writeCachedRecording(f, "A Edited.mp4");
    writeCachedRecording(f, "B Edited.mp4");
    writeIndexFor(f, {"A Edited.mp4", "B Edited.mp4"});
    Library library(optionsFor(f));
    const QString a = f.path("A Edited.mp4");
    library.want(a);
    library.loadFilmstrip(a, false);  // not a movie: an empty strip, published all the same
    LibraryPictures* pictures = library.pictures();
    ASSERT_TRUE(waitUntil([&] { return pictures->thumbnails().contains(a) && pictures->filmstrips().contains(a); }));
    library.want(f.path("B Edited.mp4"));
    ASSERT_TRUE(waitUntil([&] { return idle(library); }));
    ASSERT_TRUE(library.kinds().contains(a));
    ASSERT_TRUE(library.durations().contains(a));

    ASSERT_TRUE(QFile::remove(a));
    library.reload();
    ASSERT_TRUE(waitUntil([&] { return !library.isScanning(); }));
    EXPECT_EQ(library.count(), 1);
    EXPECT_FALSE(pictures->thumbnails().contains(a));
    EXPECT_FALSE(pictures->filmstrips().contains(a));
    EXPECT_FALSE(library.kinds().contains(a));
    EXPECT_FALSE(library.durations().contains(a));
    EXPECT_TRUE(pictures->thumbnails().contains(f.path("B Edited.mp4")));
    library.flushIndex();
    EXPECT_TRUE(LibraryIndex::read(f.folder).contains("A Edited.mp4"));  // entries are never removed
}
