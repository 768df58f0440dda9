#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieInfo.h"
#include "support/TimeScale.h"

#include "MediaFixtures.h"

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
    QThread::msleep(6000);
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished());
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    const Json probe = ffprobe(path);
    ASSERT_FALSE(probe.is_null()) << "ffprobe cannot read the file";
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_GE(duration, 4.0);
    EXPECT_LE(duration, 6.5);
    ASSERT_EQ(probe["streams"].size(), 2u);

    auto info = MovieInfo::probe(path);
    ASSERT_TRUE(info);
    EXPECT_GE(info->duration.seconds(), 4.0);
    auto grabbed = FrameGrabber::open(path);
    ASSERT_TRUE(grabbed);
    auto frame = grabbed->frame(3.5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(readFrameNumber(frame->frame), 105);
}
