// What finishing a movie leaves behind when it is cut short, and reading damaged sound tracks.
#include "platform/media/FragmentedMovieFile.h"
#include "platform/media/FrameReader.h"
#include "platform/media/RewriteTempFile.h"
#include "platform/media/SoundReader.h"
#include "support/EventWait.h"

#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

TEST(RewriteTempFile, NamesStayWithinTheFileSystemLimitForAnyMovieName) {
    const QString unique = QStringLiteral("0f8a3c1e1d2b4c5d8e9fa0b1c2d3e4f5");
    const QString tail = ".brimvo-studio-temp-" + unique + ".tmp";
    const QString accented = QString(120, QChar(0xE9));                        // two bytes each in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA5").repeated(60);  // four bytes each
    for (const QString& movie : {QStringLiteral("Clip.mp4"), QString(213, 'a'), QString(214, 'a') + ".mp4",
                                 QString(251, 'b') + ".mp4", accented + ".mp4", emoji + ".mov"}) {
        SCOPED_TRACE(movie.toStdString());
        const QString name = RewriteTempFile::nameFor(movie, unique);
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_TRUE(name.endsWith(tail));
        EXPECT_TRUE(movie.startsWith(name.mid(1, name.size() - 1 - tail.size()))) << "a prefix of the movie's name";
        EXPECT_FALSE(name.mid(1).contains(QChar(0xFFFD)));  // never cut inside a character
        EXPECT_TRUE(RewriteTempFile::isTempName(name));
    }
    EXPECT_EQ(RewriteTempFile::nameFor("Clip.mp4", unique), ".Clip.mp4" + tail);
    // Not ours: the form of old (a file of the user may have it), other endings, other files.
    for (const char* other : {".Clip.mp4.tmp", "Clip.mp4", ".Clip.mp4.0F8A3C1E-1D2B-4C5D-8E9F-A0B1C2D3E4F5.tmp",
                              ".Clip.mp4.brimvo-studio-temp-0f8a3c1e1d2b4c5d8e9fa0b1c2d3e4f5.part", ".edits"})
        EXPECT_FALSE(RewriteTempFile::isTempName(other)) << other;
}

TEST(RewriteTempFile, LeftoversAreRemovedUnlessAWriterStillClaimsThem) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QString(230, 'c') + ".mp4");
    ASSERT_TRUE(files::createExclusively(movie));
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(movie)));

    auto live = RewriteTempFile::create(movie);  // a finish under way
    ASSERT_TRUE(live) << live.error().detail.toStdString();
    EXPECT_LE(files::fileName(live->path()).toUtf8().size(), 255);
    // What two killed finishes left: one beside the movie, one beside a source movie.
    const QString unique = QStringLiteral("11111111222243338444555555555555");
    const QString leftover = dir.filePath(RewriteTempFile::nameFor(files::fileName(movie), unique));
    const QString sourceLeftover = files::appendingPathComponent(files::sidecarFolder(movie),
                                                                 RewriteTempFile::nameFor("Clip.mp4.screen.mov", unique));
    const QString elsewhere = dir.filePath("outside.txt");
    for (const QString& path : {leftover, sourceLeftover, elsewhere}) ASSERT_TRUE(files::createExclusively(path));
    // A planted link of that form is not followed to remove what it points to.
    const QString link = dir.filePath(RewriteTempFile::nameFor("Link.mp4", unique));
    ASSERT_TRUE(QFile::link(elsewhere, link));

    EXPECT_EQ(RewriteTempFile::removeLeftovers(dir.path()), 2);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(sourceLeftover));
    EXPECT_TRUE(QFileInfo::exists(live->path())) << "claimed by a running finish";
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(movie));

    QString abandoned;  // a finish that gave up removes its own file
    {
        auto gaveUp = RewriteTempFile::create(movie);
        ASSERT_TRUE(gaveUp);
        abandoned = gaveUp->path();
        EXPECT_TRUE(QFileInfo::exists(abandoned));
    }
    EXPECT_FALSE(QFileInfo::exists(abandoned));
}

TEST(FragmentedMovieFile, AFragmentCutShortIsRemovedAndTheRestReadsToItsEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Killed.mp4");
    QProcess writer;
    writer.start(QStringLiteral(TESSARY_CRASH_WRITER), {path});
    ASSERT_TRUE(writer.waitForReadyRead(tessary::test::scaled(10000)));
    // Killed once 3 s of the movie (several fragments) are on disk, however long that took.
    const bool reached = tessary::test::poll(
        [&] {
            const Json probe = ffprobe(path);
            return !probe.is_null() && probe.contains("format") && probe["format"].contains("duration") &&
                   std::stod(probe["format"]["duration"].get<std::string>()) >= 3.0;
        },
        std::chrono::seconds(60));
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished());
    ASSERT_TRUE(reached) << "waited for 3 s of the movie on disk";

    // As a full disk leaves it: the last fragment's media only partly written.
    auto whole = FragmentedMovieFile::completeLength(path);
    ASSERT_TRUE(whole);
    ASSERT_GT(*whole, 0);
    ASSERT_TRUE(QFile::resize(path, *whole - 3000));
    auto partial = FragmentedMovieFile::completeLength(path);
    ASSERT_TRUE(partial);
    EXPECT_LT(*partial, *whole - 3000);
    EXPECT_GT(*partial, 0);

    ASSERT_TRUE(FragmentedMovieFile::cutAtLastCompleteFragment(path));
    EXPECT_EQ(QFileInfo(path).size(), *partial);
    auto reader = FrameReader::open(path);
    ASSERT_TRUE(reader) << reader.error().detail.toStdString();
    int frames = 0, last = -1;
    for (;;) {
        auto next = reader->next();
        ASSERT_TRUE(next) << "frame " << frames << ": " << next.error().detail.toStdString();
        if (!*next) break;
        last = readFrameNumber((*next)->frame);
        ++frames;
    }
    EXPECT_GE(frames, 30);
    EXPECT_EQ(last, frames - 1) << "every frame up to the cut, in order";
    EXPECT_TRUE(FragmentedMovieFile::cutAtLastCompleteFragment(path));  // nothing more to cut
    EXPECT_EQ(QFileInfo(path).size(), *partial);
}

TEST(SoundReaderDamage, ABrokenSampleTableIsAnErrorNotSilence) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tone.m4a");
    FixtureOptions options;
    options.video = false;
    options.crashSafe = false;
    options.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    writeFixture(path, options);
    SoundReader::Options read;
    read.format = {48000, 1, SampleFormat::float32};
    {
        auto intact = SoundReader::open(path, read);
        ASSERT_TRUE(intact);
        auto all = intact->readAll();
        ASSERT_TRUE(all);
        EXPECT_GT(all->frameCount, 48000);
    }

    // The sample-size box says the track holds no samples, while its header still says 2 s.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype stsz = bytes.indexOf("stsz");
    ASSERT_GT(stsz, 0);
    for (int i = 0; i < 8; ++i) bytes[stsz + 8 + i] = 0;  // sample size and sample count
    file.seek(0);
    file.write(bytes);
    file.close();

    auto damaged = SoundReader::open(path, read);
    if (!damaged) return;  // refused at open: also an error, not silence
    auto all = damaged->readAll();
    ASSERT_FALSE(all) << "read " << all->frameCount << " samples as if nothing were wrong";
    EXPECT_EQ(all.error().code, MediaError::Code::notMedia);
}

}  // namespace
