/*
 * Builds short movies of synthetic sound in temporary folders, runs the voice isolation on them in
 * this process or in a child process, and measures the outcome from decoded samples.
 * NoisyRecording supplies the movie and looks into its sidecar folder. Tests about replacing or
 * keeping a result first plant an old sidecar with known bytes, so an untouched file can be told
 * from a rewritten one. The last test needs no movie: it hands VoiceFeeder buffers with chosen
 * time stamps and compares each sample that comes back.
 */
#include "effects/VoiceFeeder.h"
#include "effects/VoiceIsolation.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "support/TimeScale.h"

#include "SoundFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>

using namespace tessary;
using namespace tessary::soundtest;

namespace {

// A recording folder with a movie whose microphone is the voice over white noise.
struct NoisyRecording {
    // Must stay declared before movie, whose initialiser asks it for a path; members are built in
    // this order.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Talk 1.mp4"));

    // The default of 12 seconds reaches past the stretch from 3 to 11 seconds that the noise test
    // measures.
    explicit NoisyRecording(double seconds = 12) {
        auto noise = whiteNoise(0.02f);
        writeSoundMovie(movie, seconds, {{1, [noise](std::int64_t i) { return voice(i) + noise(i); }}});
    }
    // Hidden files are listed too, because a run's temporary file is hidden and would otherwise go
    // unnoticed.
    QStringList edits() const {
        return QDir(files::sidecarFolder(movie)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on with the failure
    // recorded.
    void writeOldSidecar() const {
        ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(movie)));
        QFile f(VoiceIsolation::sidecarPath(movie));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // f closes at the end of the scope, so the bytes are in the file before a run starts.
        f.write("earlier result");
    }
    // An unreadable sidecar gives an empty array, which can't pass for the planted text.
    QByteArray sidecarBytes() const {
        QFile f(VoiceIsolation::sidecarPath(movie));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The first sample at or after `from` (seconds) whose level exceeds `threshold`.
double onsetAfter(const std::vector<float>& s, double from, float threshold) {
    // Seconds become an index at 48 kHz: from = 3.8 starts at about sample 182400.
    for (auto i = std::size_t(from * 48000); i < s.size(); ++i)
        if (std::fabs(s[i]) > threshold) return double(i) / 48000;
    // No onset gives -1, far outside the 5 ms tolerance around a real one.
    return -1;
}

}  // namespace

TEST(VoiceIsolation, FiltersExistInThisBuild) { EXPECT_TRUE(VoiceIsolation::isAvailable()); }

// The cleaned voice: quieter noise, the same voice, the same length and in step with the movie.
TEST(VoiceIsolation, TakesTheNoiseDownAndKeepsTheVoiceInStep) {
    NoisyRecording rec;
    // With an old sidecar in the way, success also means replacing it: its plain text could not be
    // probed as a movie below.
    rec.writeOldSidecar();
    std::vector<double> progress;
    auto done = VoiceIsolation::process(rec.movie, std::nullopt, 1.0f, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(done) << done.error().message().toStdString() << " " << done.error().detail.toStdString();
    ASSERT_TRUE(VoiceIsolation::isReady(rec.movie));
    EXPECT_EQ(rec.edits(), QStringList{QStringLiteral("Talk 1.mp4.voice.m4a")}) << "no temporary file is left";

    const QString out = VoiceIsolation::sidecarPath(rec.movie);
    auto outInfo = MovieInfo::probe(out);
    auto inInfo = MovieInfo::probe(rec.movie);
    ASSERT_TRUE(outInfo && inInfo);
    ASSERT_EQ(outInfo->audioTracks().size(), 1u);
    EXPECT_EQ(outInfo->audioTracks()[0].channels, 1);
    EXPECT_EQ(outInfo->audioTracks()[0].sampleRate, 48000);
    // 1024 samples, the length of one AAC frame, are about 21 ms at 48 kHz.
    EXPECT_NEAR(outInfo->duration.seconds(), inInfo->duration.seconds(), 1024.0 / 48000);

    const auto before = decodeMono(rec.movie);
    const auto after = decodeMono(out);
    // Leave the first seconds to the denoiser and the leveller to settle.
    const double noiseBefore = rmsDbEverySecond(before, 0.7, 0.95, 3, 11);
    const double noiseAfter = rmsDbEverySecond(after, 0.7, 0.95, 3, 11);
    // Each second is measured in two windows: 0.7 to 0.95 for the noise alone and 0.1 to 0.5 for
    // the voice.
    const double voiceBefore = rmsDbEverySecond(before, 0.1, 0.5, 3, 11);
    const double voiceAfter = rmsDbEverySecond(after, 0.1, 0.5, 3, 11);
    // 10 dB less is under a third of the amplitude: noise at -40 dB has to come down to -50 dB or
    // lower.
    EXPECT_LE(noiseAfter, noiseBefore - 10) << "noise " << noiseBefore << " -> " << noiseAfter << " dB";
    EXPECT_NEAR(voiceAfter, voiceBefore, 3.0) << "voice " << voiceBefore << " -> " << voiceAfter << " dB";
    // Every word starts where it started: the filters' look-ahead does not shift the sound.
    for (int k : {4, 7, 10}) EXPECT_NEAR(onsetAfter(after, k - 0.2, 0.1f), onsetAfter(before, k - 0.2, 0.1f), 0.005) << k;

    // Has to stop the test when empty, since max_element's result and back() are read below.
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but not fall back.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 1.0);
    EXPECT_EQ(progress.back(), 1.0);
}

// Which track counts as the microphone, and what happens without one.
TEST(VoiceIsolation, CleansTheFirstMonoTrackOrReportsNoVoice) {
    struct Case {
        const char* name;
        std::vector<TrackSpec> tracks;
        bool cleaned;
    };
    // In the second case the stereo track comes first, so taking the first track whatever its
    // channel count would clean the wrong sound.
    const std::vector<Case> cases = {
        {"system sound only", {{2, sine(1000, 0.3)}}, false},
        {"system sound, then microphone", {{2, sine(1000, 0.3)}, {1, sine(300, 0.3)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
        // The folder "elsewhere" is not created here, so the run has to make it before it can
        // write.
        const QString target = dir.filePath(QStringLiteral("elsewhere/clean.m4a"));
        writeSoundMovie(movie, 2, c.tracks);
        // The empty callback checks that a run manages without a progress listener.
        auto done = VoiceIsolation::process(movie, target, 0.5f, {});
        if (!c.cleaned) {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().code, VoiceIsolationError::Code::noVoice);
            EXPECT_EQ(done.error().message(), QStringLiteral("This recording has no microphone sound."));
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        ASSERT_TRUE(done) << done.error().message().toStdString();
        // The 300 Hz microphone, not the 1 kHz system sound: count rising zero crossings.
        const auto s = decodeMono(target);
        // One second is counted, samples 24000 to 71999, so the crossings equal the frequency:
        // about 300 for the microphone and about 1000 for the system sound.
        int crossings = 0;
        for (std::size_t i = 48000 / 2; i < std::size_t(48000 * 1.5); ++i)
            if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 300, 5);
    }
}

TEST(VoiceIsolation, AStoppedRunLeavesTheEarlierSidecarAndNoTemporaryFile) {
    NoisyRecording rec(20);
    rec.writeOldSidecar();
    std::stop_source stop;
    auto done = VoiceIsolation::process(
        rec.movie, std::nullopt, 1.0f,
        [&](double f) {
            // The stop comes from inside the progress callback, so the run is surely under way;
            // asking again on later calls changes nothing.
            if (f > 0.4) stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, VoiceIsolationError::Code::cancelled);
    EXPECT_EQ(rec.sidecarBytes(), QByteArray("earlier result"));
    EXPECT_EQ(rec.edits(), QStringList{QStringLiteral("Talk 1.mp4.voice.m4a")});
}

// A child process is needed because SIGKILL ends it with no chance to clean up, so the old sidecar
// survives only if the run writes elsewhere until it is done.
TEST(VoiceIsolation, AKilledRunLeavesTheEarlierSidecar) {
    NoisyRecording rec(20);
    rec.writeOldSidecar();
    QProcess child;
    child.start(QStringLiteral(TESSARY_VOICE_CHILD), {rec.movie});
    ASSERT_TRUE(child.waitForStarted());
    // Kill it in the middle of writing, once it says it is past a third.
    QByteArray said;
    // Output can arrive in fragments, so it is gathered until the word is complete. The time limit
    // applies to each wait; a timeout or an early exit of the child ends the loop and fails the
    // check below.
    while (!said.contains("held") && child.waitForReadyRead(tessary::test::scaled(20000)))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("held")) << said.toStdString();
    // Counted while the child sleeps: two files prove that the kill lands during writing.
    EXPECT_EQ(rec.edits().size(), 2) << "the sidecar and the run's hidden temporary file: "
                                     << rec.edits().join(' ').toStdString();
    ::kill(pid_t(child.processId()), SIGKILL);
    // The process must be gone before the folder is examined.
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(rec.sidecarBytes(), QByteArray("earlier result"));
    // Only the killed run's hidden temporary file may be left beside it.
    const QStringList visible = QDir(files::sidecarFolder(rec.movie)).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(visible, QStringList{QStringLiteral("Talk 1.mp4.voice.m4a")});
}

TEST(VoiceIsolation, ReadyMeansTheSidecarExistsWhateverItHolds) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("a.mov"));
    EXPECT_EQ(VoiceIsolation::sidecarPath(movie), dir.filePath(QStringLiteral(".edits/a.mov.voice.m4a")));
    EXPECT_FALSE(VoiceIsolation::isReady(movie));
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(movie)));
    QFile f(VoiceIsolation::sidecarPath(movie));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is left at zero bytes, so a check that looked at its content would say no.
    f.close();
    EXPECT_TRUE(VoiceIsolation::isReady(movie));
}

// Holes in the microphone track: long ones are filled with silence, short ones and overlaps
// joined, and the end goes on as silence.
TEST(VoiceFeeder, FillsLongHolesAndJoinsShortOnes) {
    struct Case {
        const char* name;
        std::int64_t secondStart;  // where the second buffer of 100 samples is stamped
        std::int64_t silence;      // zeros expected between the two buffers
    };
    // The gap is secondStart less the first buffer's 100 samples: 164 leaves 64 and joins, 165
    // leaves 65 and is filled. 90 overlaps by 10, yet the second buffer is still expected whole.
    const Case cases[] = {
        {"contiguous", 100, 0},          {"jump of 64 joins", 164, 0}, {"jump of 65 fills", 165, 65},
        {"jump of 100 fills", 200, 100}, {"overlap joins", 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PcmBuffer> buffers;
        for (std::int64_t start : {std::int64_t(0), c.secondStart}) {
            PcmBuffer b;
            b.format = PcmFormat{48000, 1, SampleFormat::float32};
            b.frameCount = 100;
            b.time = MediaTime{start, 48000};
            // Different levels show which buffer a sample came from.
            std::vector<float> v(100, start == 0 ? 0.25f : 0.5f);
            b.bytes.assign(reinterpret_cast<const std::uint8_t*>(v.data()),
                           reinterpret_cast<const std::uint8_t*>(v.data() + 100));
            buffers.push_back(std::move(b));
        }
        std::size_t next = 0;
        VoiceFeeder feeder(
            [&]() -> Result<std::optional<PcmBuffer>, MediaError> {
                // An empty optional marks the end of the track, and is returned again on any later
                // call.
                if (next == buffers.size()) return std::optional<PcmBuffer>();
                return std::optional<PcmBuffer>(buffers[next++]);
            },
            48000);
        // Neither the buffers nor silence contain -1, so a sample that fill() skipped shows up.
        std::vector<float> out(400, -1.0f);
        // Pulled in uneven slices, as a filter chain asks.
        ASSERT_TRUE(feeder.fill(out.data(), 37));
        // This slice runs across the joint at 100 and past the longest case, which ends at 300.
        ASSERT_TRUE(feeder.fill(out.data() + 37, 363));
        // For the jump of 65 the second buffer covers 165 to 264, with zeros before and after it.
        const std::int64_t secondAt = 100 + c.silence;
        for (std::int64_t i = 0; i < 400; ++i) {
            const float want = i < 100 ? 0.25f : i < secondAt ? 0.0f : i < secondAt + 100 ? 0.5f : 0.0f;
            ASSERT_EQ(out[std::size_t(i)], want) << "sample " << i;
        }
        EXPECT_TRUE(feeder.finished());
        // Silence put into a hole counts as queued, 265 for the jump of 65; the silence after the
        // end does not.
        EXPECT_EQ(feeder.queued(), 200 + c.silence);
    }
}
