// The former product's settings carried over once.
#include "app/SettingsMigration.h"

#include "platform/settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary {
namespace {

// The former store and the current one sit in separate folders of one temporary folder. dir comes
// first because former and settings are built from it, and members are initialised in the order
// they are declared.
struct SettingsMigrationTest : ::testing::Test {
    QTemporaryDir dir;
    QString former = dir.filePath("Tessary/settings.json");
    Settings settings{dir.filePath("brimvo-studio/settings.json")};

    // Makes the former store's folder only when called, so a test that never calls it has no
    // former store. f closes, and so flushes, on leaving this function, before a test calls run.
    void writeFormer(const QByteArray& json) {
        QDir().mkpath(dir.filePath("Tessary"));
        QFile f(former);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
};

TEST_F(SettingsMigrationTest, CopiesMissingKeysExceptTheUpdatersAndKeepsCurrentValues) {
    writeFormer(R"({"layout": {"mode": "camera"}, "showDeviceFrame": true, "fps": 60,
        "updateFeed": "https://old.example/feed", "updateTriedBuild": 12, "updateTriedAt": 3.5,
        "UpdateLater": "kept", "cameraID": "cam-2", "editorPane": "audio"})");
    settings.setBool("showDeviceFrame", false);
    settings.setInteger("fps", 0);

    // The former store holds nine keys. Three start with "update" and two are already set above,
    // which leaves four to copy; the done marker is not counted.
    EXPECT_EQ(SettingsMigration::run(settings, former), 4);
    const std::pair<const char*, Json> expected[] = {
        {"layout", Json{{"mode", "camera"}}},
        {"showDeviceFrame", false},  // present, though false
        {"fps", 0},                  // present, though 0
        {"UpdateLater", "kept"},     // the prefix test is case-sensitive
        {"cameraID", "cam-2"},
        {"editorPane", "audio"},
        {"movedFromTessary", true},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(settings.json(key), value) << key;
    for (const char* key : {"updateFeed", "updateTriedBuild", "updateTriedAt"}) EXPECT_FALSE(settings.contains(key)) << key;
}

TEST_F(SettingsMigrationTest, RunsOnceAndMarksItselfDoneEvenWithNothingToCopy) {
    struct Case {
        const char* name;
        std::optional<QByteArray> former;
    };
    const Case cases[] = {{"no former store", std::nullopt},
                          {"empty", QByteArray("{}")},
                          {"unreadable", QByteArray("not json")},
                          {"only updater keys", QByteArray(R"({"updateFeed": "x"})")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and the marker of the previous case both have to go. With the marker still set,
        // run would return 0 without looking at the file, and the case would prove nothing.
        QFile::remove(former);
        settings.remove("movedFromTessary");
        if (c.former) writeFormer(*c.former);
        EXPECT_EQ(SettingsMigration::run(settings, former), 0);
        EXPECT_EQ(settings.boolValue("movedFromTessary"), true);
    }
    // Once done, a former store that appears later is never read.
    writeFormer(R"({"layout": {"mode": "dual"}})");
    EXPECT_EQ(SettingsMigration::run(settings, former), 0);
    EXPECT_FALSE(settings.contains("layout"));
}

}  // namespace
}  // namespace tessary
