#include "platform/files/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessary;

namespace {

// Runs `work` with the file-system identity of an unprivileged user, so that folder
// permissions refuse writes even when the tests run as root (whose capabilities otherwise
// bypass them). setfsuid affects the calling thread only.
template <class Work>
auto asUnprivileged(Work work) {
    const bool root = ::geteuid() == 0;
    if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    auto result = work();
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    return result;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(Files, AtomicWriteReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    ASSERT_TRUE(files::writeAtomically(path, "first"));
    ASSERT_TRUE(files::writeAtomically(path, "second, longer"));
    EXPECT_EQ(contents(path), "second, longer");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
}

TEST(Files, AtomicWriteIntoARefusingFolderLeavesTheOldFile) {
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/doc.json";
    ASSERT_TRUE(files::writeAtomically(path, "old contents"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    auto written = asUnprivileged([&] { return files::writeAtomically(path, "new contents"); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, FileError::Code::cannotWrite);
    EXPECT_EQ(written.error().path, path);
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});  // no temporary left

    // A "folder" that is a regular file refuses everyone, root included.
    const QString blocker = dir.filePath("plain-file");
    ASSERT_TRUE(files::writeAtomically(blocker, "x"));
    auto underFile = files::writeAtomically(blocker + "/doc.json", "y");
    ASSERT_FALSE(underFile);
    EXPECT_EQ(contents(blocker), "x");
    EXPECT_FALSE(files::ensureFolder(blocker + "/sub"));
    EXPECT_FALSE(files::readAll(dir.filePath("missing.json")));
}

TEST(Files, PathRules) {
    struct Case {
        QString path, fileName, parent, extension, withoutExtension;
    };
    const Case cases[] = {
        {"/v/Clip.mp4", "Clip.mp4", "/v", "mp4", "/v/Clip"},
        {"/v/a.b.mp4", "a.b.mp4", "/v", "mp4", "/v/a.b"},
        {"/v/Theme.MP3", "Theme.MP3", "/v", "MP3", "/v/Theme"},
        {"/v/.edits", ".edits", "/v", "", "/v/.edits"},
        {"/v/.DS_Store", ".DS_Store", "/v", "", "/v/.DS_Store"},
        {"/v/noext", "noext", "/v", "", "/v/noext"},
        {"/v/trailing.", "trailing.", "/v", "", "/v/trailing."},
        {"/v.d/file", "file", "/v.d", "", "/v.d/file"},
        {"/v/folder.app/", "folder.app", "/v", "app", "/v/folder"},
        {"/Clip.mp4", "Clip.mp4", "/", "mp4", "/Clip"},
        {"Clip 1.mov", "Clip 1.mov", ".", "mov", "Clip 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::fileName(c.path), c.fileName) << c.path.toStdString();
        EXPECT_EQ(files::parentFolder(c.path), c.parent) << c.path.toStdString();
        EXPECT_EQ(files::pathExtension(c.path), c.extension) << c.path.toStdString();
        EXPECT_EQ(files::deletingPathExtension(c.path), c.withoutExtension) << c.path.toStdString();
    }
    EXPECT_EQ(files::appendingPathExtension("/v/Clip Edited", "gif"), "/v/Clip Edited.gif");
    EXPECT_EQ(files::appendingPathExtension("/v/Clip", ""), "/v/Clip");
    EXPECT_EQ(files::appendingPathComponent("/v", "a"), "/v/a");
    EXPECT_EQ(files::appendingPathComponent("/", "a"), "/a");
}

// Every cache of the application lives in one folder of the user's cache folder, named like its
// settings folder.
TEST(Files, CachesLiveInTheApplicationsOneCacheFolder) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_EQ(files::cacheFolder(), QDir(cache).filePath(QStringLiteral("brimvo-studio")));
}

TEST(Files, SidecarsSitInTheEditsFolderNamedAfterTheWholeFileName) {
    struct Case {
        QString movie;
        const char* suffix;
        QString sidecar;
    };
    const Case cases[] = {
        {"/v/Clip.mp4", ".cursor.json", "/v/.edits/Clip.mp4.cursor.json"},
        {"/v/Clip 1.mp4", ".json", "/v/.edits/Clip 1.mp4.json"},
        {"/v/Brimvo Studio 2024-05-01 at 10.11.12.mp4", ".screen.mov",
         "/v/.edits/Brimvo Studio 2024-05-01 at 10.11.12.mp4.screen.mov"},
        {"/Clip.mp4", ".sources.json", "/.edits/Clip.mp4.sources.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(files::sidecarPath(c.movie, c.suffix), c.sidecar);
    EXPECT_EQ(files::sidecarFolder("/v/Clip.mp4"), "/v/.edits");

    QTemporaryDir dir;
    const QString movie = dir.filePath("deep/er/Clip.mp4");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("deep/er/.edits")));
    auto prepared = files::preparedSidecarPath(movie, ".camera.json");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(*prepared, dir.filePath("deep/er/.edits/Clip.mp4.camera.json"));
    EXPECT_TRUE(QFileInfo(dir.filePath("deep/er/.edits")).isDir());
    EXPECT_FALSE(QFileInfo::exists(*prepared));  // the folder only, not the file
}

class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_base.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_base.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }
    QString expectedFolder() const { return m_base.path() + "/brimvo-studio-" + QString::number(::getuid()); }

    QTemporaryDir m_base;
    QByteArray m_saved;
};

TEST_F(PrivateTemp, FolderIsPrivateAndFilesAreCreatedExclusively) {
    auto folder = files::privateTempFolder();
    ASSERT_TRUE(folder) << folder.error().detail.toStdString();
    EXPECT_EQ(*folder, expectedFolder());
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_TRUE(files::privateTempFolder());  // again: the same folder is accepted

    auto a = files::createTempFile("TessaryTest-", ".wav");
    auto b = files::createTempFile("TessaryTest-", ".wav");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(files::parentFolder(*a), *folder);
    EXPECT_TRUE(files::fileName(*a).startsWith("TessaryTest-"));
    EXPECT_TRUE(a->endsWith(".wav"));
    EXPECT_EQ(modeOf(*a), 0600u);

    // Exclusive creation never opens what is already there.
    auto again = files::createExclusively(*a);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, FileError::Code::exists);
    const QString link = *folder + "/link";
    ASSERT_EQ(::symlink("/tmp/brimvo-nonexistent-target", QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(files::createExclusively(link));
    EXPECT_FALSE(QFileInfo::exists("/tmp/brimvo-nonexistent-target"));
}

TEST_F(PrivateTemp, RefusesAFolderThatIsNotPrivate) {
    const QByteArray path = QFile::encodeName(expectedFolder());
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    ::chmod(path.constData(), 0755);
    auto open = files::privateTempFolder();
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().code, FileError::Code::unsafeFolder);
    EXPECT_FALSE(files::createTempFile("x", ".tmp"));

    // A symbolic link in its place is refused even when it points at a private folder.
    ::rmdir(path.constData());
    const QByteArray elsewhere = QFile::encodeName(m_base.path() + "/elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.constData(), path.constData()), 0);
    auto linked = files::privateTempFolder();
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, FileError::Code::unsafeFolder);
}
