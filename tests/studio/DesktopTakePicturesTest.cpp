// Every picture the library and the editor make of a desktop recording shows what the player and
// the export show: sensitive text its style hides is blurred (the whole screen until the privacy
// scan has run), and a recording made without a camera shows no empty camera.
#include "DesktopTakeFixture.h"
#include "FakeStudioEngine.h"
#include "ManualScheduler.h"
#include "editor/EditorModel.h"
#include "editor/PoolJob.h"
#include "editor/StillsAndWaveforms.h"
#include "render/EditPreview.h"
#include "render/OpenedRecording.h"
#include "studio/Filmstrip.h"
#include "studio/Library.h"
#include "studio/LibraryDetails.h"
#include "studio/LibraryFixtures.h"
#include "studio/LiveEditorHost.h"
#include "studio/PresetStore.h"
#include "studio/RecordingKind.h"
#include "studio/StudioModel.h"
#include "studio/ThumbnailCache.h"

#include "platform/settings/Settings.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace tessary;
using namespace tessary::test;

namespace {

struct Case {
    const char* what;
    bool camera;
    bool recordedHides;             // the switch as recorded, carried over from the take before
    std::optional<bool> editHides;  // the switch as the edit sets it; none: never touched
    bool scanned;                   // the privacy scan has run
    Shown shown;
};

const Case cases[] = {
    {"carried over, not yet scanned", true, true, std::nullopt, false, {false, false}},
    {"carried over, scanned", true, true, std::nullopt, true, {false, true}},
    {"switched on in the edit, scanned", true, false, true, true, {false, true}},
    {"switched off in the edit", true, true, false, true, {true, true}},
    {"never on", true, false, std::nullopt, false, {true, true}},
    {"no camera, never on", false, false, std::nullopt, false, {true, true}},
    {"no camera, carried over, scanned", false, true, std::nullopt, true, {false, true}},
    {"no camera, carried over, not yet scanned", false, true, std::nullopt, false, {false, false}},
};

void make(DesktopTake& take, const QString& movie, const Case& c) {
    take.write(movie, c.camera, recordedStyle(c.recordedHides));
    if (c.scanned) take.writeScan();
    if (c.editHides) take.editStyle(recordedStyle(*c.editHides));
}

}  // namespace

TEST(DesktopTakePicturesTest, CardHeroAndCachedFilesShowWhatTheExportShows) {
    for (const Case& c : cases) {
        TempLibraryFolder f;
        DesktopTake take;
        make(take, f.path("Take.mp4"), c);
        const LibraryDetails details = LibraryDetails::load(take.movie, std::nullopt, true, true, f.cache);
        EXPECT_EQ(details.kind, RecordingKind::desktop) << c.what;
        expectShows(take, details.thumbnail, c.shown, std::string(c.what) + ", card");
        expectShows(take, details.large, c.shown, std::string(c.what) + ", hero");
        // The files written are what the next load and the next launch show.
        const LibraryDetails again = LibraryDetails::load(take.movie, std::nullopt, true, true, f.cache);
        expectShows(take, again.thumbnail, c.shown, std::string(c.what) + ", cached card");
        expectShows(take, again.large, c.shown, std::string(c.what) + ", cached hero");
    }
}

// A take whose screen movie cannot be read cannot be drawn as the export draws it: while its
// style hides sensitive text, the library shows no picture of it rather than its movie.
TEST(DesktopTakePicturesTest, ATakeThatCannotBeDrawnShowsNothingWhileItsStyleHides) {
    for (bool hides : {true, false}) {
        TempLibraryFolder f;
        DesktopTake take;
        take.write(f.path("Take.mp4"), true, recordedStyle(hides));
        ASSERT_TRUE(files::writeAtomically(files::sidecarPath(take.movie, ".screen.mov"), "not a movie").ok());
        const LibraryDetails details = LibraryDetails::load(take.movie, std::nullopt, true, true, f.cache);
        const std::atomic_bool notCancelled = false;
        const auto frames = Filmstrip::make(take.movie, 480, notCancelled);
        ASSERT_TRUE(frames);
        EXPECT_EQ(details.thumbnail.isNull(), hides) << hides;
        EXPECT_EQ(details.large.isNull(), hides) << hides;
        EXPECT_EQ(frames->empty(), hides) << hides;
    }
}

TEST(DesktopTakePicturesTest, FilmstripFramesShowWhatTheExportShows) {
    for (const Case& c : cases) {
        TempLibraryFolder f;
        DesktopTake take;
        make(take, f.path("Take.mp4"), c);
        const std::atomic_bool notCancelled = false;
        const auto frames = Filmstrip::make(take.movie, 480, notCancelled);
        ASSERT_TRUE(frames) << c.what;
        ASSERT_EQ(frames->size(), std::size_t(Filmstrip::frameCount)) << c.what;
        for (int i : {0, 7, 15})
            expectShows(take, (*frames)[std::size_t(i)], c.shown, std::string(c.what) + ", frame " + std::to_string(i));
    }
}

// The editor's look thumbnails show the camera, which a desktop take keeps in its camera movie:
// never its movie, whose screen shows what the style hides.
TEST(DesktopTakePicturesTest, TheEditorsCameraStillIsTheCameraMovie) {
    for (const Case& c : cases) {
        TempLibraryFolder f;
        DesktopTake take;
        make(take, f.path("Take.mp4"), c);
        JobPool pool;
        const auto recording = std::make_shared<const OpenedRecording>(OpenedRecording::read(take.movie));
        StillsAndWaveforms media(pool, recording);
        QSignalSpy changed(&media, &StillsAndWaveforms::lookPictureChanged);
        media.loadCameraStill();
        if (!c.camera) {
            pool.threads.waitForDone();
            runEventsFor(50);
            EXPECT_TRUE(media.lookPicture().isNull()) << c.what;
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); })) << c.what;
        const QImage still = media.lookPicture();
        EXPECT_EQ(still.size(), takeCameraSize) << c.what;
        const QColor centre = still.pixelColor(still.width() / 2, still.height() / 2);
        EXPECT_GT(centre.green(), centre.red() + 60) << c.what;
    }
}

// Turning the switch, even within the second the take was made, gives new pictures; a picture
// cached before under the movie's name alone is never shown for a take whose style hides; a
// new launch shows what the last one did.
TEST(DesktopTakePicturesTest, TheLibraryCardFollowsTheSwitch) {
    TempLibraryFolder f;
    DesktopTake take;
    take.write(f.path("Take.mp4"), false, recordedStyle(true));
    take.writeScan();
    // A card left by an earlier version of the library, which showed the movie itself.
    const double stamp = RecordingProbe::changeStamp(take.movie);
    const QImage clear = rawFrame(take.movie, QSize(640, 360));
    ASSERT_TRUE(ThumbnailCache::write(clear, ThumbnailCache::cacheFile(f.cache, take.movie, stamp, false)));
    ASSERT_TRUE(ThumbnailCache::write(clear, ThumbnailCache::cacheFile(f.cache, take.movie, stamp, true)));

    const Shown hidden{false, true}, everything{true, true};
    {
        Library library(optionsFor(f));
        LibraryPictures* pictures = library.pictures();
        ASSERT_TRUE(waitUntil([&] { return pictures->thumbnails().contains(take.movie) && !pictures->hero().image.isNull(); }));
        expectShows(take, pictures->thumbnail(take.movie), hidden, "first card");
        expectShows(take, pictures->hero().image, hidden, "first hero");

        const auto turn = [&](bool hides, Shown shown, const char* what) {
            take.editStyle(recordedStyle(hides));
            const qint64 before = pictures->thumbnail(take.movie).cacheKey();
            library.refresh(take.movie);
            ASSERT_TRUE(waitUntil([&] {
                return pictures->thumbnail(take.movie).cacheKey() != before && library.runningLoads() == 0;
            })) << what;
            expectShows(take, pictures->thumbnail(take.movie), shown, std::string(what) + ", card");
            expectShows(take, pictures->hero().image, shown, std::string(what) + ", hero");
        };
        turn(false, everything, "switched off");
        turn(true, hidden, "switched on again");
    }
    Library relaunched(optionsFor(f));
    LibraryPictures* pictures = relaunched.pictures();
    ASSERT_TRUE(waitUntil([&] { return pictures->thumbnails().contains(take.movie) && !pictures->hero().image.isNull(); }));
    expectShows(take, pictures->thumbnail(take.movie), hidden, "relaunched card");
    expectShows(take, pictures->hero().image, hidden, "relaunched hero");
}

// Once a switch hides part of the take's screen, no picture of it drawn before stays in the
// cache folder, whichever pictures the next load wants: every file left there blurs the card
// number.
TEST(DesktopTakePicturesTest, NoClearPictureOfATakeWhoseSwitchIsOnStaysInTheCache) {
    struct Row {
        const char* what;
        bool scanned;       // the scan has landed when the switch is on
        bool large;         // the load after the switch wants the hero picture too
        bool earlierCards;  // cards left by an earlier version of the library, of the movie alone
    };
    const Row rows[] = {
        {"not yet scanned", false, true, false},
        {"scanned", true, true, false},
        {"not yet scanned, card alone", false, false, false},
        {"scanned, card alone, earlier cards", true, false, true},
    };
    for (const Row& r : rows) {
        TempLibraryFolder f;
        DesktopTake take;
        take.write(f.path("Take.mp4"), true, recordedStyle(false));
        const QDir cache(f.cache);
        const LibraryDetails clear = LibraryDetails::load(take.movie, std::nullopt, true, true, f.cache);
        expectShows(take, clear.thumbnail, {true, true}, std::string(r.what) + ", card before");
        ASSERT_EQ(cache.entryList(QDir::Files).size(), 2) << r.what;
        if (r.earlierCards) {
            const double stamp = RecordingProbe::changeStamp(take.movie);
            for (bool large : {false, true})
                ASSERT_TRUE(ThumbnailCache::write(large ? clear.large : clear.thumbnail,
                                                  ThumbnailCache::cacheFile(f.cache, take.movie, stamp, large)));
        }

        take.editStyle(recordedStyle(true));
        if (r.scanned) take.writeScan();
        const LibraryDetails after = LibraryDetails::load(take.movie, std::nullopt, true, r.large, f.cache);
        const Shown hidden{false, r.scanned};
        expectShows(take, after.thumbnail, hidden, std::string(r.what) + ", card after");
        const QStringList files = cache.entryList(QDir::Files);
        EXPECT_EQ(files.size(), r.large ? 2 : 1) << r.what;
        for (const QString& name : files)
            expectShows(take, ThumbnailCache::read(cache.filePath(name)), hidden,
                        std::string(r.what) + ", cached " + name.toStdString());
    }
}

// The privacy scan runs while the take's editor is open; when it lands, every picture the library
// has of the take follows at once, as it would when the editor closes: the card, the hero, the
// skimming strip and the files cached for the next launch blur what the scan found and no more.
TEST(DesktopTakePicturesTest, PicturesFollowAScanThatLandsWhileTheEditorIsOpen) {
    struct Row {
        const char* what;
        bool camera;
        bool recordedHides;
        bool switchedInEditor;  // the user turns the switch on in the open editor
        Shown before;
    };
    const Row rows[] = {
        {"carried over", true, true, false, {false, false}},
        {"carried over, no camera", false, true, false, {false, false}},
        {"switched on in the editor", true, false, true, {true, true}},
    };
    const Shown found{false, true};
    for (const Row& r : rows) {
        TempLibraryFolder f;
        DesktopTake take;
        take.write(f.path("Take.mp4"), r.camera, recordedStyle(r.recordedHides));
        Settings settings(QDir(f.dir.path()).filePath(QStringLiteral("settings.json")));
        Library library(optionsFor(f));
        PresetStore presets(settings);
        ManualScheduler clock;
        FakeStudioEngine engine{clock};
        LiveEditorHost host(settings);
        StudioModel studio(StudioModel::Services{engine, library, presets, settings, clock, &host});
        clock.settle();

        LibraryPictures* pictures = library.pictures();
        ASSERT_TRUE(waitUntil([&] { return pictures->thumbnails().contains(take.movie) && !pictures->hero().image.isNull(); }))
            << r.what;
        expectShows(take, pictures->thumbnail(take.movie), r.before, std::string(r.what) + ", card before");
        library.loadFilmstrip(take.movie, false);
        ASSERT_TRUE(waitUntil([&] { return pictures->filmstrips().contains(take.movie); })) << r.what;
        ASSERT_EQ(pictures->filmstrips().value(take.movie).size(), std::size_t(Filmstrip::frameCount)) << r.what;
        const qint64 card = pictures->thumbnail(take.movie).cacheKey();
        const qint64 hero = pictures->hero().image.cacheKey();

        studio.openEditor(take.movie);
        EditorModel* editor = host.editor();
        ASSERT_NE(editor, nullptr) << r.what;
        ASSERT_TRUE(waitUntil([&] { return editor->isLoaded() && !editor->isWorking(); })) << r.what;
        if (r.switchedInEditor) editor->setDesktop(recordedStyle(true), false);
        ASSERT_TRUE(waitUntil([&] { return !editor->isPrivacyScanning() && PrivacyStore::load(take.movie); })) << r.what;
        ASSERT_FALSE(editor->privacyScanError()) << r.what;

        // The editor stays open.
        ASSERT_TRUE(waitUntil([&] {
            return pictures->thumbnail(take.movie).cacheKey() != card && pictures->hero().image.cacheKey() != hero &&
                   library.runningLoads() == 0;
        })) << r.what;
        ASSERT_EQ(host.editor(), editor) << r.what;
        const QImage shown = pictures->thumbnail(take.movie);
        (void)QDir().mkpath(QStringLiteral("screenshots"));
        (void)shown.save(
            QDir(QStringLiteral("screenshots")).absoluteFilePath(QStringLiteral("scan-landed-card-%1.png").arg(int(&r - rows))));
        expectShows(take, shown, found, std::string(r.what) + ", card");
        expectShows(take, pictures->hero().image, found, std::string(r.what) + ", hero");
        library.loadFilmstrip(take.movie, false);
        ASSERT_TRUE(waitUntil([&] {
            return pictures->filmstrips().contains(take.movie) && !library.isLoadingFilmstrip(take.movie);
        })) << r.what;
        const std::vector<QImage> strip = pictures->filmstrips().value(take.movie);
        ASSERT_EQ(strip.size(), std::size_t(Filmstrip::frameCount)) << r.what;
        for (int i : {0, 15})
            expectShows(take, strip[std::size_t(i)], found, std::string(r.what) + ", strip " + std::to_string(i));
        const LibraryDetails relaunched = LibraryDetails::load(take.movie, std::nullopt, true, true, f.cache);
        expectShows(take, relaunched.thumbnail, found, std::string(r.what) + ", cached card");
        expectShows(take, relaunched.large, found, std::string(r.what) + ", cached hero");
        studio.openEditor(std::nullopt);
    }
}

// A card or strip frame is composed at its own size rather than on the whole canvas and scaled
// down: the picture is the same but for the resampling, whatever the take and its edit show.
TEST(DesktopTakePicturesTest, APictureComposedAtItsSizeIsTheCanvasScaledDown) {
    struct Row {
        const char* what;
        bool camera;
        bool hides;
        bool scanned;
        bool zoomed;
        int side;
    };
    const Row rows[] = {
        {"plain card", true, false, false, false, 640},
        {"blurred where found", true, true, true, false, 640},
        {"not yet scanned", true, true, false, false, 640},
        {"no camera, blurred where found", false, true, true, false, 640},
        {"zoomed strip frame", true, true, true, true, 480},
        {"hero", false, false, false, false, 1280},
    };
    for (const Row& r : rows) {
        TempLibraryFolder f;
        DesktopTake take;
        take.write(f.path("Take.mp4"), r.camera, recordedStyle(r.hides));
        if (r.scanned) take.writeScan();
        EditDocument edit(1.0);
        edit.desktop = recordedStyle(r.hides);
        if (r.zoomed) edit.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 0, 1, 2, {0.3, 0.3}, false}};
        const OpenedRecording recording = OpenedRecording::read(take.movie);
        auto whole = EditPreview::make(edit, recording);
        auto sized = EditPreview::make(edit, recording, r.side);
        ASSERT_TRUE(whole && sized) << r.what;
        const Frame canvas = EditPreview::Pictures(std::move(*whole)).frame(0.4);
        const Frame drawn = EditPreview::Pictures(std::move(*sized)).frame(0.4);
        ASSERT_FALSE(canvas.isNull() || drawn.isNull()) << r.what;
        const QImage expected = canvas.image()
                                    .convertToFormat(QImage::Format_RGB32)
                                    .scaled(r.side, r.side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage seen = drawn.image().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(seen.size(), expected.size()) << r.what;
        double sum = 0;
        qint64 far = 0;
        for (int y = 0; y < seen.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < seen.width(); ++x) {
                const int d = std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                              std::abs(qBlue(a[x]) - qBlue(b[x]));
                sum += d;
                far += d > 96;
            }
        }
        const double pixels = double(seen.width()) * seen.height();
        EXPECT_LT(sum / pixels / 3, 3.0) << r.what << ": mean difference per channel";
        // Edges may fall a pixel apart; nothing else differs.
        EXPECT_LT(double(far) / pixels, 0.02) << r.what << ": pixels that differ visibly";
    }
}
