#pragma once

// Sound fixtures for tests: a WAV file of a sine tone, and a player that plays it into the
// test sound server's default sink with `paplay` while it lives.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary::test {

// A 48 kHz stereo 16-bit WAV of `seconds` of a sine at `hertz` and peak `amplitude` (0 to 1),
// in a private temporary folder; returns its path.
inline std::string writeToneFile(double hertz, double amplitude, double seconds) {
    static QTemporaryDir dir;
    const int rate = 48000, channels = 2;
    const int frames = int(seconds * rate);
    std::vector<std::int16_t> samples(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const auto v = std::int16_t(std::lround(32767 * amplitude * std::sin(2 * M_PI * hertz * i / rate)));
        samples[std::size_t(i) * 2] = samples[std::size_t(i) * 2 + 1] = v;
    }
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    QByteArray wav;
    auto u32 = [&](std::uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav.append("RIFF");
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(channels * 2);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    wav.append(reinterpret_cast<const char*>(samples.data()), int(dataBytes));
    const QString path = dir.filePath(QStringLiteral("tone-%1.wav").arg(int(hertz)));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(wav);
    return path.toStdString();
}

// Plays a file with paplay while it lives (stops it on destruction).
class TonePlayer {
public:
    explicit TonePlayer(const std::string& path) {
        m_pid = fork();
        if (m_pid == 0) {
            execlp("paplay", "paplay", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TonePlayer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

private:
    pid_t m_pid = -1;
};

}  // namespace tessary::test
