// Sound effects figures:
// - VoiceIsolationSpeed: one minute of a voice-like microphone track over white noise (mono AAC,
//   48 kHz) cleaned into a sidecar: the noise-floor pass, the filter chain, the AAC encoding and
//   the final move. Reports how many times faster than real time (target: 10 or more on one core).
// - Waveform: the peak envelope of a 10 minute recording (mono AAC, 48 kHz), seconds per load
//   (target: 1 s or less).
// - ScrubDrag: a drag through 0.6 s of a 440 Hz tone (a position every 20 ms) with the scrub
//   player, listened to on the monitor of the default sink: the share of the drag's 50 ms
//   stretches heard loud (target: most of them). Needs a sound server whose default sink has a
//   monitor (scripts/test-services.sh starts one); skipped without PULSE_SERVER.
// Run pinned to one core for the one-core figure: `taskset -c 0 build/bench/effects/bench_effects_sound`.
// Fixtures are written once by our own movie writer into a temporary folder.

#include "effects/ScrubAudio.h"
#include "effects/VoiceIsolation.h"
#include "effects/Waveform.h"
#include "platform/media/MovieWriter.h"

#include "support/GuiBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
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

// A 440 Hz tone, mono AAC.
QString toneRecording(const QString& name, double seconds) {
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
    const auto total = std::int64_t(seconds * rate);
    std::vector<float> pcm(4800);
    for (std::int64_t at = 0; at < total; at += 4800) {
        const int n = int(std::min<std::int64_t>(4800, total - at));
        for (int i = 0; i < n; ++i) pcm[std::size_t(i)] = float(0.5 * std::sin(2 * M_PI * 440 * double(at + i) / rate));
        writer.appendAudio(0, PcmView{PcmFormat{rate, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(pcm.data()), n, MediaTime{at, rate}});
    }
    writer.endSession(MediaTime{total, rate});
    if (!writer.finishAndWait()) return {};
    return path;
}

void ScrubDrag(benchmark::State& state) {
    if (!std::getenv("PULSE_SERVER")) {
        state.SkipWithError("needs a sound server (PULSE_SERVER)");
        return;
    }
    const QString movie = toneRecording(QStringLiteral("tone.m4a"), 3);
    for (auto _ : state) {
        ScrubAudio scrub;
        scrub.prepare(movie);
        QElapsedTimer decoding;
        decoding.start();
        while (!scrub.isDecoded() && decoding.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        QProcess listener;
        listener.start(QStringLiteral("parec"),
                       {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--format=s16le"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"),
                        QStringLiteral("--raw")});
        if (!listener.waitForStarted()) {
            state.SkipWithError("parec did not start");
            return;
        }
        QThread::msleep(500);
        for (int i = 0; i < 30; ++i) {
            scrub.move(1.1 + 0.02 * i);
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        QThread::msleep(1000);
        scrub.shutDown();
        listener.terminate();
        listener.waitForFinished(3000);
        const QByteArray heard = listener.readAllStandardOutput();
        const auto* pcm = reinterpret_cast<const std::int16_t*>(heard.constData());
        constexpr int chunk = 2400;
        int loud = 0;
        for (qsizetype a = 0; a + chunk <= heard.size() / 2; a += chunk) {
            double power = 0;
            for (qsizetype i = a; i < a + chunk; ++i) power += double(pcm[i]) * pcm[i];
            if (std::sqrt(power / chunk) >= 5000) ++loud;
        }
        state.counters["heard_share"] = double(loud) / 12;  // 0.6 s in 50 ms stretches
    }
}
BENCHMARK(ScrubDrag)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithoutGui(argc, argv); }
