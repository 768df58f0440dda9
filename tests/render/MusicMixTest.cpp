#include "render/MusicMix.h"
#include "render/SoundMixer.h"

#include "platform/media/MovieInfo.h"
#include "platform/media/MovieWriter.h"
#include "support/EditSegments.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {

constexpr int rate = 48000;
using test::t;

// Second k of the song is a tone of songHertz(k): the pitch heard tells where in the song the
// mix is.
double songHertz(int second) { return 300 + 100 * second; }

void writeSound(const QString& path, double seconds, const std::function<float(std::int64_t)>& signal) {
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    s.optimizeForNetworkUse = false;
    s.audio = {AudioSettings{AudioCodec::aac, rate, 1, 128000}};
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(rate));
    const auto total = std::int64_t(seconds * rate);
    std::vector<float> pcm(4800);
    for (std::int64_t at = 0; at < total; at += 4800) {
        const int n = int(std::min<std::int64_t>(4800, total - at));
        for (int i = 0; i < n; ++i) pcm[std::size_t(i)] = signal(at + i);
        ASSERT_TRUE(writer.appendAudio(0, PcmView{PcmFormat{rate, 1, SampleFormat::float32},
                                                  reinterpret_cast<const std::uint8_t*>(pcm.data()), n, MediaTime{at, rate}}));
    }
    writer.endSession(MediaTime{total, rate});
    ASSERT_TRUE(writer.finishAndWait());
}

// Power of `hertz` in the left channel of frames [a, b) (Goertzel).
double powerAt(const std::vector<float>& stereo, std::int64_t a, std::int64_t b, double hertz) {
    const double coeff = 2 * std::cos(2 * M_PI * hertz / rate);
    double s1 = 0, s2 = 0;
    for (std::int64_t i = a; i < b; ++i) {
        const double s0 = stereo[std::size_t(i) * 2] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// The second of the song heard around output time `at` (a tenth of a second).
int songSecondAt(const std::vector<float>& stereo, double at) {
    const auto a = std::int64_t((at - 0.05) * rate), b = std::int64_t((at + 0.05) * rate);
    int best = -1;
    double bestPower = 0;
    for (int k = 0; k < 10; ++k)
        if (const double p = powerAt(stereo, a, b, songHertz(k)); p > bestPower) bestPower = p, best = k;
    return best;
}

double rmsAt(const std::vector<float>& stereo, double at) {
    const auto a = std::int64_t((at - 0.01) * rate), b = std::int64_t((at + 0.01) * rate);
    double sum = 0;
    for (std::int64_t i = a; i < b; ++i) sum += double(stereo[std::size_t(i) * 2]) * stereo[std::size_t(i) * 2];
    return std::sqrt(sum / double(b - a));
}

}  // namespace

// A 10 s song from its second 1 over the window 2 s to 25 s of a 25 s edit: song 1-10 s at 2-11 s,
// then again from its start at 11-21 s and 21-25 s, fading in over 0.4 s and out over 1.5 s,
// at the live gain of the music's box. Checked on the mixed sound.
TEST(MusicMix, RepeatsTheSongOverTheWindowWithItsFades) {
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    writeSound(QDir(music).filePath(QStringLiteral("Song.m4a")), 10, [](std::int64_t i) {
        const double s = double(i) / rate;
        return float(0.4 * std::sin(2 * M_PI * songHertz(int(s)) * s));
    });
    const QString voice = dir.filePath(QStringLiteral("silence.m4a"));
    writeSound(voice, 25, [](std::int64_t) { return 0.0f; });

    auto composition = std::make_shared<Composition>();
    const int recording = *composition->addTrack(MediaKind::sound);
    auto info = MovieInfo::probe(voice);
    ASSERT_TRUE(info);
    ASSERT_TRUE(composition->insert(recording, {voice, info->firstAudioTrack()->trackId}, {t(0), t(25)}, t(0)));
    auto gain = std::make_shared<GainBox>(1.0f);
    MusicSettings settings{"Song.m4a", 0.25, 1, std::nullopt, std::nullopt};
    auto added = addMusic(settings, *composition, {2.0, 30.0}, gain, music);
    ASSERT_TRUE(added) << added.error().detail.toStdString();
    ASSERT_TRUE(*added);
    AudioMix mix;
    mix.inputs.push_back(**added);

    SoundMixer mixer(composition, mix);
    std::vector<float> stereo(std::size_t(25 * rate) * 2);
    for (std::int64_t at = 0; at < 25 * rate; at += 4800) ASSERT_TRUE(mixer.render(stereo.data() + at * 2, 4800));

    struct Probe {
        double at;
        int songSecond;
    };
    const Probe probes[] = {{2.5, 1}, {6.5, 5}, {10.7, 9}, {11.5, 0}, {16.5, 5}, {20.5, 9}, {21.5, 0}, {23.0, 2}};
    for (const Probe& p : probes) EXPECT_EQ(songSecondAt(stereo, p.at), p.songSecond) << "at " << p.at << " s";

    // Levels against the song's own level in the middle (however the mixer spreads mono).
    const double full = rmsAt(stereo, 8.0);
    EXPECT_GT(full, 0.1);
    EXPECT_LT(rmsAt(stereo, 1.5), 0.001) << "nothing before the window";
    EXPECT_NEAR(rmsAt(stereo, 2.2), full * 0.5, full * 0.08) << "half-way through the fade in";
    EXPECT_NEAR(rmsAt(stereo, 24.25), full * 0.5, full * 0.08) << "half-way through the fade out";
    EXPECT_LT(rmsAt(stereo, 24.98), full * 0.05);

    // The music's live gain halves it from the next buffer on, without a rebuild.
    gain->setGain(0.5f);
    mixer.seek(t(8));
    std::vector<float> block(4800 * 2);
    ASSERT_TRUE(mixer.render(block.data(), 4800));
    double sum = 0;
    for (std::size_t i = 0; i < block.size(); i += 2) sum += double(block[i]) * block[i];
    EXPECT_NEAR(std::sqrt(sum / 4800), full * 0.5, full * 0.05);
}

// A window of 0.1 s or less gets no music wherever it lies on the timeline; one tick more does.
TEST(MusicMix, AWindowOfATenthOfASecondGetsNoMusicWhereverItLies) {
    QTemporaryDir dir;
    const QString music = dir.filePath(QStringLiteral("Music"));
    ASSERT_TRUE(QDir().mkpath(music));
    writeSound(QDir(music).filePath(QStringLiteral("Song.m4a")), 2, [](std::int64_t) { return 0.1f; });
    const QString voice = dir.filePath(QStringLiteral("silence.m4a"));
    writeSound(voice, 10, [](std::int64_t) { return 0.0f; });
    auto info = MovieInfo::probe(voice);
    ASSERT_TRUE(info);

    struct Case {
        double from, to;
        bool music;
    } cases[] = {
        {0.0, 0.1, false}, {1.0, 1.1, false},  {2.3, 2.4, false},  {4.7, 4.8, false},
        {7.7, 7.8, false}, {9.9, 10.0, false}, {3.0, 3.05, false}, {1.0, 1.1 + 1.0 / 6000, true},
        {7.7, 7.9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Composition composition;
        const int recording = *composition.addTrack(MediaKind::sound);
        ASSERT_TRUE(composition.insert(recording, {voice, info->firstAudioTrack()->trackId}, {t(0), t(10)}, t(0)));
        MusicSettings settings{"Song.m4a", 0.25, 0, std::nullopt, std::nullopt};
        auto added = addMusic(settings, composition, {c.from, c.to}, std::make_shared<GainBox>(1.0f), music);
        ASSERT_TRUE(added) << added.error().detail.toStdString();
        EXPECT_EQ(added->has_value(), c.music);
    }
}
