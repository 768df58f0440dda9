/*
 * Synthesises a short click and keeps it as a WAV file in a temporary folder. samples() computes
 * the waveform, waveData() packs it as 16-bit mono PCM, and url() writes those bytes when the file
 * is absent or differs. The fixed noise seed gives the same samples on each call, so the bytes can
 * be compared.
 */
#include "capture/ClickSound.h"

#include "capture/CaptureLog.h"
#include "platform/files/Files.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace tessary {

namespace {

// Three decaying parts: a noise burst, a high and a low tone.
constexpr double noiseAmplitude = 0.5, noiseDecay = 0.0015;
// Omegas are 2π times the frequency; decays are time constants in seconds, so this tone falls to
// about 37% after 5 ms.
constexpr double highOmega = 14451.326206513048, highAmplitude = 0.45, highDecay = 0.005;  // 2300 Hz
constexpr double lowOmega = 5340.707511102648, lowAmplitude = 0.3, lowDecay = 0.012;       // 850 Hz

// The array bound rejects tags that are not four characters long at compile time; the terminating
// zero is not written.
void putTag(QByteArray& out, const char (&tag)[5]) { out.append(tag, 4); }

void putU32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putU16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

}  // namespace

std::vector<float> ClickSound::samples() {
    std::vector<float> out(frameCount);
    std::uint32_t state = 12345;  // linear congruential noise, unsigned wrap-around is mod 2^32
    for (int i = 0; i < frameCount; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = double(std::int32_t(state)) / 2147483647.0;
        const double t = double(i) / sampleRate;
        // Both sines are zero at t = 0, so the first sample is noise alone.
        const double value = noise * std::exp(-t / noiseDecay) * noiseAmplitude +
                             std::sin(highOmega * t) * std::exp(-t / highDecay) * highAmplitude +
                             std::sin(lowOmega * t) * std::exp(-t / lowDecay) * lowAmplitude;
        out[std::size_t(i)] = float(value);
    }
    return out;
}

QByteArray ClickSound::waveData() {
    constexpr std::uint16_t channels = 1, bitsPerSample = 16;
    constexpr std::uint16_t blockAlign = channels * bitsPerSample / 8;
    constexpr std::uint32_t dataBytes = std::uint32_t(frameCount) * blockAlign;

    QByteArray out;
    out.reserve(int(44 + dataBytes));
    putTag(out, "RIFF");
    // The RIFF size omits its own tag and size field: 44 header bytes minus 8 is 36.
    putU32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);  // integer PCM
    putU16(out, channels);
    putU32(out, sampleRate);
    putU32(out, std::uint32_t(sampleRate) * blockAlign);
    putU16(out, blockAlign);
    putU16(out, bitsPerSample);
    putTag(out, "data");
    putU32(out, dataBytes);
    for (float s : samples()) {
        // Clamp first: converting 1.067 straight to 16 bits would wrap to a loud negative spike.
        const double clamped = std::clamp(double(s), -1.0, 1.0);
        // Full scale ±1.0 becomes ±32767; the unsigned cast keeps the two's-complement bits, so -1
        // is stored as FF FF.
        putU16(out, std::uint16_t(std::int16_t(std::lrint(clamped * 32767.0))));
    }
    return out;
}

std::optional<QString> ClickSound::url() {
    static std::mutex lock;  // serialises checking and writing the file
    static const QByteArray expected = waveData();

    std::lock_guard guard(lock);
    auto folder = files::privateTempFolder();
    if (!folder) {
        qCWarning(logCapture) << "click sound: no temporary folder:" << folder.error().detail;
        return std::nullopt;
    }
    const QString path = files::appendingPathComponent(*folder, QString::fromLatin1(fileName));
    auto existing = files::readAll(path);
    // Comparing whole contents also replaces a truncated or altered file; a failed read falls
    // through to writing as well.
    if (existing && *existing == expected) return path;

    auto written = files::writeAtomically(path, expected);
    if (!written) {
        qCWarning(logCapture) << "click sound could not be written:" << written.error().detail;
        return std::nullopt;
    }
    qCDebug(logCapture) << "click sound written" << path;
    return path;
}

}  // namespace tessary
