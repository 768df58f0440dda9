#include "layout/WallpaperThumbnails.h"
#include "layout/Wallpapers.h"
#include "support/EventWait.h"
#include "support/PixelCompare.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace tessary {
namespace {

using test::samePixels;

QRgb pixelAt(const Frame& f, int x, int y) { return f.image().pixel(x, y); }

// Written as PNG whatever the extension says (the collections judge files by their extension).
void writePicture(const QString& path, QColor color = Qt::red, QSize size = {64, 48}) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

QImage waitFor(QFuture<QImage> future) {
    EXPECT_TRUE(test::waitUntil("a thumbnail", [&] { return future.isFinished(); }));
    return future.isFinished() ? future.result() : QImage();
}

// Holds every thread of the global pool until released (or destroyed), so that work queued
// meanwhile is known not to have run, whatever the machine's speed.
class HeldPool {
public:
    HeldPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                ++m_holding;
                m_gate.acquire();
            });
    }
    ~HeldPool() { release(); }
    // Whether every thread of the pool is held.
    bool holding() const { return m_holding.load() == m_threads; }
    void release() {
        if (!m_released) m_gate.release(m_threads);
        m_released = true;
    }

private:
    const int m_threads;
    std::atomic<int> m_holding{0};
    QSemaphore m_gate;
    bool m_released = false;
};

TEST(Wallpapers, GeneratedCollectionIsStudioOneToTwelveInRecipeOrder) {
    const auto& items = Wallpapers::tessary();
    ASSERT_EQ(items.size(), 12u);
    ASSERT_EQ(Wallpapers::recipes().size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(items[i].id, QStringLiteral("tessary:%1").arg(i));
        EXPECT_EQ(items[i].title, QStringLiteral("Studio %1").arg(i + 1));
    }
    EXPECT_EQ(Wallpapers::recipes()[10].glows.size(), 3u);
    EXPECT_EQ(toString(Wallpapers::Collection::macOS), "macOS");
    EXPECT_EQ(collectionFromString("mine"), Wallpapers::Collection::mine);
    EXPECT_FALSE(collectionFromString("Mine").has_value());
}

TEST(Wallpapers, GeneratedIdsClampTheirIndexAndOtherIdsArePaths) {
    const Size size{96, 60};
    struct Case {
        const char* id;
        int recipe;  // -1: no picture
    };
    const Case cases[] = {{"tessary:3", 3},          {"tessary:15", 11},
                          {"tessary:-2", 0},         {"tessary:+4", 4},
                          {"tessary:", -1},          {"tessary:3x", -1},
                          {"tessary: 3", -1},        {"tessary:99999999999999999999", -1},
                          {"/no/such/file.png", -1}, {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Frame picture = Wallpapers::image(QString::fromLatin1(c.id), size);
        if (c.recipe < 0) {
            EXPECT_TRUE(picture.isNull());
            continue;
        }
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), size);
        EXPECT_TRUE(samePixels(picture, Wallpapers::generated(c.recipe, size)));
    }
    EXPECT_FALSE(samePixels(Wallpapers::generated(3, size), Wallpapers::generated(4, size)));
    EXPECT_TRUE(Wallpapers::image("tessary:1", {0, 10}).isNull());
}

TEST(Wallpapers, GeneratedPictureIsOpaqueBaseWithItsGlows) {
    // Recipe 7: a light base with a warm white glow at the top left and a blue one at the
    // bottom right.
    const Frame picture = Wallpapers::generated(7, {320, 200});
    ASSERT_FALSE(picture.isNull());
    for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {160, 100}}) EXPECT_EQ(qAlpha(pixelAt(picture, x, y)), 255);
    const QRgb topLeft = pixelAt(picture, 80, 40), bottomRight = pixelAt(picture, 272, 170);
    EXPECT_GT(qRed(topLeft), qBlue(topLeft));
    EXPECT_GT(qBlue(bottomRight), qRed(bottomRight));
}

TEST(Wallpapers, FillCoversTheSizeCentredAndCropped) {
    // 4000 × 3000 to 1920 × 1080: scale 0.48 gives 1920 × 1440, 180 rows cut at top and bottom.
    // Source rows above 375 (cut away) are red, rows 375-449 (output rows 0-35) white, the
    // rest blue, so the crop shows exactly.
    QImage source(4000, 3000, QImage::Format_RGB32);
    source.fill(Qt::blue);
    for (int y = 0; y < 450; ++y) {
        auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
        std::fill(row, row + 4000, y < 375 ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
    }
    const Frame filled = Wallpapers::fill(Frame::fromImage(source), {1920, 1080});
    ASSERT_FALSE(filled.isNull());
    EXPECT_EQ(filled.size(), (Size{1920, 1080}));
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 && std::abs(qBlue(a) - qBlue(b)) <= 6;
    };
    for (int x : {0, 960, 1919}) {
        for (int y : {2, 18, 33}) EXPECT_TRUE(near(pixelAt(filled, x, y), qRgb(255, 255, 255))) << x << "," << y;
        for (int y : {38, 540, 1079}) EXPECT_TRUE(near(pixelAt(filled, x, y), qRgb(0, 0, 255))) << x << "," << y;
        EXPECT_GT(qGreen(pixelAt(filled, x, 0)), 128) << x;  // the red rows above are cut off
    }
    EXPECT_TRUE(Wallpapers::fill(Frame(), {10, 10}).isNull());
    EXPECT_TRUE(Wallpapers::fill(Frame::fromImage(source), {0, 10}).isNull());
}

TEST(Wallpapers, FilePictureIsFilledToTheCanvas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Wide.png");
    QImage picture(200, 50, QImage::Format_RGB32);
    picture.fill(Qt::green);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));  // left quarter red, cropped away
    ASSERT_TRUE(picture.save(path));
    const Frame filled = Wallpapers::image(path, {100, 100});
    ASSERT_FALSE(filled.isNull());
    EXPECT_EQ(filled.size(), (Size{100, 100}));
    EXPECT_EQ(pixelAt(filled, 0, 50), qRgb(0, 255, 0));
    EXPECT_EQ(pixelAt(filled, 99, 50), qRgb(0, 255, 0));
}

TEST(Wallpapers, AddingCopiesPicturesWithoutOverwriting) {
    QTemporaryDir sources, target;
    const QString folder = target.filePath("Movies/Brimvo Studio/Wallpapers");  // created on demand
    const QString beach = sources.filePath("Beach.jpg");
    writePicture(beach);
    const QString gif = sources.filePath("Moving.gif");
    writePicture(gif);

    auto first = Wallpapers::add({beach}, folder);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, folder + "/Beach.jpg");
    EXPECT_EQ(first->title, "Beach");
    auto second = Wallpapers::add({beach}, folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, folder + "/Beach 2.jpg");
    EXPECT_EQ(second->title, "Beach 2");
    EXPECT_TRUE(QFile::exists(folder + "/Beach.jpg"));

    EXPECT_FALSE(Wallpapers::add({gif}, folder).has_value());
    EXPECT_FALSE(QFile::exists(folder + "/Moving.gif"));

    // The first copy fails (no such file): the second one is the result.
    const QString sky = sources.filePath("Sky.PNG");
    writePicture(sky);
    auto third = Wallpapers::add({sources.filePath("Missing.png"), sky, beach}, folder);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->id, folder + "/Sky.PNG");
    EXPECT_TRUE(QFile::exists(folder + "/Beach 3.jpg"));
    EXPECT_FALSE(Wallpapers::add({}, folder).has_value());
}

TEST(Wallpapers, MineListsPicturesCaseInsensitivelySkippingHiddenAndOtherFiles) {
    QTemporaryDir dir;
    writePicture(dir.filePath("Banana.jpg"));
    writePicture(dir.filePath("apple.png"));
    writePicture(dir.filePath(".hidden.png"));
    writePicture(dir.filePath("cherry.webp"));
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("x");
    notes.close();

    const auto items = Wallpapers::mine(dir.path());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "apple");
    EXPECT_EQ(items[0].id, dir.filePath("apple.png"));
    EXPECT_EQ(items[1].title, "Banana");
    EXPECT_EQ(items[2].title, "cherry");
    EXPECT_TRUE(Wallpapers::mine(dir.filePath("missing")).empty());
}

TEST(Wallpapers, SystemListDropsRepeatedTitlesAndSortsByTitle) {
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* sub : {"a", "b", "packages/Flow/contents/images", "packages/Empty"}) ASSERT_TRUE(root.mkpath(sub));
    writePicture(dir.filePath("a/Dune.jpg"), Qt::red);
    writePicture(dir.filePath("a/zebra.png"));
    writePicture(dir.filePath("a/readme.webp"));         // not a system picture type
    writePicture(dir.filePath("b/Dune.png"), Qt::blue);  // same title: dropped
    writePicture(dir.filePath("b/Coast.jpeg"));
    writePicture(dir.filePath("packages/Flow/contents/images/1280x720.png"));
    writePicture(dir.filePath("packages/Flow/contents/images/3840x2160.png"));
    writePicture(dir.filePath("default.png"));
    writePicture(dir.filePath("current.jpg"));

    Wallpapers::SystemSources sources;
    sources.folders = {dir.filePath("a"), dir.filePath("b"), dir.filePath("missing")};
    sources.packageFolders = {dir.filePath("packages")};
    sources.defaultPicture = dir.filePath("default.png");
    sources.currentPictures = {dir.filePath("current.jpg"), dir.filePath("a/zebra.png"), dir.filePath("gone.jpg")};

    const auto items = Wallpapers::systemPictures(sources);
    std::vector<QString> titles;
    for (const auto& item : items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Coast", "Dune", "Flow", "System Default", "current", "zebra"}));
    EXPECT_EQ(items[1].id, dir.filePath("a/Dune.jpg"));
    EXPECT_EQ(items[2].id, dir.filePath("packages/Flow/contents/images/3840x2160.png"));
    EXPECT_EQ(items[3].id, dir.filePath("default.png"));
}

// A wallpaper id is a path kept in an edit: one naming a pipe gives no picture and no
// thumbnail, at once (its open would otherwise wait for a writer for ever).
TEST(Wallpapers, APipeGivesNoPictureAndNoThumbnail) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("Pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(Wallpapers::image(pipe, {320, 180}).isNull());
    EXPECT_TRUE(Wallpapers::picture(pipe, {320, 180}).isNull());
    EXPECT_TRUE(WallpaperThumbnails::make(pipe).isNull());
    // Nor is it copied among the user's pictures.
    EXPECT_FALSE(Wallpapers::add({pipe}, dir.filePath("Mine")));
    EXPECT_TRUE(Wallpapers::mine(dir.filePath("Mine")).empty());
    // A real picture larger than the canvas is still drawn.
    const QString path = dir.filePath("Large.png");
    writePicture(path, Qt::green, {3200, 1800});
    const Frame drawn = Wallpapers::picture(path, {320, 180});
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.width(), 320);
    EXPECT_EQ(WallpaperThumbnails::make(path).size(), QSize(240, 135));
}

TEST(Wallpapers, ThumbnailsAreMadeOnceAndMissingOnesAreTriedAgain) {
    WallpaperThumbnails thumbnails;
    const QImage generated = waitFor(thumbnails.thumbnail("tessary:2"));
    ASSERT_FALSE(generated.isNull());
    EXPECT_EQ(generated.size(), QSize(192, 120));
    // Cached: the next request is ready at once.
    auto again = thumbnails.thumbnail("tessary:2");
    EXPECT_TRUE(again.isFinished());
    EXPECT_EQ(again.result(), generated);

    QTemporaryDir dir;
    const QString path = dir.filePath("Later.png");
    EXPECT_TRUE(waitFor(thumbnails.thumbnail(path)).isNull());
    writePicture(path, Qt::green, {960, 480});
    // None was not cached: this request makes the thumbnail.
    const QImage made = waitFor(thumbnails.thumbnail(path));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.size(), QSize(240, 120));

    // Another owner keeps its own: nothing is shared through the process.
    // Its request waits for a worker (held here), where one taken from a shared cache would be
    // ready at once.
    WallpaperThumbnails other;
    HeldPool pool;
    ASSERT_TRUE(test::poll([&] { return pool.holding(); })) << "every worker of the pool held";
    auto own = other.thumbnail("tessary:2");
    EXPECT_FALSE(own.isFinished()) << "the other owner's thumbnail came from a shared cache";
    pool.release();
    EXPECT_EQ(waitFor(own), generated);
}

}  // namespace
}  // namespace tessary
