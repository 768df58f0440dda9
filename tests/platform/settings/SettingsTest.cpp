/*
 * Runs a key-value store over a real JSON file in a temporary folder, and checks both what the
 * typed getters return and what ends up on disk. Setters change the value in memory first; the
 * file follows on a sync, by itself a little later, or when the store is destroyed. Several tests
 * therefore close one store and open another on the same path, or read the file without going
 * through the store. The rest covers bad input: files that don't parse, values JSON can't hold,
 * and a disk with no room.
 */
#include "platform/settings/Settings.h"

#include "platform/files/Files.h"
#include "support/FullFileSystem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <vector>

using namespace tessary;

namespace {

// Reads the file without the store, so a test sees what was really written. A missing file, broken
// JSON and a top level that is not an object all come back as an empty object, which lets a caller
// poll before the file exists.
Json fileJson(const QString& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return Json::object();
    auto parsed = parseJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    return parsed && parsed->is_object() ? *parsed : Json::object();
}

}  // namespace

TEST(Settings, ValuesRoundTripThroughTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("config/brimvo-studio/settings.json");  // folders made on demand
    {
        // The braces end this store before the next one opens the same path, so the second can
        // only know what reached the file.
        Settings s(path);
        EXPECT_FALSE(s.contains("layout"));
        s.setBool("showInspector", true);
        s.setInteger("libraryZoom", 3);
        EXPECT_TRUE(s.setDouble("volume", 0.75));
        s.setString("editorPane", "captions");
        EXPECT_TRUE(s.setJson("layout", Json{{"mode", "dual"}, {"split", 0.5}}));
        s.setString("removed", "soon");
        s.remove("removed");
        ASSERT_TRUE(s.sync());
        const Json onDisk = fileJson(path);
        EXPECT_EQ(onDisk["editorPane"], "captions");
        EXPECT_FALSE(onDisk.contains("removed"));
        s.setInteger("libraryZoom", 4);  // pending: written when the store goes
    }
    Settings s(path);
    EXPECT_EQ(s.boolValue("showInspector"), true);
    // The sync wrote 3; reading 4 shows that the change still pending was written as the first
    // store was destroyed.
    EXPECT_EQ(s.integer("libraryZoom"), 4);
    EXPECT_EQ(s.doubleValue("volume"), 0.75);
    EXPECT_EQ(s.doubleValue("libraryZoom"), 4.0);  // integers read as doubles
    EXPECT_EQ(s.string("editorPane"), "captions");
    EXPECT_EQ(s.json("layout"), (Json{{"mode", "dual"}, {"split", 0.5}}));
    // A read of the wrong type gives nothing rather than a converted value.
    EXPECT_FALSE(s.string("libraryZoom"));
    EXPECT_FALSE(s.boolValue("editorPane"));
    EXPECT_FALSE(s.integer("layout"));
    EXPECT_FALSE(s.json("removed"));
}

TEST(Settings, ChangesReachTheFileWithoutAnExplicitSync) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    Settings s(path);
    s.setString("librarySort", "date");
    // Polls for at most 100 × 20 ms, about two seconds. The store stays alive and nothing calls
    // sync, so neither can be what writes the file.
    for (int i = 0; i < 100 && fileJson(path).value("librarySort", "") != "date"; ++i) QThread::msleep(20);
    EXPECT_EQ(fileJson(path).value("librarySort", ""), "date");
}

TEST(Settings, AnUnreadableFileIsKeptAside) {
    // An object cut short, valid JSON whose top level is an array, and bytes that are not text:
    // each must count as unreadable.
    for (const QByteArray& bad : {QByteArray("{\"layout\": "), QByteArray("[1, 2, 3]"), QByteArray("\xff\xfe garbage")}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.json");
        ASSERT_TRUE(files::writeAtomically(path, bad));
        Settings s(path);
        EXPECT_FALSE(s.contains("layout"));
        // Nothing has been set yet, so opening the store is enough to put the bad bytes aside.
        auto kept = files::readAll(path + ".unreadable");
        ASSERT_TRUE(kept) << bad.toStdString();
        EXPECT_EQ(*kept, bad);
        s.setBool("timelineFolded", true);
        ASSERT_TRUE(s.sync());
        EXPECT_EQ(fileJson(path).value("timelineFolded", false), true);
        EXPECT_EQ(*files::readAll(path + ".unreadable"), bad);  // the kept copy stays as it was
    }
}

TEST(Settings, ASecondUnreadableFileNeverReplacesTheFirstKeptCopy) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const QByteArray first("{\"layout\": "), second("not json either");
    ASSERT_TRUE(files::writeAtomically(path, first));
    { Settings s(path); }
    // The first copy already holds the plain name, so the second bad file has to go to a numbered
    // one.
    ASSERT_TRUE(files::writeAtomically(path, second));
    { Settings s(path); }
    EXPECT_EQ(*files::readAll(path + ".unreadable"), first);
    auto kept = files::readAll(path + ".unreadable.2");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, second);
}

TEST(Settings, NonFiniteValuesAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    Settings s(path);
    ASSERT_TRUE(s.setDouble("volume", 0.5));
    EXPECT_FALSE(s.setDouble("volume", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(s.setDouble("volume", -std::numeric_limits<double>::infinity()));
    // A refused set leaves the earlier value in place instead of clearing the key.
    EXPECT_EQ(s.doubleValue("volume"), 0.5);

    // The infinity sits two objects deep, so a check of the top-level values alone would let it
    // through.
    Json nested = {{"split", 0.5}, {"framing", {{"zoom", std::numeric_limits<double>::infinity()}}}};
    EXPECT_FALSE(s.setJson("layout", nested));
    EXPECT_FALSE(s.contains("layout"));
    ASSERT_TRUE(s.sync());
    const Json onDisk = fileJson(path);
    // Comparing the whole object shows that no part of the refused layout was written.
    EXPECT_EQ(onDisk, (Json{{"volume", 0.5}}));
}

// Text that is not UTF-8 cannot be written as JSON: taking it would make every later save of
// the file fail (and its background writer throw). It is refused like a non-finite number.
TEST(Settings, TextThatIsNotUtf8IsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    {
        Settings s(path);
        s.setString("folder", "/home/me/Videos");
        // The result is not looked at here; the refusal shows below, where the folder still has
        // its earlier value.
        s.setString("folder", "/home/me/\xff\xfeVideos");
        // The byte c3 opens a two-byte UTF-8 sequence that never ends. It is one element of an
        // array, and the next line puts bad bytes in the key itself, so both places must be
        // checked.
        EXPECT_FALSE(s.setJson("recent", Json::array({"ok", "\xc3"})));
        EXPECT_FALSE(s.setJson("\xff", Json(1)));
        EXPECT_EQ(s.string("folder"), "/home/me/Videos");
        EXPECT_FALSE(s.contains("recent"));
        ASSERT_TRUE(s.sync());
    }
    EXPECT_EQ(fileJson(path), (Json{{"folder", "/home/me/Videos"}}));
}

TEST(Settings, IntegersOutOfRangeOrFractionalReadAsNothing) {
    QTemporaryDir dir;
    Settings s(dir.filePath("settings.json"));
    s.setJson("big", Json(1e300));
    // 2^63 is one more than the largest signed 64-bit integer, so a plain cast could not hold it.
    s.setJson("huge", Json(std::uint64_t(1) << 63));
    s.setJson("whole", Json(12.0));
    s.setJson("fraction", Json(2.9));
    // Truncation would turn -0.5 into a believable 0; the fraction has to make it read as nothing.
    s.setJson("negativeFraction", Json(-0.5));
    EXPECT_FALSE(s.integer("big"));
    EXPECT_FALSE(s.integer("huge"));
    EXPECT_EQ(s.integer("whole"), 12);
    EXPECT_FALSE(s.integer("fraction"));
    EXPECT_FALSE(s.integer("negativeFraction"));
}

// A full disk fails the write: the file keeps every earlier setting, the caller and the observer
// hear of it (once, until a write succeeds), and the change is written once there is room.
TEST(Settings, AFullDiskKeepsTheFileAndReportsTheFailure) {
    test::FullFileSystem disk;
    if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
    const QString path = disk.filePath("settings.json");
    Settings s(path);
    // Guards the list, as the observer may be called from the store's writer thread while the test
    // reads it.
    std::mutex lock;
    std::vector<FileError> reported;
    s.setFailureObserver([&](const FileError& e) {
        std::lock_guard guard(lock);
        reported.push_back(e);
    });
    s.setString("editorPane", "captions");
    ASSERT_TRUE(s.sync());
    const QByteArray before = *files::readAll(path);
    ASSERT_TRUE(disk.fill());

    s.setString("editorPane", std::string(20000, 'x'));
    auto synced = s.sync();
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().path, path);
    EXPECT_EQ(*files::readAll(path), before);
    // A second change and a second failed sync, yet the list below must still hold a single
    // report.
    s.setBool("showInspector", false);
    EXPECT_FALSE(s.sync());
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].path, path);
    }

    disk.makeRoom();
    // Neither value is set again: the store kept both changes through the failures and writes them
    // now.
    ASSERT_TRUE(s.sync());
    EXPECT_EQ(fileJson(path)["editorPane"], std::string(20000, 'x'));
    EXPECT_EQ(fileJson(path)["showInspector"], false);
    // The store is declared before the mutex and the list, so it is destroyed after them. Clearing
    // the observer keeps a late report from using either once it is gone.
    s.setFailureObserver({});
}
