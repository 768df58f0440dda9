#pragma once

#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"
#include "support/TimeScale.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tessary::fixture {

// The capture clock of the tests: nanoseconds, starting far from zero like a real clock.
inline MediaTime clockAt(double seconds) { return MediaTime::fromSeconds(1000.0 + seconds, 1'000'000'000); }

// A frame of one colour that changes with `n`, so the encoder has something to do.
inline Frame patternFrame(int width, int height, int n) {
    Frame f = Frame::allocate(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = f.row(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = std::uint8_t(n * 7 + x);
            row[4 * x + 1] = std::uint8_t(n * 3 + y);
            row[4 * x + 2] = std::uint8_t(128 + n);
            row[4 * x + 3] = 255;
        }
    }
    return f;
}

// A sine tone of `frames` samples per channel at 48 kHz, float, starting at `time`.
inline PcmBuffer tone(MediaTime time, int channels, double amplitude, int frames = 480, double hz = 440) {
    PcmBuffer b;
    b.format = {48000, channels, SampleFormat::float32};
    b.frameCount = frames;
    b.time = time;
    b.bytes.resize(std::size_t(frames) * std::size_t(channels) * sizeof(float));
    auto* out = reinterpret_cast<float*>(b.bytes.data());
    const double start = time.seconds();
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * M_PI * hz * (start + double(i) / 48000)));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = v;
    }
    return b;
}

// The first sound track of a movie decoded to mono float samples at 48 kHz.
inline std::vector<float> decodedSound(const QString& path, int track = 0) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", QStringLiteral("0:a:%1").arg(track), "-ac", "1",
                                       "-ar", "48000", "-f", "f32le", "-"});
    if (!p.waitForFinished(tessary::test::scaled(60000)) || p.exitCode() != 0) return {};
    const QByteArray raw = p.readAllStandardOutput();
    std::vector<float> out(std::size_t(raw.size()) / sizeof(float));
    std::memcpy(out.data(), raw.constData(), out.size() * sizeof(float));
    return out;
}

}  // namespace tessary::fixture
