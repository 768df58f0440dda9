/*
 * Renders sound through the mixer block by block and measures the samples it returns. Generated
 * tones make the results easy to predict: loudness shows the gain, zero crossings show the pitch,
 * and the last loud frame shows where sound ends. The buffers interleave two channels, so frame i
 * has its left sample at index i * 2, the one the helpers read. A mixer keeps its position between
 * renders, so tests that start elsewhere call `seek` first.
 */
#include "render/SoundMixer.h"

#include "MediaFixtures.h"
#include "platform/media/MovieInfo.h"
#include "render/RenderedEdit.h"
#include "support/EditSegments.h"
#include "support/ToneFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {

using test::t;

// Returns a value, so it can't use ASSERT, which needs a void function. A failed probe is reported
// and track 0 returned, without touching the missing info.
SourceTrack soundOf(const QString& file) {
    auto info = MovieInfo::probe(file);
    EXPECT_TRUE(info && info->firstAudioTrack());
    return {file, info && info->firstAudioTrack() ? info->firstAudioTrack()->trackId : 0};
}

// A composition with one sound track playing `seconds` of a tone file at `speed`.
std::shared_ptr<Composition> toneComposition(const QString& file, double seconds, double speed) {
    auto c = std::make_shared<Composition>();
    const int id = *c->addTrack(MediaKind::sound);
    EXPECT_TRUE(c->insert(id, soundOf(file), {t(0), t(seconds)}, t(0)).ok());
    // The tone goes in at normal speed and is then squeezed or stretched: 4 s at speed 2 ends up
    // lasting 2 s.
    if (speed != 1) c->scale({t(0), t(seconds)}, t(seconds / speed));
    return c;
}

// Starts at the mixer's current position and renders whole blocks, so the result can run up to a
// block past `seconds`.
std::vector<float> renderAll(SoundMixer& mixer, double seconds, int block = 1024) {
    std::vector<float> all;
    std::vector<float> buffer(std::size_t(block) * mixer.channels());
    const auto total = std::int64_t(seconds * SoundMixer::sampleRate);
    for (std::int64_t done = 0; done < total; done += block) {
        EXPECT_TRUE(mixer.render(buffer.data(), block).ok());
        all.insert(all.end(), buffer.begin(), buffer.end());
    }
    return all;
}

// Left channel only, frames [from, to).
double rms(const std::vector<float>& stereo, std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i) sum += double(stereo[std::size_t(i) * 2]) * stereo[std::size_t(i) * 2];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Counts upward zero crossings, one per cycle, and divides by the length in seconds. A short range
// is coarse: over 1/12 s a single crossing is worth 12 Hz.
double frequency(const std::vector<float>& stereo, std::int64_t from, std::int64_t to) {
    int crossings = 0;
    for (std::int64_t i = from + 1; i < to; ++i)
        if (stereo[std::size_t(i - 1) * 2] < 0 && stereo[std::size_t(i) * 2] >= 0) ++crossings;
    return crossings / (double(to - from) / SoundMixer::sampleRate);
}

// The last frame louder than a whisper.
std::int64_t soundingUntil(const std::vector<float>& stereo) {
    // Walks back from the end, since a tone also passes through quiet samples while it sounds. The
    // result is one past the last loud frame, or 0 for silence.
    for (std::int64_t i = std::int64_t(stereo.size() / 2) - 1; i >= 0; --i)
        if (std::abs(stereo[std::size_t(i) * 2]) > 0.01f) return i + 1;
    return 0;
}

}  // namespace

TEST(OfflineMix, TempoChainsStagesOfAtMostTwo) {
    EXPECT_EQ(SoundMixer::tempoChain(2), QStringLiteral("atempo=2"));
    // Four stages of 2 give 16, and 24 / 16 = 1.5 is left for the last.
    EXPECT_EQ(SoundMixer::tempoChain(24), QStringLiteral("atempo=2,atempo=2,atempo=2,atempo=2,atempo=1.5"));
    EXPECT_EQ(SoundMixer::tempoChain(0.5), QStringLiteral("atempo=0.5"));
    EXPECT_EQ(SoundMixer::tempoChain(1.4), QStringLiteral("atempo=1.4"));
}

// Faster or slower stretches keep the tone's pitch and last their output length.
TEST(OfflineMix, SpeedKeepsPitch) {
    const QString tone = QString::fromStdString(test::writeToneFile(1000, 0.5, 4));
    struct Case {
        double speed;
    } cases[] = {{2}, {4}, {0.5}, {24}};
    for (const auto& c : cases) {
        SoundMixer mixer(toneComposition(tone, 4, c.speed), std::nullopt);
        const double length = 4 / c.speed;
        // The extra half second lets the sound end by itself, so its length can be measured.
        const auto out = renderAll(mixer, length + 0.5);
        const auto n = std::int64_t(length * SoundMixer::sampleRate);
        EXPECT_NEAR(double(soundingUntil(out)) / SoundMixer::sampleRate, length, 0.03) << c.speed;
        // Only the middle half is measured, to keep the edges of the sound out. At speed 24 that
        // is 1/12 s, about 83 cycles, where one miscounted crossing still fits the tolerance of
        // 20.
        EXPECT_NEAR(frequency(out, n / 4, n * 3 / 4), 1000, 20) << c.speed;
        // A sine with a peak of 0.5 has a root mean square of 0.5 / sqrt(2), about 0.354.
        EXPECT_NEAR(rms(out, n / 4, n * 3 / 4), 0.5 / std::sqrt(2), 0.05) << c.speed;
    }
}

TEST(OfflineMix, GainChangeHeardFromTheNextBuffer) {
    const QString tone = QString::fromStdString(test::writeToneFile(1000, 0.5, 4));
    auto box = std::make_shared<GainBox>();
    auto c = toneComposition(tone, 4, 1);
    AudioMix mix;
    mix.inputs.push_back(AudioMixInput{c->tracks().front().trackId, {}, box});
    SoundMixer mixer(c, mix);
    const int block = 4800;
    std::vector<float> before(std::size_t(block) * 2), after(before.size());
    mixer.seek(t(1));
    ASSERT_TRUE(mixer.render(before.data(), block).ok());
    // Set between two renders of a steady tone, so the ratio of their levels is the gain itself.
    box->setGain(0.5f);
    ASSERT_TRUE(mixer.render(after.data(), block).ok());
    EXPECT_NEAR(rms(after, 0, block) / rms(before, 0, block), 0.5, 0.01);
}

TEST(OfflineMix, ClickLandsOnItsTime) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    tessary::fixtures::FixtureOptions o;
    o.width = 160;
    o.height = 120;
    o.fps = 10;
    o.seconds = 10;
    ASSERT_NO_FATAL_FAILURE(tessary::fixtures::writeFixture(movie, o));
    EditDocument doc;
    doc.segments = {Segment{Uuid::create(), 0, 4, 1, false}, Segment{Uuid::create(), 4, 6, 1, true},
                    Segment{Uuid::create(), 6, 10, 2, false}};
    // 4 s come from the first segment and (8 - 6) / 2 = 1 s from the fast one.
    const double clicks[] = {8};  // output 5 s
    auto edit = render(doc, movie, nullptr, nullptr, clicks);
    ASSERT_TRUE(edit);
    SoundMixer mixer(edit->composition, edit->audioMix);
    // The 0.2 s rendered from here surround the click. The movie has no sound of its own, so the
    // first loud frame belongs to the click.
    mixer.seek(t(4.9));
    const auto out = renderAll(mixer, 0.2, 512);
    std::int64_t first = -1;
    for (std::size_t i = 0; i < out.size() / 2; ++i)
        if (std::abs(out[i * 2]) > 0.01f) {
            first = std::int64_t(i);
            break;
        }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(4.9 + double(first) / SoundMixer::sampleRate, 5.0, 0.001);
}

// Music at gain 0 leaves the recorded sound exactly as it is without music.
TEST(OfflineMix, MusicGainSilencesOnlyTheMusic) {
    const QString voice = QString::fromStdString(test::writeToneFile(1000, 0.3, 3));
    const QString song = QString::fromStdString(test::writeToneFile(440, 0.3, 3));
    auto alone = toneComposition(voice, 3, 1);
    // A copy, so the added music track stays out of `alone`, the reference. The recorded track
    // keeps its id, which is why the mix below can take it from `alone`.
    auto withMusic = std::make_shared<Composition>(*alone);
    const int music = *withMusic->addTrack(MediaKind::sound);
    ASSERT_TRUE(withMusic->insert(music, soundOf(song), {t(0), t(3)}, t(0)).ok());
    auto recordedGain = std::make_shared<GainBox>();
    auto musicGain = std::make_shared<GainBox>(0.0f);
    AudioMix mix;
    mix.inputs.push_back(AudioMixInput{alone->tracks().front().trackId, {}, recordedGain});
    AudioMixInput musicInput{music, {}, musicGain};
    musicInput.setVolumeRamp(0, 1, {t(0), t(0.4)});
    mix.inputs.push_back(musicInput);

    SoundMixer silent(withMusic, mix), reference(alone, std::nullopt);
    const auto a = renderAll(silent, 2), b = renderAll(reference, 2);
    ASSERT_EQ(a.size(), b.size());
    double diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff = std::max(diff, double(std::abs(a[i] - b[i])));
    // The reference has no mix at all, so this also shows that a default gain box leaves the level
    // unchanged.
    EXPECT_LT(diff, 1e-6);

    musicGain->setGain(1);
    // A fresh mixer starts again from 0. The mix still holds the same gain box, so the new gain
    // applies.
    SoundMixer heard(withMusic, mix);
    const auto c = renderAll(heard, 2);
    // Measured after the 0.4 s ramp has ended. Two unrelated tones of equal level add up to about
    // sqrt(2) = 1.41 times one of them, well above 1.2.
    EXPECT_GT(rms(c, 48000, 96000), rms(b, 48000, 96000) * 1.2) << "the music is heard at gain 1";
}
