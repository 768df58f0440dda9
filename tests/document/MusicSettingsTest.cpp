/*
 * Checks the stored background music: its JSON form and the lookup of its song file. The file,
 * volume and start are required, while the video range is optional. The lookup takes a bare file
 * name and gives a path only for an existing file that really lies in the music folder.
 */
#include "document/MusicSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

TEST(MusicSettings, JsonWritesTheVideoRangeOnlyWhenSet) {
    MusicSettings music{"Theme.mp3", 0.25, 1.5, std::nullopt, std::nullopt};
    auto j = encodeJson(music);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->dump(), R"({"file":"Theme.mp3","volume":0.25,"start":1.5})");
    EXPECT_EQ(*decodeJson<MusicSettings>(*j), music);
    music.videoTo = 8;
    EXPECT_EQ(*decodeJson<MusicSettings>(*encodeJson(music)), music);
    EXPECT_NE(music, (MusicSettings{"Theme.mp3", 0.25, 1.5, std::nullopt, std::nullopt}));
    for (const char* key : {"file", "volume", "start"}) {
        Json bad = *j;
        bad.erase(key);
        EXPECT_FALSE(decodeJson<MusicSettings>(bad)) << key;
    }
}

TEST(MusicSettings, OnlyAPlainFileNameInsideTheMusicFolderIsFound) {
    QTemporaryDir dir;
    const QString music = dir.filePath("Music");
    ASSERT_TRUE(QDir().mkpath(music));
    // The second file lands beside the music folder and really exists, so its refusal below cannot
    // come from a missing file.
    for (const QString& name : {QString("Theme.mp3"), QString("../Secret.mp3")}) {
        QFile f(QDir(music).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(QDir(music).filePath("Folder.mp3")));
    // Links: one out of the folder, one to a song inside it.
    ASSERT_TRUE(QFile::link(dir.filePath("Secret.mp3"), QDir(music).filePath("Outside.mp3")));
    ASSERT_TRUE(QFile::link(QDir(music).filePath("Theme.mp3"), QDir(music).filePath("Alias.mp3")));

    // A link is judged by where it leads: Outside.mp3 has a plain name inside the folder but ends
    // outside it, while Alias.mp3 stays within. A folder with a song's name is no song.
    struct Case {
        const char* file;
        bool found;
    } cases[] = {
        {"Theme.mp3", true},
        {"Missing.mp3", false},
        {"../Secret.mp3", false},
        {"..", false},
        {".", false},
        {"", false},
        {"Folder.mp3", false},
        {"sub/Theme.mp3", false},
        {"..\\Secret.mp3", false},
        {"Outside.mp3", false},
        {"Alias.mp3", true},
    };
    for (const auto& c : cases) {
        MusicSettings settings{c.file, 1, 0, std::nullopt, std::nullopt};
        auto path = settings.songPath(music);
        EXPECT_EQ(path.has_value(), c.found) << c.file;
        if (path) {
            // The path keeps the name that was asked for, so Alias.mp3 is not replaced by its
            // target.
            EXPECT_EQ(*path, QDir(music).filePath(c.file));
        }
    }
    // This names a song that the plain name would find, so it is the absolute form itself that is
    // refused.
    MusicSettings absolute{QDir(music).filePath("Theme.mp3").toStdString(), 1, 0, std::nullopt, std::nullopt};
    EXPECT_FALSE(absolute.songPath(music));
}
