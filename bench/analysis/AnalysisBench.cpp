// On-device analysis figures:
// - Transcribe: about 40 s of speech (flite's "slt" voice reading a paragraph) in a sound file,
//   transcribed from the file to the words: how many times faster than real time, with and
//   without the one-time model load. Run pinned to one core: `taskset -c 0`.
// - PrivacyStill: one 1920x1080 screen of text (twelve lines, four secrets) searched for
//   sensitive text and faces: seconds per still.
// - PrivacyRecording: a 60 s 1920x1080 30 fps screen recording whose text changes every 10 s,
//   scanned every 0.5 s with two workers: seconds for the whole scan, stills searched.
//   Run pinned to two cores: `taskset -c 0,1`.
// - FaceScan: a 60 s 640x360 30 fps camera movie with a moving face: seconds for the scan.
// The fixtures are made in a temporary folder before the first run (that takes a minute).

#include "effects/FaceScanner.h"
#include "effects/PrivacyScan.h"
#include "effects/PrivacyScanner.h"
#include "effects/Transcriber.h"
#include "platform/image/ImageOps.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/SoundReader.h"
#include "support/DrawnFace.h"
#include "support/GuiBench.h"
#include "support/ScratchFolder.h"

#include <QFont>
#include <QPainter>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace tessary;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool writeMovie(const QString& path, int width, int height, int fps, int frames, const std::function<Frame(int)>& frame,
                const std::vector<float>& sound = {}) {
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    if (frames > 0) s.video = VideoSettings{VideoCodec::h264, width, height, fps};
    if (!sound.empty()) s.audio.push_back(AudioSettings{AudioCodec::aac, 48000, 1, 96000});
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime::zero(fps));
    for (int i = 0; i < frames; ++i) writer.appendVideo(frame(i), MediaTime{i, fps});
    for (std::size_t at = 0; at < sound.size(); at += 1024) {
        const int n = int(std::min<std::size_t>(1024, sound.size() - at));
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(sound.data() + at),
                                      n,
                                      MediaTime{std::int64_t(at), 48000}});
    }
    return bool(writer.finishAndWait());
}

// A text editor's screen: dark 22-pixel text on white, `lines` lines.
Frame screen(const QStringList& lines) {
    Frame f = Frame::allocate(1920, 1080);
    image::fill(f, Color::white());
    QImage image = f.image();
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    for (int i = 0; i < lines.size(); ++i) p.drawText(QPointF(80, 70 + 38 * i), lines[i]);
    return f;
}

QStringList screenLines() {
    return {QStringLiteral("Quarterly planning notes, draft three"),
            QStringLiteral("Send the numbers to jane.doe@example.com by the end of the week."),
            QStringLiteral("The card on file is 4111 1111 1111 1111, expiring next spring."),
            QStringLiteral("For questions call the front desk on +44 20 7946 0958."),
            QStringLiteral("aws_access_key_id = AKIAIOSFODNN7EXAMPLE"),
            QStringLiteral("Revenue grew by twelve percent over the previous quarter."),
            QStringLiteral("Hiring stays flat until the new office opens in the autumn."),
            QStringLiteral("The design review moved to Thursday afternoon at three."),
            QStringLiteral("Remember to book the large meeting room for the offsite."),
            QStringLiteral("Marketing asked for the final logo files in both sizes."),
            QStringLiteral("The support queue is down to forty open tickets."),
            QStringLiteral("Next steps: agree the budget, then announce the roadmap.")};
}

const QString& speechFile(double& audioSeconds) {
    static double length = 0;
    static const QString path = [] {
        const QString wav = bench::scratchPath(QStringLiteral("speech.wav"));
        const QString text = QStringLiteral(
            "Welcome back to the channel. Today we are looking at how to plan a small garden in a city flat. "
            "First, measure the light on your balcony through the day, because most herbs need at least six hours of sun. "
            "Second, choose deep pots with holes in the bottom, and fill them with a light mix of soil and compost. "
            "Third, water in the morning rather than the evening, and feed the plants once a fortnight in the summer. "
            "If you follow these three steps, you will have fresh basil, mint and tomatoes before the end of July. "
            "Thanks for watching, and see you next week.");
        QProcess flite;
        flite.start(QStringLiteral("flite"),
                    {QStringLiteral("-voice"), QStringLiteral("slt"), QStringLiteral("-t"), text, QStringLiteral("-o"), wav});
        flite.waitForFinished(120000);
        SoundReader::Options o;
        o.format = PcmFormat{48000, 1, SampleFormat::float32};
        auto reader = SoundReader::open(wav, o);
        if (!reader) return QString();
        auto all = reader->readAll();
        if (!all) return QString();
        std::vector<float> sound(all->floats(), all->floats() + all->frameCount);
        length = double(sound.size()) / 48000;
        const QString movie = bench::scratchPath(QStringLiteral("speech.m4a"));
        return writeMovie(movie, 0, 0, 30, 0, {}, sound) ? movie : QString();
    }();
    audioSeconds = length;
    return path;
}

void Transcribe(benchmark::State& state) {
    double audio = 0;
    const QString& movie = speechFile(audio);
    if (movie.isEmpty()) {
        state.SkipWithError("no speech fixture (is flite installed?)");
        return;
    }
    double total = 0, load = 0, cpu = 0;
    std::size_t words = 0;
    for (auto _ : state) {
        const auto loadStart = std::chrono::steady_clock::now();
        auto recognizer = SpeechRecognizer::create("en-US");
        load = seconds(loadStart);
        if (!recognizer) {
            state.SkipWithError("no speech model");
            return;
        }
        recognizer->reset();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::processCpuSeconds();
        auto result = Transcriber().transcribe(movie, "en-US", {});
        total = seconds(start);
        cpu = bench::processCpuSeconds() - cpuStart;
        state.SetIterationTime(total);
        if (!result) {
            state.SkipWithError(result.error().message().toStdString().c_str());
            return;
        }
        words = result->size();
    }
    state.counters["audio_s"] = audio;
    state.counters["words"] = double(words);
    state.counters["model_load_s"] = load;
    state.counters["x_realtime"] = audio / total;
    state.counters["x_realtime_after_load"] = audio / std::max(1e-6, total - load);
    // On a busy machine the pinned core is shared: the processor time is the steadier figure.
    state.counters["x_realtime_cpu"] = audio / std::max(1e-6, cpu);
}
BENCHMARK(Transcribe)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void PrivacyStill(benchmark::State& state) {
    auto scanner = PrivacyScanner::create();
    if (!scanner) {
        state.SkipWithError("no text or face engine");
        return;
    }
    const Frame still = screen(screenLines());
    std::size_t spots = 0;
    for (auto _ : state) spots = scanner->find(still).size();
    state.counters["spots"] = double(spots);
}
BENCHMARK(PrivacyStill)->Iterations(3)->UseRealTime()->Unit(benchmark::kSecond);

void PrivacyRecording(benchmark::State& state) {
    static const QString movie = [] {
        // Six screens: a line more every 10 s.
        std::vector<Frame> screens;
        const QStringList lines = screenLines();
        for (int k = 0; k < 6; ++k) screens.push_back(screen(lines.mid(0, 6 + k)));
        const QString path = bench::scratchPath(QStringLiteral("screen.mp4"));
        return writeMovie(path, 1920, 1080, 30, 60 * 30, [&](int i) { return screens[std::size_t(i / 300)]; }) ? path
                                                                                                               : QString();
    }();
    if (movie.isEmpty()) {
        state.SkipWithError("the recording could not be written");
        return;
    }
    PrivacyScan::Stats stats;
    for (auto _ : state) {
        auto track = PrivacyScan::run(movie, {}, {}, {}, &stats);
        if (!track) {
            state.SkipWithError(track.error().message().toStdString().c_str());
            return;
        }
    }
    state.counters["stills"] = stats.stills;
    state.counters["searched"] = stats.scanned;
}
BENCHMARK(PrivacyRecording)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void FaceScan(benchmark::State& state) {
    static const QString movie = [] {
        std::vector<Frame> frames;
        for (int k = 0; k < 60; ++k) {
            Frame f = Frame::allocate(640, 360);
            image::fill(f, Color{0.78, 0.8, 0.82, 1});
            fixtures::drawFace(f, {320 + 150 * std::sin(k * 0.105), 180 + 20 * std::cos(k * 0.21)}, 150);
            frames.push_back(f);
        }
        const QString path = bench::scratchPath(QStringLiteral("camera.mp4"));
        return writeMovie(path, 640, 360, 30, 60 * 30, [&](int i) { return frames[std::size_t(i % 60)]; }) ? path : QString();
    }();
    if (movie.isEmpty()) {
        state.SkipWithError("the camera movie could not be written");
        return;
    }
    std::size_t samples = 0;
    for (auto _ : state) {
        auto track = FaceScanner::scan(movie, {});
        if (!track) {
            state.SkipWithError(track.error().message().toStdString().c_str());
            return;
        }
        samples = track->times.size();
    }
    state.counters["stills"] = double(samples);
}
BENCHMARK(FaceScan)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
