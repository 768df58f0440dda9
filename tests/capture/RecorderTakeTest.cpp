// What a take keeps when frames go missing (a busy machine, a capture that fell behind) and how
// its sidecars reach the disk while it records.
#include "capture/Recorder.h"

#include "RecordingFixture.h"
#include "document/CursorTrack.h"
#include "document/RecordingJournal.h"
#include "platform/files/Files.h"
#include "support/RecordedMovie.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

using namespace tessary;
using fixture::clockAt;

namespace {

using Clock = std::chrono::steady_clock;

Recorder::Configuration takeConfiguration(const QString& movie, int width, int height) {
    Recorder::Configuration c;
    c.url = movie;
    c.width = width;
    c.height = height;
    c.fps = 30;
    c.bitrate = 2'000'000;
    c.includesAudio = true;
    return c;
}

// The length of the movie's sound, decoded, in seconds.
double soundSeconds(const QString& movie) { return double(fixture::decodedSound(movie).size()) / 48000; }

double streamSeconds(const fixture::RecordedMovie& movie, const char* type) {
    const auto streams = probe::streamsOf(movie.report, type);
    if (streams.empty()) return 0;
    return std::stod(streams.front().value("duration", std::string("0")));
}

// Where the movie's picture ends, in seconds: the latest picture shown, and one frame at 30 a
// second after it.
double pictureSeconds(const QString& movie) {
    const auto report = probe::ffprobe(movie, {"-select_streams", "v:0", "-show_frames"});
    if (!report || !report->contains("frames")) return 0;
    double latest = -1;
    for (const Json& frame : (*report)["frames"])
        if (frame.contains("best_effort_timestamp_time"))
            latest = std::max(latest, std::stod(frame["best_effort_timestamp_time"].get<std::string>()));
    return latest < 0 ? 0 : latest + 1.0 / 30;
}

// The same processor for the calling thread (and the threads it starts from now on) and a few
// threads that keep it busy, for as long as it lives; the thread's processors come back after.
class PinnedLoad {
public:
    explicit PinnedLoad(int busyThreads) {
        pthread_getaffinity_np(pthread_self(), sizeof m_before, &m_before);
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &m_before)) ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        for (int i = 0; i < busyThreads; ++i)
            m_busy.emplace_back([this] {
                volatile std::uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~PinnedLoad() {
        m_stop = true;
        for (std::thread& t : m_busy) t.join();
        pthread_setaffinity_np(pthread_self(), sizeof m_before, &m_before);
    }

private:
    cpu_set_t m_before{};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_busy;
};

// Frames that never came (the capture fell behind, or the writer could not take them) leave the
// picture before them on screen; the take lasts as long as its frames and its sound, and says
// how many of its frames it kept, and that it lost them past a tenth.
TEST(RecorderTake, FramesThatNeverCameLeaveTheTakeItsLengthAndSayHowManyWentMissing) {
    struct Case {
        const char* name;
        bool allFrames;      // 30 frames a second; otherwise 10
        double framesUntil;  // the last frame's time; the sound goes on to 1.5 s
        bool lost;
        double gapFrom = 2;  // no frame from here until the last one (what a busy machine drops)
    };
    const Case cases[] = {
        {"every frame", true, 1.5, false},
        {"one frame in three", false, 1.5, true},
        {"no frame after the first second", true, 1.0, true},
        {"no frame from half a second until the last", true, 1.46, true, 0.47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Recorder recorder;
        ASSERT_TRUE(recorder.start(takeConfiguration(dir.filePath("Take.mp4"), 160, 120)));
        for (int i = 0; i < 150; ++i) {  // a sound buffer every 10 ms, a frame with every third
            const double t = i / 100.0;
            const bool frameTick = i % 10 == 0 || (c.allFrames && (i % 10 == 3 || i % 10 == 6));
            const bool inGap = t >= c.gapFrom && t < c.framesUntil - 1e-9;
            if (t <= c.framesUntil + 1e-9 && frameTick && !inGap)
                recorder.appendVideo(fixture::patternFrame(160, 120, i), clockAt(t), std::nullopt, std::nullopt, false,
                                     std::nullopt);
            recorder.appendAudio(fixture::tone(clockAt(t), 1, 0.2, 480).view());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        fixture::RecordedMovie movie;
        ASSERT_TRUE(fixture::finishAndProbe(recorder, movie));
        const Recorder::Finished& done = movie.finished;
        EXPECT_NEAR(double(done.framesExpected), 46, 2) << "1.5 s at 30 frames a second";
        EXPECT_EQ(done.lostFrames(), c.lost) << done.framesKept << " of " << done.framesExpected;
        EXPECT_NEAR(soundSeconds(done.url), 1.5, 0.05) << "no sound that was written is cut off";
        EXPECT_NEAR(pictureSeconds(done.url), 1.5, 0.04) << "the last picture stays to the end of the take";
        // The track's length, as readers take it: from its first decoding time to its last.
        EXPECT_NEAR(streamSeconds(movie, "video"), 1.5, 0.07) << "the video track lasts as long as the take";
    }
}

// A take expects one frame for each frame interval it lasts, from its first frame to the end of
// its last frame's interval or of its sound, whichever is later: every frame it was given, and
// not one more.
TEST(RecorderTake, ATakeExpectsTheFramesOfTheIntervalsItLasts) {
    struct Case {
        const char* name;
        bool sound;
        double until;  // where the sound ends (the frames end at 1.5 s)
        std::int64_t expected;
    };
    const Case cases[] = {
        {"frames only", false, 1.5, 45},
        {"sound ending with the last frame", true, 1.5, 45},
        {"sound going on 0.3 s past the last frame", true, 1.8, 54},
    };
    constexpr int frames = 45;  // 1.5 s at 30 a second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Recorder::Configuration configuration = takeConfiguration(dir.filePath("Take.mp4"), 160, 120);
        configuration.includesAudio = c.sound;
        Recorder recorder;
        ASSERT_TRUE(recorder.start(configuration));
        int frame = 0;
        for (int i = 0; i < int(std::lround(c.until * 100)); ++i) {  // 10 ms steps, paced like a capture
            const double t = i / 100.0;
            for (; frame < frames && frame / 30.0 <= t + 1e-9; ++frame)
                recorder.appendVideo(fixture::patternFrame(160, 120, frame), clockAt(frame / 30.0), std::nullopt,
                                     std::nullopt, false, std::nullopt);
            if (c.sound) recorder.appendAudio(fixture::tone(clockAt(t), 1, 0.2, 480).view());
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        fixture::RecordedMovie movie;
        ASSERT_TRUE(fixture::finishAndProbe(recorder, movie));
        EXPECT_EQ(movie.finished.framesExpected, c.expected);
        EXPECT_LE(movie.finished.framesKept, movie.finished.framesExpected);
    }
}

// On a busy machine the writer falls behind and drops frames; the take still lasts as long as
// it was recorded, keeps every sound buffer it took, and says what it lost.
TEST(RecorderTake, AShortTakeUnderLoadKeepsItsLengthAndAllItsSound) {
    QTemporaryDir dir;
    std::vector<Frame> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(fixture::patternFrame(1080, 1920, i * 40));
    PinnedLoad load(3);  // the recorder's threads share one processor with three busy ones
    Recorder recorder;
    ASSERT_TRUE(recorder.start(takeConfiguration(dir.filePath("Busy.mp4"), 1080, 1920)));
    const auto begin = Clock::now();
    int soundBuffers = 0;
    for (int i = 0; i < 150; ++i) {  // 1.5 s: a frame every third sound buffer of 10 ms
        const double t = i / 100.0;
        if (i % 10 == 0 || i % 10 == 3 || i % 10 == 6)
            recorder.appendVideo(frames[std::size_t(i) % frames.size()], clockAt(t), std::nullopt, std::nullopt, false,
                                 std::nullopt);
        recorder.appendAudio(fixture::tone(clockAt(t), 1, 0.2, 480).view());
        ++soundBuffers;
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(10 * (i + 1)));
    }
    fixture::RecordedMovie movie;
    ASSERT_TRUE(fixture::finishAndProbe(recorder, movie, std::chrono::seconds(120)));
    const Recorder::Finished& done = movie.finished;
    std::printf("under load: %lld of %lld frames kept\n", (long long)done.framesKept, (long long)done.framesExpected);
    EXPECT_NEAR(double(done.framesExpected), 45, 2);
    // The movie holds every frame kept, and the last of them repeated where the frames at the
    // end of the take were dropped.
    EXPECT_GE(movie.frames, done.framesKept);
    EXPECT_GE(soundSeconds(done.url), soundBuffers * 0.01 - 0.05) << "every sound buffer it took is in the movie";
    EXPECT_GE(pictureSeconds(done.url), 1.42) << "the picture lasts as long as the take";
    EXPECT_GE(streamSeconds(movie, "video"), 1.42) << "the video track lasts as long as the take";
}

// While recording, a checkpoint appends what is new to the recording's journal and rewrites no
// sidecar; the finish saves the sidecars once and removes the journal.
TEST(RecorderTake, CheckpointsAppendToTheJournalAndTheSidecarsAreSavedOnceAtFinish) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Journal.mp4");
    auto c = takeConfiguration(movie, 160, 120);
    c.tracksCursor = true;
    Recorder recorder;
    ASSERT_TRUE(recorder.start(c));
    const QString journal = files::sidecarPath(movie, RecordingJournal::suffix);
    ASSERT_TRUE(QFileInfo::exists(journal)) << "the journal comes with the start";
    int n = 0;
    // Frames of two and a half movie seconds, handed over faster than real time.
    const auto record = [&](int count) {
        for (int end = n + count; n < end; ++n) {
            const double t = n / 30.0;
            recorder.appendVideo(fixture::patternFrame(160, 120, n), clockAt(t), Rect(0.6, 0.6, 0.3, 0.3),
                                 CursorSample{{0.5, 0.5}, 0.01, CursorKind::arrow, true}, n % 20 == 0, std::nullopt);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    };
    const auto journalGrowsPast = [&](qint64 bytes) {
        for (int i = 0; i < 500 && QFileInfo(journal).size() <= bytes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return QFileInfo(journal).size() > bytes;
    };
    record(75);
    ASSERT_TRUE(journalGrowsPast(0)) << "a checkpoint after two movie seconds";
    const QByteArray first = *files::readAll(journal);
    record(75);
    ASSERT_TRUE(journalGrowsPast(first.size())) << "another after four";
    const QByteArray second = *files::readAll(journal);
    EXPECT_TRUE(second.startsWith(first)) << "what was written stays as it was: the journal is only appended to";
    EXPECT_LT(second.size() - first.size(), first.size() * 2) << "a checkpoint writes only what is new";
    for (const char* suffix : {CursorTrackStore::suffix, ".camera.json"})
        EXPECT_FALSE(QFileInfo::exists(files::sidecarPath(movie, suffix))) << suffix << " is not rewritten while recording";

    fixture::RecordedMovie recorded;
    ASSERT_TRUE(fixture::finishAndProbe(recorder, recorded));
    EXPECT_FALSE(QFileInfo::exists(journal));
    auto cursor = CursorTrackStore::load(movie);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(std::int64_t(cursor->t.size()), recorded.finished.framesKept) << "a sample for every frame written";
    EXPECT_EQ(cursor->clicks.size(), std::size_t(std::count_if(cursor->t.begin(), cursor->t.end(),
                                                               [](double t) { return std::lround(t * 30) % 20 == 0; })));
}

}  // namespace
