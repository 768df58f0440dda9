// Recordings in a child process: killed mid-recording, and starved of disk space.
#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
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

TEST(RecorderProcess, KilledRecordingKeepsItsSidecarsUpToTheLastCheckpoint) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Killed.mp4");
    QProcess child;
    child.start(QStringLiteral(TESSARY_RECORDING_CHILD), {movie, "sidecars"});
    ASSERT_TRUE(child.waitForReadyRead(20000));
    ASSERT_TRUE(child.readAllStandardOutput().startsWith("recording"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    auto cursor = CursorTrackStore::load(movie);
    ASSERT_TRUE(cursor) << "the pointer track of a killed recording is kept";
    ASSERT_FALSE(cursor->t.empty());
    EXPECT_GE(cursor->t.back(), 0.9) << "samples reach to within about 2 s of the kill";
    EXPECT_FALSE(cursor->clicks.empty());
    auto sources = SourceStore::load(movie);
    ASSERT_TRUE(sources) << "so is the sources description";
    EXPECT_TRUE(sources->hasScreen);
    EXPECT_FALSE(sources->frames.empty());
    EXPECT_TRUE(CameraTrackStore::load(movie));
    // The source movie it names plays as far as the recording does.
    EXPECT_TRUE(probe::ffprobe(files::sidecarPath(movie, ".screen.mov"), {}));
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
