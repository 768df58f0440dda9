/*
 * Starts a helper process that writes a movie in real time, kills it with SIGKILL once ffprobe
 * reports at least 4 s in the file, and checks what is left. The remains are read by ffprobe for
 * length and stream count, by MovieInfo for length, and by FrameGrabber for the number painted
 * into one frame.
 */
#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieInfo.h"
#include "support/EventWait.h"

#include "MediaFixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessary;
using namespace tessary::fixtures;

TEST(MovieWriterCrashSafety, KilledWriterLeavesAPlayableMovie) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Killed.mp4");
    QProcess writer;
    writer.start(QStringLiteral(TESSARY_CRASH_WRITER), {path});
    ASSERT_TRUE(writer.waitForStarted());
    ASSERT_TRUE(writer.waitForReadyRead(tessary::test::scaled(10000)));
    ASSERT_TRUE(writer.readAllStandardOutput().startsWith("started"));
    QElapsedTimer writing;
    writing.start();
    // Killed once 4 s of the movie are on disk, however long that took the machine.
    const auto playsFor = [&] {
        const Json probe = ffprobe(path);
        // A file without a readable duration yet counts as 0 s, so the poll goes on.
        return probe.is_null() || !probe.contains("format") || !probe["format"].contains("duration")
                   ? 0.0
                   : std::stod(probe["format"]["duration"].get<std::string>());
    };
    const bool reached = tessary::test::poll([&] { return playsFor() >= 4.0; }, std::chrono::seconds(60));
    ::kill(pid_t(writer.processId()), SIGKILL);
    const double wall = writing.elapsed() / 1000.0;
    ASSERT_TRUE(writer.waitForFinished());
    // Asserted only after the kill, because the helper loops until it is killed.
    ASSERT_TRUE(reached) << "waited for 4 s of the movie on disk";
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const Json probe = ffprobe(path);
    ASSERT_FALSE(probe.is_null()) << "ffprobe cannot read the file";
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_GE(duration, 4.0) << "what was on disk before the kill is kept";
    // Paced like a capture: never more than the time it wrote for (and the half second before
    // the test heard it had started).
    EXPECT_LE(duration, wall + 0.5) << "in " << wall << " s";
    ASSERT_EQ(probe["streams"].size(), 2u);

    auto info = MovieInfo::probe(path);
    ASSERT_TRUE(info);
    EXPECT_GE(info->duration.seconds(), 4.0);
    auto grabbed = FrameGrabber::open(path);
    ASSERT_TRUE(grabbed);
    auto frame = grabbed->frame(3.5);
    ASSERT_TRUE(frame);
    // 3.5 s at 30 frames per second is frame 105, below the 256 at which the helper's numbers
    // wrap.
    EXPECT_EQ(readFrameNumber(frame->frame), 105);
}
