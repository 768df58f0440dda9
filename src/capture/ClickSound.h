#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// The short click that the edit's sound gets at every recorded click. It is not shipped as a
// resource: it is synthesised into a WAVE file in the private temporary folder, which the
// composition build inserts as a sound clip.
class ClickSound {
public:
    ClickSound() = delete;

    static constexpr int sampleRate = 48000;
    static constexpr int frameCount = 2880;  // 60 ms
    static constexpr const char* fileName = "TessaryClick-v2.wav";

    // The click before conversion: frameCount mono samples. Its peak (about 1.067, on frame 6)
    // lies above full scale, so the file's samples are clamped.
    static std::vector<float> samples();
    // The whole WAVE file: 16-bit little-endian integer PCM, 48 kHz, one channel, each sample
    // clamped to -1 ... 1 before conversion.
    static QByteArray waveData();

    // The path of the click file, or nothing when it could not be made (the edit is then built
    // without click sounds). A file that is missing or whose bytes are not the click's is
    // written again (atomically, so a reader never sees half a file); an intact one is left as
    // it is. Thread-safe: concurrent callers wait for one check.
    static std::optional<QString> url();
};

}  // namespace tessary
