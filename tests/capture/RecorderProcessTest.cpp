// Recordings in a child process: killed mid-recording, and starved of disk space.
#include "support/MediaProbe.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace tessary;

namespace {

TEST(RecorderProcess, KilledRecordingLeavesAPlayableMovie) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Killed.mp4");
    QProcess child;
    child.start(QStringLiteral(TESSARY_RECORDING_CHILD), {movie, "forever"});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    ASSERT_TRUE(child.readAllStandardOutput().startsWith("recording"));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    child.kill();  // SIGKILL: no chance to finish anything
    ASSERT_TRUE(child.waitForFinished(10000));

    const auto report = probe::ffprobe(movie, {"-count_frames"});
    ASSERT_TRUE(report) << "the movie of a killed recording opens";
    const auto video = probe::streamsOf(*report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_GE(std::stod((*report)["format"]["duration"].get<std::string>()), 3.0);
    EXPECT_GE(std::stoi(video[0]["nb_read_frames"].get<std::string>()), 90) << "3 s of frames decode";
}

TEST(RecorderProcess, WriterFailureIsLoggedWhenItHappensAndReportedAtFinish) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Full.mp4");
    QProcess child;
    child.start(QStringLiteral(TESSARY_RECORDING_CHILD), {movie, "filelimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString log = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(out.contains("recording")) << out.toStdString();
    EXPECT_FALSE(out.contains("finished")) << "a failed movie is not reported as success";
    const qsizetype noticed = log.indexOf("the recording movie stopped writing");
    const qsizetype finishing = log.indexOf("recording finishing");
    ASSERT_GE(noticed, 0) << log.toStdString();
    EXPECT_LT(noticed, finishing) << "noticed during the recording, not only at its end";
}

} // namespace
