#include "effects/MusicLibrary.h"
#include "support/TimeScale.h"

#include "SoundFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace tessary;
using namespace tessary::soundtest;

namespace {

QStringList titles(const std::vector<MusicTrack>& tracks) {
    QStringList out;
    for (const MusicTrack& t : tracks) out << QFileInfo(t.path).fileName();
    return out;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Reloads and waits for the list to be published.
void reloadAndWait(MusicLibrary& library) {
    QSignalSpy published(&library, &MusicLibrary::tracksChanged);
    library.reload();
    ASSERT_TRUE(published.wait(tessary::test::scaled(10000)));
}

// A music folder beside a folder of songs to import, with a private Trash.
struct MusicFixture {
    QTemporaryDir dir;
    QString music = dir.filePath(QStringLiteral("Brimvo Studio/Music"));
    QString outside = dir.filePath(QStringLiteral("Downloads"));
    // The Trash of the test's private home.
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);

    MusicFixture() { QDir().mkpath(outside); }
    ~MusicFixture() {
        QDir(QDir(dataHome).filePath(QStringLiteral("Trash"))).removeRecursively();
        QFile::remove(QDir(dataHome).filePath(QStringLiteral("Trash")));
    }
    QString song(const QString& name, double seconds = 1) const {
        const QString path = QDir(outside).filePath(name + QStringLiteral(".tmp.m4a"));
        writeSoundMovie(path, seconds, {{2, sine(440, 0.3)}});
        const QString named = QDir(outside).filePath(name);
        QFile::remove(named);
        QFile::rename(path, named);
        return named;
    }
};

}  // namespace

TEST(MusicLibrary, SortsAsAFileManagerDoes) {
    struct Case {
        const char* name;
        QStringList listed;
        QStringList sorted;
    };
    const Case cases[] = {
        {"numbers by value, case ignored",
         {"song 10.mp3", "Song 2.mp3", "Song 1b.mp3"},
         {"Song 1b.mp3", "Song 2.mp3", "song 10.mp3"}},
        {"prefixes first", {"b.mp3", "A.mp3", "a10.mp3", "a9.mp3"}, {"A.mp3", "a9.mp3", "a10.mp3", "b.mp3"}},
        {"equal names keep their listing order",
         {"theme.wav", "Theme.mp3", "THEME.aiff"},
         {"theme.wav", "Theme.mp3", "THEME.aiff"}},
        {"the extension plays no part", {"Intro.wav", "Intro 2.aac", "Intr.mp3"}, {"Intr.mp3", "Intro.wav", "Intro 2.aac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MusicTrack> tracks;
        for (const QString& name : c.listed) tracks.push_back({QStringLiteral("/m/") + name, 0});
        MusicLibrary::sortTracks(tracks);
        EXPECT_EQ(titles(tracks), c.sorted);
    }
}

TEST(MusicLibrary, ListsAcceptedFilesWithTheirDurations) {
    MusicFixture f;
    QDir().mkpath(f.music);
    QFile::copy(f.song(QStringLiteral("Theme.MP3"), 2), QDir(f.music).filePath(QStringLiteral("Theme.MP3")));
    writeBytes(QDir(f.music).filePath(QStringLiteral("broken.m4a")), "not a song");
    for (const char* name : {"notes.txt", "cover.png", ".DS_Store", "mp3"})
        writeBytes(QDir(f.music).filePath(QLatin1String(name)), "x");

    MusicLibrary library(f.music);
    reloadAndWait(library);
    ASSERT_EQ(titles(library.tracks()), (QStringList{"broken.m4a", "Theme.MP3"}));
    EXPECT_EQ(library.tracks()[0].duration, 0.0);
    EXPECT_NEAR(library.tracks()[1].duration, 2.0, 0.05);
    EXPECT_EQ(library.count(), 2);
    EXPECT_EQ(library.data(library.index(1), MusicLibrary::TitleRole).toString(), QStringLiteral("Theme"));
}

TEST(MusicLibrary, ImportsUnderAFreeNameAndSkipsOtherFiles) {
    MusicFixture f;
    const QString theme = f.song(QStringLiteral("Theme.mp3"));
    const QString intro = f.song(QStringLiteral("Intro.MP3"));
    const QString picture = QDir(f.outside).filePath(QStringLiteral("cover.png"));
    writeBytes(picture, "png");
    // A pipe named like a song: copying it would wait for a writer for ever.
    const QString pipe = QDir(f.outside).filePath(QStringLiteral("Pipe.mp3"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    MusicLibrary library(f.music);

    struct Step {
        QStringList files;
        QStringList listed;
    };
    const Step steps[] = {
        {{theme}, {"Theme.mp3"}},
        {{theme, picture, pipe}, {"Theme.mp3", "Theme 2.mp3"}},
        {{theme, intro}, {"Intro.MP3", "Theme.mp3", "Theme 2.mp3", "Theme 3.mp3"}},
        {{intro}, {"Intro.MP3", "Intro 2.MP3", "Theme.mp3", "Theme 2.mp3", "Theme 3.mp3"}},
    };
    for (const Step& s : steps) {
        QSignalSpy published(&library, &MusicLibrary::tracksChanged);
        library.importFiles(s.files);
        ASSERT_TRUE(published.wait(tessary::test::scaled(10000)));
        EXPECT_EQ(titles(library.tracks()), s.listed);
    }
    EXPECT_TRUE(QFile::exists(theme)) << "importing copies";
}

// The song goes to the freedesktop Trash; when the Trash cannot take it, it stays and the
// failure is reported: it is never deleted instead.
TEST(MusicLibrary, RemovesToTheTrashOrKeepsTheSong) {
    MusicFixture f;
    MusicLibrary library(f.music);
    QSignalSpy importDone(&library, &MusicLibrary::tracksChanged);
    library.importFiles({f.song(QStringLiteral("Keep.m4a")), f.song(QStringLiteral("Gone.m4a"))});
    ASSERT_TRUE(importDone.wait(tessary::test::scaled(10000)));
    ASSERT_EQ(library.count(), 2);
    const QString gone = QDir(f.music).filePath(QStringLiteral("Gone.m4a"));
    const QString keep = QDir(f.music).filePath(QStringLiteral("Keep.m4a"));

    QSignalSpy published(&library, &MusicLibrary::tracksChanged);
    EXPECT_TRUE(library.remove(gone));
    ASSERT_TRUE(published.wait(tessary::test::scaled(10000)));
    EXPECT_EQ(titles(library.tracks()), QStringList{"Keep.m4a"});
    EXPECT_TRUE(QFile::exists(QDir(f.dataHome).filePath(QStringLiteral("Trash/files/Gone.m4a"))));

    // A Trash that cannot be made: a plain file stands where its folder would be.
    QDir(QDir(f.dataHome).filePath(QStringLiteral("Trash"))).removeRecursively();
    writeBytes(QDir(f.dataHome).filePath(QStringLiteral("Trash")), "in the way");
    EXPECT_FALSE(library.remove(keep));
    EXPECT_TRUE(QFile::exists(keep));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("files/Keep.m4a")))) << "nothing stray";
    EXPECT_FALSE(library.remove(QDir(f.outside).filePath(QStringLiteral("Keep.m4a")))) << "only listed songs";
    EXPECT_TRUE(QFile::exists(QDir(f.outside).filePath(QStringLiteral("Keep.m4a"))));
}

// Preview plays into the test sound server's sink.
TEST(MusicLibrarySound, PreviewPlaysOneSongAtATime) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server (scripts/run-tests.sh)";
    MusicFixture f;
    MusicLibrary library(f.music);
    QSignalSpy importDone(&library, &MusicLibrary::tracksChanged);
    library.importFiles({f.song(QStringLiteral("A.m4a"), 3), f.song(QStringLiteral("B.m4a"), 3)});
    ASSERT_TRUE(importDone.wait(tessary::test::scaled(10000)));
    writeBytes(QDir(f.music).filePath(QStringLiteral("C.m4a")), "corrupt");
    const QString a = QDir(f.music).filePath(QStringLiteral("A.m4a"));
    const QString b = QDir(f.music).filePath(QStringLiteral("B.m4a"));
    const QString c = QDir(f.music).filePath(QStringLiteral("C.m4a"));
    reloadAndWait(library);

    struct Step {
        const char* action;
        QString path;
        QString playing;
    };
    const Step steps[] = {
        {"toggle", a, a},  {"toggle", b, b},   // the second replaces the first
        {"toggle", b, {}},                     // toggling the one playing stops it
        {"toggle", c, {}},                     // a corrupt song does not play
        {"toggle", a, a},  {"remove", a, {}},  // removing the song playing stops it first
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + QFileInfo(s.path).fileName().toStdString());
        if (std::string(s.action) == "toggle") library.togglePreview(s.path);
        else EXPECT_TRUE(library.remove(s.path));
        EXPECT_EQ(library.playing(), s.playing);
        QTest::qWait(100);
    }
}
