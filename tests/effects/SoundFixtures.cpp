/*
 * Turns signals defined per sample index into AAC movies, decodes them back to mono floats, and
 * measures levels in dB over time windows. The generators assume 48 kHz, the rate the writer
 * encodes at, and depend only on the index, so each track can be drawn in chunks. Decoded samples
 * feed the level functions, which must be given the rate used for decoding.
 */
#include "SoundFixtures.h"

#include "platform/media/MovieWriter.h"
#include "platform/media/SoundReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tessary::soundtest {

void writeSoundMovie(const QString& path, double seconds, const std::vector<TrackSpec>& tracks) {
    constexpr int rate = 48000;
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    s.optimizeForNetworkUse = false;
    for (const TrackSpec& t : tracks) s.audio.push_back(AudioSettings{AudioCodec::aac, rate, t.channels, 128000});
    MovieWriter writer(s);
    auto started = writer.start();
    // ASSERT only returns from this void function, so the calling test carries on unless it checks
    // for the failure.
    ASSERT_TRUE(started) << started.error().detail.toStdString();
    writer.startSession(MediaTime::zero(rate));
    const std::int64_t total = std::int64_t(seconds * rate);
    constexpr int chunk = 4800;
    std::vector<float> pcm;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const int channels = tracks[t].channels;
        for (std::int64_t at = 0; at < total; at += chunk) {
            // The last chunk may be short: 0.25 s is 12000 frames, written as 4800, 4800 and 2400.
            const int n = int(std::min<std::int64_t>(chunk, total - at));
            pcm.resize(std::size_t(n) * channels);
            for (int i = 0; i < n; ++i) {
                const float v = tracks[t].signal(at + i);
                for (int c = 0; c < channels; ++c) pcm[std::size_t(i) * channels + c] = v;
            }
            const PcmView view{PcmFormat{rate, channels, SampleFormat::float32},
                               reinterpret_cast<const std::uint8_t*>(pcm.data()), n, MediaTime{at, rate}};
            ASSERT_TRUE(writer.appendAudio(int(t), view));
        }
    }
    writer.endSession(MediaTime{total, rate});
    auto finished = writer.finishAndWait();
    ASSERT_TRUE(finished) << finished.error().detail.toStdString();
}

float voice(std::int64_t i) {
    const double t = double(i) / 48000;
    // Sample 28800 is the first silent one and 48000 starts again. Both fall on whole cycles of
    // the 180 Hz tone and its overtones, so the switch makes no jump.
    if (std::fmod(t, 1.0) >= 0.6) return 0;
    const double w = 2 * M_PI * 180 * t;
    return float(0.15 * (std::sin(w) + 0.7 * std::sin(2 * w) + 0.5 * std::sin(3 * w) + 0.35 * std::sin(5 * w) +
                         0.25 * std::sin(8 * w)));
}

std::function<float(std::int64_t)> whiteNoise(float amplitude, unsigned seed) {
    // Drawn once so the value of sample i never depends on the order of the calls.
    auto table = std::make_shared<std::vector<float>>(1 << 20);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    for (float& v : *table) v = d(random);
    // The mask works as a modulo only while the table size is a power of two; the noise repeats
    // after 1048576 samples, about 21.8 s.
    return [table](std::int64_t i) { return (*table)[std::size_t(i) & (table->size() - 1)]; };
}

std::function<float(std::int64_t)> sine(double hertz, double amplitude) {
    return [=](std::int64_t i) { return float(amplitude * std::sin(2 * M_PI * hertz * double(i) / 48000)); };
}

std::vector<float> decodeMono(const QString& path, int rate, int trackId) {
    SoundReader::Options o;
    // A trackId of 0 selects the first track.
    o.choice = trackId ? SoundTrackChoice::trackId : SoundTrackChoice::first;
    o.trackId = trackId;
    o.format = PcmFormat{rate, 1, SampleFormat::float32};
    auto reader = SoundReader::open(path, o);
    // EXPECT because ASSERT cannot be used in a function that returns a value; failures yield an
    // empty vector.
    EXPECT_TRUE(reader) << path.toStdString();
    if (!reader) return {};
    auto all = reader->readAll();
    EXPECT_TRUE(all);
    if (!all) return {};
    return std::vector<float>(all->floats(), all->floats() + all->frameCount);
}

namespace {
// Returns the sum of squares, not the mean, and adds to `count`, so callers can pool several
// windows before dividing.
double power(const std::vector<float>& s, double from, double to, int rate, std::int64_t& count) {
    const auto a = std::size_t(std::max(0.0, from * rate));
    const auto b = std::min(s.size(), std::size_t(std::max(0.0, to * rate)));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    // A window starting past the end has b < a, and the unsigned difference would wrap.
    count += b > a ? std::int64_t(b - a) : 0;
    return sum;
}
}  // namespace

double rmsDb(const std::vector<float>& s, double from, double to, int rate) {
    std::int64_t n = 0;
    const double sum = power(s, from, to, rate, n);
    // The floor of 1e-20 is also -200 dB, so digital silence and an empty window read alike.
    return n ? 10 * std::log10(std::max(1e-20, sum / double(n))) : -200;
}

double rmsDbEverySecond(const std::vector<float>& s, double from, double to, int first, int last, int rate) {
    std::int64_t n = 0;
    double sum = 0;
    // With first 1, last 3 and 0.1 to 0.5, this pools 1.1–1.5 s and 2.1–2.5 s.
    for (int k = first; k < last; ++k) sum += power(s, k + from, k + to, rate, n);
    return n ? 10 * std::log10(std::max(1e-20, sum / double(n))) : -200;
}

}  // namespace tessary::soundtest
