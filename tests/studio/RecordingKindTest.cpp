// Kind detection and the change stamp of a recording, and the names of its cached pictures.
#include "studio/RecordingKind.h"

#include "document/CameraTrackStore.h"
#include "document/EditStore.h"
#include "document/SourceInfo.h"
#include "studio/LibraryFixtures.h"
#include "studio/ThumbnailCache.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

// Gives the two frames different modes, so a kind wrongly taken from the later frame would show.
// Desktop followed by dual, for example, must be detected as desktop.
SourceInfo sourcesStartingIn(CaptureMode first, CaptureMode later) {
    SourceInfo info;
    Layout a, b;
    a.mode = first;
    b.mode = later;
    info.frames = {{0, a, std::nullopt}, {1, b, std::nullopt}};
    return info;
}

// Sizes are fractions of the whole picture, so 1 by 1 is a full frame. The origin stays at 0, 0,
// leaving only width and height to vary between cases.
CameraRegion region(double width, double height) { return {0, Rect{0, 0, width, height}}; }

// `ReadWrite` keeps the file's content, and Qt needs the file open to set its time. A failed
// ASSERT leaves only this helper; the calling test goes on.
void setModified(const QString& path, qint64 seconds) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(seconds), QFileDevice::FileModificationTime));
}

}  // namespace

// The sources sidecar is asked first, then the camera regions, then the shape of the movie. A step
// that settles nothing passes the decision on: a first frame in camera mode, or regions that are
// all full frames.
TEST(RecordingKindTest, DetectedFromSidecarsThenTheMovie) {
    TempLibraryFolder f;
    // Movies of each shape, three frames each.
    const QString landscape = f.path("landscape.mp4"), vertical = f.path("vertical.mp4"), square = f.path("square.mp4");
    writeNumberedMovie(landscape, 192, 108, 0.3);
    writeNumberedMovie(vertical, 108, 192, 0.3);
    writeNumberedMovie(square, 108, 108, 0.3);
    const QString notAMovie = f.path("junk.mp4");
    writeFile(notAMovie, "junk");

    struct Case {
        const char* name;
        QString movie;
        std::optional<SourceInfo> sources;
        std::vector<CameraRegion> regions;
        RecordingKind kind;
    };
    // The region cases expect a kind that the movie's shape alone would not give, except where the
    // regions should decide nothing. A full-width region of half height means dual, wherever it
    // stands in the list; one 0.3 wide means desktop. A square or unreadable movie counts as
    // vertical, so landscape needs a width greater than the height.
    const Case cases[] = {
        {"sources in dual beat regions and movie",
         landscape,
         sourcesStartingIn(CaptureMode::dual, CaptureMode::camera),
         {region(0.3, 0.3)},
         RecordingKind::dual},
        {"sources in desktop", vertical, sourcesStartingIn(CaptureMode::desktop, CaptureMode::dual), {}, RecordingKind::desktop},
        {"first frame in camera mode goes on",
         landscape,
         sourcesStartingIn(CaptureMode::camera, CaptureMode::dual),
         {},
         RecordingKind::cameraLandscape},
        {"full frame then a band", vertical, std::nullopt, {region(1, 1), region(1.0, 0.5)}, RecordingKind::dual},
        {"a small window", vertical, std::nullopt, {region(0.3, 0.3)}, RecordingKind::desktop},
        {"band wins over an earlier window", vertical, std::nullopt, {region(0.3, 1), region(1.0, 0.5)}, RecordingKind::dual},
        {"0.999 is neither wide nor narrow", landscape, std::nullopt, {region(0.999, 0.5)}, RecordingKind::cameraLandscape},
        {"full frames leave it to the movie", landscape, std::nullopt, {region(1, 1)}, RecordingKind::cameraLandscape},
        {"1080 x 1920", vertical, std::nullopt, {}, RecordingKind::cameraVertical},
        {"square", square, std::nullopt, {}, RecordingKind::cameraVertical},
        {"not a movie", notAMovie, std::nullopt, {}, RecordingKind::cameraVertical},
    };
    for (const Case& c : cases) {
        // Cases share the movie files, so sidecars of an earlier case must go first. Otherwise the
        // desktop sources saved for the vertical movie would also decide the band case after it.
        QFile::remove(files::sidecarPath(c.movie, SourceStore::suffix));
        QFile::remove(files::sidecarPath(c.movie, CameraTrackStore::suffix));
        if (c.sources) {
            ASSERT_TRUE(SourceStore::save(*c.sources, c.movie));
        }
        ASSERT_TRUE(CameraTrackStore::save(c.regions, c.movie));
        EXPECT_EQ(RecordingProbe::detectKind(c.movie), c.kind) << c.name;
    }
    // An empty camera-regions array leaves the decision to the movie too.
    writeFile(files::sidecarPath(landscape, CameraTrackStore::suffix), "[]");
    // The last landscape case had no sources and its loop pass removed that sidecar, so only the
    // empty array stands before the movie here.
    EXPECT_EQ(RecordingProbe::detectKind(landscape), RecordingKind::cameraLandscape);
}

TEST(RecordingKindTest, KindsFromNumbers) {
    // The range goes one past each end: -1 and 6 must give no kind, while 0 to 5 must convert and
    // come back as the same number.
    for (int raw = -1; raw <= 6; ++raw) {
        const auto kind = recordingKindFromRaw(raw);
        EXPECT_EQ(kind.has_value(), raw >= 0 && raw <= 5) << raw;
        if (kind) {
            EXPECT_EQ(rawValue(*kind), raw);
        }
    }
}

// The times are set by hand after each write, because writing a file would stamp it with the
// present time and hide which of the two was chosen.
TEST(RecordingKindTest, StampIsTheLaterOfMovieAndEdit) {
    TempLibraryFolder f;
    const QString movie = f.path("Talk.mp4");
    writeFile(movie, "movie");
    setModified(movie, 1000);
    EXPECT_EQ(RecordingProbe::changeStamp(movie), 1000);
    const QString edit = files::sidecarPath(movie, EditStore::suffix);
    writeFile(edit, "{}");
    setModified(edit, 2000);
    EXPECT_EQ(RecordingProbe::changeStamp(movie), 2000);
    // The edit stays at 2000, so 3000 shows that the later time wins, not that an edit takes
    // precedence whenever there is one.
    setModified(movie, 3000);
    EXPECT_EQ(RecordingProbe::changeStamp(movie), 3000);
    // A movie that does not exist gives 0 and no error.
    EXPECT_EQ(RecordingProbe::changeStamp(f.path("missing.mp4")), 0);
}

TEST(ThumbnailCacheTest, FileNamesFromPathAndWholeSecondsOfTheStamp) {
    const QString talk = QStringLiteral("/home/ana/Videos/Brimvo Studio/Talk.mp4");
    struct Case {
        QString path;
        double stamp;
        bool large;
        const char* name;  // FNV-1a 64 of "<path>|<whole seconds>", worked out by hand
    };
    // The stamp is cut, not rounded: 100.1 and 100.9 both count as 100 and share a name, while
    // 101.0 gets a new one. The large picture keeps the same hash and only adds a suffix. The same
    // file name in another folder hashes differently, since the whole path goes in.
    const Case cases[] = {
        {talk, 100.1, false, "5382a21b65d00308.jpg"},
        {talk, 100.9, false, "5382a21b65d00308.jpg"},
        {talk, 100.9, true, "5382a21b65d00308-large.jpg"},
        {talk, 101.0, false, "5382a31b65d004bb.jpg"},
        {talk, 0, false, "876f7ee59357ecfb.jpg"},
        {QStringLiteral("/home/ana/Films/Talk.mp4"), 100.5, false, "a2416272f5840a79.jpg"},
        {QStringLiteral("/v/Clip 5.mp4"), 0, false, "eab81377d3491d1.jpg"},  // 15 digits: no leading zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThumbnailCache::cacheFile(QStringLiteral("/cache"), c.path, c.stamp, c.large),
                  QStringLiteral("/cache/") + QString::fromLatin1(c.name))
            << c.name;
}

TEST(ThumbnailCacheTest, WritesAJpegThatReadsBack) {
    TempLibraryFolder f;
    QImage picture(64, 36, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 40, 40));
    // No movie is written at this path; the name is worked out from the path and stamp alone.
    const QString file = ThumbnailCache::cacheFile(f.cache, f.path("a.mp4"), 5, false);
    ASSERT_TRUE(ThumbnailCache::write(picture, file));
    const QImage back = ThumbnailCache::read(file);
    // This must hold before the pixel is read, since 32, 18 is the centre only of a 64 by 36
    // picture.
    ASSERT_EQ(back.size(), picture.size());
    const QColor centre = back.pixelColor(32, 18);
    // JPEG is lossy, so the colour may come back slightly changed; the check allows 6 levels
    // either way.
    EXPECT_NEAR(centre.red(), 200, 6);
    EXPECT_NEAR(centre.green(), 40, 6);
    EXPECT_TRUE(ThumbnailCache::read(f.path("missing.jpg")).isNull());
    // Overwrites the good picture, so the file exists but cannot be decoded. The result is a null
    // image, the same as for a file that is not there.
    writeFile(file, "not a picture");
    EXPECT_TRUE(ThumbnailCache::read(file).isNull());
}
