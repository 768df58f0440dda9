/*
 * Checks two separate things: the frame size outputSize() gives for an aspect and optional
 * content, and the move of a recordings folder from its former name to its new one. The folder
 * tests build small trees in temporary directories, run the migration on them and read the outcome
 * back from disk, telling links from real folders. The last test reaches the same migration
 * through AppFolders::movies(), from two threads at once.
 */
#include "layout/AppFolders.h"
#include "layout/OutputAspect.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace tessary;

TEST(OutputAspect, SizesOfEveryCaseAndTheAutomaticRule) {
    struct Case {
        OutputAspect aspect;
        std::optional<Size> content;
        Size expected;
    };
    // Automatic keeps the content's shape with the shorter side at 1080: 2560 x 1600 is 1.6, and
    // 1.6 x 1080 = 1728. The ratio stops at 21:9 (3840 x 1080 gives 2520 wide) and at 9:16 (1000 x
    // 3000 gives 1920 high). Missing content and content one pixel high fall back to 1920 x 1080,
    // so 1 x 1 does not come out square.
    const Case cases[] = {
        {OutputAspect::automatic, Size{2560, 1600}, {1728, 1080}}, {OutputAspect::automatic, Size{1080, 1920}, {1080, 1920}},
        {OutputAspect::automatic, Size{3840, 1080}, {2520, 1080}}, {OutputAspect::automatic, Size{1000, 3000}, {1080, 1920}},
        {OutputAspect::automatic, Size{1, 1}, {1920, 1080}},       {OutputAspect::automatic, Size{1440, 1}, {1920, 1080}},
        {OutputAspect::automatic, std::nullopt, {1920, 1080}},     {OutputAspect::automatic, Size{1024, 768}, {1440, 1080}},
        {OutputAspect::automatic, Size{1000, 1500}, {1080, 1620}}, {OutputAspect::square, Size{2560, 1600}, {1080, 1080}},
        {OutputAspect::wide, std::nullopt, {1920, 1080}},          {OutputAspect::classic, std::nullopt, {1440, 1080}},
        {OutputAspect::landscape, std::nullopt, {1350, 1080}},     {OutputAspect::vertical, std::nullopt, {1080, 1920}},
        {OutputAspect::tall, std::nullopt, {1080, 1440}},          {OutputAspect::portrait, std::nullopt, {1080, 1350}},
    };
    for (const Case& c : cases) {
        Size s = outputSize(c.aspect, c.content);
        EXPECT_EQ(s, c.expected) << enumName(c.aspect) << " " << (c.content ? c.content->width : -1) << "x"
                                 << (c.content ? c.content->height : -1) << " gave " << s.width << "x" << s.height;
    }
    EXPECT_EQ(enumName(OutputAspect::automatic), "auto");
    // Automatic plus the seven fixed shapes, each with a row in the table above; a case added to
    // the list fails here until the count follows.
    EXPECT_EQ(jsonEnumCases(OutputAspect{}).size(), 8u);
}

namespace {

bool isLink(const QString& path) { return QFileInfo(path).isSymLink(); }
// isDir() follows a link to its target, so a link to a folder would pass without the second check.
bool isRealFolder(const QString& path) { return QFileInfo(path).isDir() && !QFileInfo(path).isSymLink(); }

}  // namespace

TEST(AppFolders, FormerFolderMovesOnceAndLeavesALink) {
    QTemporaryDir movies;
    const QString former = movies.filePath("Tessary"), next = movies.filePath("Brimvo Studio");
    ASSERT_TRUE(QDir().mkpath(former + "/Music"));
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the move.
    std::ofstream(QString(former + "/talk.mp4").toStdString()) << "movie";

    EXPECT_EQ(AppFolders::migrateRecordingsFolder(movies.path()), next);
    EXPECT_TRUE(isRealFolder(next));
    EXPECT_TRUE(QFileInfo::exists(next + "/talk.mp4"));
    EXPECT_TRUE(QFileInfo::exists(next + "/Music"));
    ASSERT_TRUE(isLink(former));
    // Both paths resolve to one folder, so files recorded under the former path are still found. A
    // dangling link would resolve to an empty string and fail.
    EXPECT_EQ(QFileInfo(former).canonicalFilePath(), QFileInfo(next).canonicalFilePath());

    // A second run finds the new folder and changes nothing.
    EXPECT_EQ(AppFolders::migrateRecordingsFolder(movies.path()), next);
    EXPECT_TRUE(isLink(former));
}

TEST(AppFolders, NothingMovesWhenTheNewFolderExistsOrTheOldOneIsALinkOrMissing) {
    {
        QTemporaryDir movies;
        ASSERT_TRUE(QDir().mkpath(movies.filePath("Tessary")));
        ASSERT_TRUE(QDir().mkpath(movies.filePath("Brimvo Studio")));
        AppFolders::migrateRecordingsFolder(movies.path());
        EXPECT_TRUE(isRealFolder(movies.filePath("Tessary")));
        EXPECT_TRUE(isRealFolder(movies.filePath("Brimvo Studio")));
    }
    {
        QTemporaryDir movies, elsewhere;
        // The former name is already a link, here to an unrelated folder: it must stay, and no new
        // folder may appear.
        std::filesystem::create_directory_symlink(elsewhere.path().toStdString(), movies.filePath("Tessary").toStdString());
        AppFolders::migrateRecordingsFolder(movies.path());
        EXPECT_TRUE(isLink(movies.filePath("Tessary")));
        EXPECT_FALSE(QFileInfo::exists(movies.filePath("Brimvo Studio")));
    }
    {
        QTemporaryDir movies;
        // With nothing to move, the new path is still returned, but the folder is not created.
        EXPECT_EQ(AppFolders::migrateRecordingsFolder(movies.path()), movies.filePath("Brimvo Studio"));
        EXPECT_FALSE(QFileInfo::exists(movies.filePath("Brimvo Studio")));
        EXPECT_FALSE(QFileInfo::exists(movies.filePath("Tessary")));
    }
}

// The only test that reads AppFolders::movies(): it points the XDG videos folder at a
// temporary folder before the first read of the process. In test mode Qt reads the user
// folders from $HOME/.qttest/config.
TEST(AppFolders, MoviesIsWorkedOutOnceEvenFromTwoThreads) {
    QTemporaryDir home;
    const QString videos = home.filePath("Videos");
    ASSERT_TRUE(QDir().mkpath(videos + "/Tessary"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(".qttest/config")));
    std::ofstream(home.filePath(".qttest/config/user-dirs.dirs").toStdString())
        << "XDG_VIDEOS_DIR=\"" << videos.toStdString() << "\"\n";
    // The assertions that can leave the test early come before this, so HOME is not left pointing
    // at the temporary folder.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());

    QString first, second;
    // Both threads may make the first call; the strings are read only after the joins.
    std::thread a([&] { first = AppFolders::movies(); });
    std::thread b([&] { second = AppFolders::movies(); });
    a.join();
    b.join();
    qputenv("HOME", realHome);

    EXPECT_EQ(first, videos + "/Brimvo Studio");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(isRealFolder(first));
    EXPECT_TRUE(isLink(videos + "/Tessary"));
    // HOME is restored by now, so the same answer shows the first result is kept.
    EXPECT_EQ(AppFolders::movies(), first);
}
