// Recordings in a child process: killed mid-recording, and starved of disk space.
#include "capture/Recorder.h"
#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "document/RecordingJournal.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "support/EventWait.h"
#include "support/MediaProbe.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace tessary;

namespace {

// Records into `movie` in a child process started in `mode` and kills it (SIGKILL: no chance to
// finish anything) once `ready` holds (polled; `what` names it when it never does), then after
// `thenFor` more.
void recordThenKill(const QString& movie, const char* mode, const char* what, const std::function<bool()>& ready,
                    std::chrono::milliseconds thenFor = {}) {
    QProcess child;
    child.start(QStringLiteral(TESSARY_RECORDING_CHILD), {movie, QString::fromLatin1(mode)});
    ASSERT_TRUE(child.waitForReadyRead(test::scaled(20000))) << "the recording did not start";
    ASSERT_TRUE(child.readAllStandardOutput().startsWith("recording"));
    const bool reached = test::poll(ready, std::chrono::seconds(60));
    std::this_thread::sleep_for(thenFor);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(test::scaled(10000)));
    ASSERT_TRUE(reached) << "waited for " << what;
}

// How long the movie plays as it is on disk now (a recording's fragments so far); 0 while
// nothing of it reads.
double playsFor(const QString& movie) {
    const auto report = probe::ffprobe(movie);
    if (!report || !report->contains("format") || !(*report)["format"].contains("duration")) return 0;
    return std::stod((*report)["format"]["duration"].get<std::string>());
}

int framesRead(const Json& report) {
    const auto video = probe::streamsOf(report, "video");
    return video.size() == 1 ? std::stoi(video[0].value("nb_read_frames", std::string("0"))) : -1;
}

// A killed recording keeps every fragment that reached the disk: what played before the kill
// plays after it, every frame of it decoding. How much of the take a kill costs on this machine
// is bench_killed_recording's figure.
TEST(RecorderProcess, KilledRecordingLeavesAPlayableMovie) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Killed.mp4");
    ASSERT_NO_FATAL_FAILURE(recordThenKill(movie, "forever", "3 s of the movie on disk", [&] { return playsFor(movie) >= 3; }));

    const auto report = probe::ffprobe(movie, {"-count_frames"});
    ASSERT_TRUE(report) << "the movie of a killed recording opens";
    EXPECT_GE(std::stod((*report)["format"]["duration"].get<std::string>()), 3.0);
    EXPECT_GE(framesRead(*report), 1) << "its frames decode";
}

// What the studio does next in that folder: start another recording (here abandoned at once).
void startAnotherRecording(const QString& folder) {
    Recorder next;
    Recorder::Configuration c;
    c.url = folder + QStringLiteral("/Next.mp4");
    c.width = 320;
    c.height = 240;
    c.bitrate = 1'000'000;
    ASSERT_TRUE(next.start(c));
    std::promise<void> cancelled;
    next.cancel([&] { cancelled.set_value(); });
    cancelled.get_future().get();
}

// Killed at any moment after its first fragment, a recording plays at least as far as it did
// before the kill (bench_killed_recording prints how far behind the kill that is).
TEST(RecorderProcess, KilledAtAnyMomentAfterItsFirstFragmentPlaysAsFarAsBefore) {
    for (const int ms : {0, 700, 1400}) {
        SCOPED_TRACE(ms);
        QTemporaryDir dir;
        const QString movie = dir.filePath("Killed.mp4");
        double before = 0;
        ASSERT_NO_FATAL_FAILURE(recordThenKill(
            movie, "forever", "the first fragment on disk", [&] { return (before = playsFor(movie)) > 0; },
            std::chrono::milliseconds(ms)));
        const auto report = probe::ffprobe(movie, {"-count_frames"});
        ASSERT_TRUE(report) << "the movie of a killed recording opens";
        const double kept = std::stod((*report)["format"]["duration"].get<std::string>());
        EXPECT_GE(kept, before) << "killed " << ms << " ms after it first played " << before << " s";
        EXPECT_GE(framesRead(*report), 1);
    }
}

// Killed before its first fragment, a recording has nothing that plays: the empty movie it
// leaves is removed by the next start in its folder, with its journal.
TEST(RecorderProcess, KilledBeforeItsFirstFragmentLeavesNoEmptyMovieBehind) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Empty.mp4");
    ASSERT_NO_FATAL_FAILURE(recordThenKill(movie, "noframes", "the movie and its journal made", [&] {
        return QFileInfo(movie).isFile() && QFileInfo::exists(files::sidecarPath(movie, RecordingJournal::suffix));
    }));
    ASSERT_TRUE(QFileInfo(movie).isFile());
    ASSERT_EQ(QFileInfo(movie).size(), 0) << "the kill came before any media";
    EXPECT_TRUE(QFileInfo::exists(files::sidecarPath(movie, RecordingJournal::suffix)));

    ASSERT_NO_FATAL_FAILURE(startAnotherRecording(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, RecordingJournal::suffix)));
}

// The child's report of a recording on a tmpfs of `kilobytes` that it mounts for itself;
// "no tmpfs" when this user may not mount one.
QString recordOnTmpfs(int kilobytes, int frames, std::optional<int> leaveKilobytes = std::nullopt) {
    QTemporaryDir dir;
    QStringList arguments{dir.path(), "tmpfs", QString::number(kilobytes), QString::number(frames)};
    if (leaveKilobytes) arguments << QString::number(*leaveKilobytes);
    QProcess child;
    child.start(QStringLiteral(TESSARY_RECORDING_CHILD), arguments);
    if (!child.waitForFinished(test::scaled(90000))) return QStringLiteral("timed out");
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

int number(const QString& text, const char* pattern) {
    const auto match = QRegularExpression(QLatin1String(pattern)).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

TEST(RecorderProcess, ADiskThatFillsStopsTheRecordingAtOnceAndKeepsAReadableMovie) {
    const QString out = recordOnTmpfs(2000, 300);  // 10 s asked for; the disk fills after about 3
    if (out.contains("no tmpfs")) GTEST_SKIP() << "mounting a tmpfs needs root";
    const auto reported = QRegularExpression("failure reported ([-0-9.]+) s").match(out);
    ASSERT_TRUE(reported.hasMatch()) << out.toStdString();
    EXPECT_GE(reported.captured(1).toDouble(), 0.0) << out.toStdString();
    // Fragments reach the disk every 2 s at most. The disk may fill with less room left than
    // the next fragment needs: the movie then stops growing at one fragment and the writer
    // learns of the full disk when it writes the next, so the report may come up to one fragment
    // plus a second after the file's last growth, never later.
    EXPECT_LT(reported.captured(1).toDouble(), 3.0) << "reported at the first write that fails";
    EXPECT_FALSE(out.contains("finished")) << "a recording cut short is not reported as complete";
    EXPECT_GE(number(out, "frames (\\d+)"), 30) << "the kept movie reads to its last frame: " << out.toStdString();
}

TEST(RecorderProcess, ARewriteThatFindsNoRoomKeepsTheFragmentedMovieAsTheRecording) {
    const QString out = recordOnTmpfs(8192, 130, 400);  // room for the movie's end, not for a copy
    if (out.contains("no tmpfs")) GTEST_SKIP() << "mounting a tmpfs needs root";
    EXPECT_TRUE(out.contains("finished")) << out.toStdString();
    EXPECT_FALSE(out.contains("failure reported"));
    EXPECT_GE(number(out, "frames (\\d+)"), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("pointer track kept"));
    EXPECT_TRUE(out.contains("hidden files 0")) << "the failed copy is removed";
}

TEST(RecorderProcess, KilledRecordingKeepsItsSidecarsUpToTheLastCheckpoint) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Killed.mp4");
    const QString journal = files::sidecarPath(movie, RecordingJournal::suffix);
    // Two checkpoints in the journal, the movie on disk.
    std::int64_t firstCheckpoint = 0;
    ASSERT_NO_FATAL_FAILURE(recordThenKill(movie, "sidecars", "two checkpoints in the journal", [&] {
        const std::int64_t size = QFileInfo(journal).size();
        if (firstCheckpoint == 0) firstCheckpoint = size;
        return firstCheckpoint > 0 && size > firstCheckpoint && playsFor(movie) > 0;
    }));

    // While it recorded, the checkpoints only appended to its journal: no sidecar was rewritten.
    EXPECT_TRUE(QFileInfo(journal).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, CursorTrackStore::suffix)));
    // The next start in the folder turns the journal into the sidecars.
    ASSERT_NO_FATAL_FAILURE(startAnotherRecording(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(journal));

    auto cursor = CursorTrackStore::load(movie);
    ASSERT_TRUE(cursor) << "the pointer track of a killed recording is kept";
    ASSERT_FALSE(cursor->t.empty());
    EXPECT_TRUE(std::adjacent_find(cursor->t.begin(), cursor->t.end(), std::greater_equal<>()) == cursor->t.end());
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
    ASSERT_TRUE(child.waitForFinished(test::scaled(60000)));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString log = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_TRUE(out.contains("recording")) << out.toStdString();
    EXPECT_FALSE(out.contains("finished")) << "a failed movie is not reported as success";
    const qsizetype noticed = log.indexOf("the recording movie stopped writing");
    const qsizetype finishing = log.indexOf("recording finishing");
    ASSERT_GE(noticed, 0) << log.toStdString();
    EXPECT_LT(noticed, finishing) << "noticed during the recording, not only at its end";
}

}  // namespace
