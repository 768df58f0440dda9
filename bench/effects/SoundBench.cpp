// Sound effects figures:
// - VoiceIsolationSpeed: one minute of a voice-like microphone track over white noise (mono AAC,
//   48 kHz) cleaned into a sidecar: the noise-floor pass, the filter chain, the AAC encoding and
//   the final move. Reports how many times faster than real time (target: 10 or more on one core).
// - Waveform: the peak envelope of a 10 minute recording (mono AAC, 48 kHz), seconds per load
//   (target: 1 s or less).
// Run pinned to one core for the one-core figure: `taskset -c 0 build/bench/effects/bench_effects_sound`.
// Fixtures are written once by our own movie writer into a temporary folder.

#include "effects/VoiceIsolation.h"
#include "effects/Waveform.h"
#include "platform/media/MovieWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace tessary;

namespace {

constexpr int rate = 48000;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// A voice-like buzz with pauses over white noise, written as a mono AAC recording.
QString recording(const QString& name, double seconds) {
    const QString path = folder().filePath(name);
    if (QFile::exists(path)) return path;
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    s.optimizeForNetworkUse = false;
    s.audio = {AudioSettings{AudioCodec::aac, rate, 1, 128000}};
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(rate));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    const auto total = std::int64_t(seconds * rate);
    std::vector<float> pcm(4800);
    for (std::int64_t at = 0; at < total; at += 4800) {
        const int n = int(std::min<std::int64_t>(4800, total - at));
        for (int i = 0; i < n; ++i) {
            const double t = double(at + i) / rate;
            const double w = 2 * M_PI * 180 * t;
            const double voice = std::fmod(t, 1.0) < 0.6
                                     ? 0.15 * (std::sin(w) + 0.7 * std::sin(2 * w) + 0.5 * std::sin(3 * w))
                                     : 0;
            pcm[std::size_t(i)] = float(voice) + noise(random);
        }
        writer.appendAudio(0, PcmView{PcmFormat{rate, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(pcm.data()), n, MediaTime{at, rate}});
    }
    writer.endSession(MediaTime{total, rate});
    if (!writer.finishAndWait()) return {};
    return path;
}

void VoiceIsolationSpeed(benchmark::State& state) {
    constexpr double seconds = 60;
    const QString movie = recording(QStringLiteral("one minute.mp4"), seconds);
    const QString out = folder().filePath(QStringLiteral("clean.m4a"));
    double elapsed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto done = VoiceIsolation::process(movie, out, 1.0f, {});
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!done) state.SkipWithError(done.error().message().toUtf8().constData());
    }
    state.counters["x_real_time"] = benchmark::Counter(seconds * double(state.iterations()) / elapsed);
}
BENCHMARK(VoiceIsolationSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Waveform10Minutes(benchmark::State& state) {
    const QString movie = recording(QStringLiteral("ten minutes.mp4"), 600);
    std::size_t values = 0;
    for (auto _ : state) {
        auto wave = Waveform::load(movie);
        values = wave.size();
        benchmark::DoNotOptimize(wave.data());
    }
    state.counters["values"] = double(values);
}
BENCHMARK(Waveform10Minutes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
