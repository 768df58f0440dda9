#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace tessary {

// The peak envelope of a recording's sound, drawn under the clip on the timeline and used to
// find the stretches in which somebody speaks: one value from 0 to 1 per 5 ms of sound.
class Waveform {
public:
    static constexpr int sampleRate = 8000;  // the sound is read mono at this rate
    static constexpr int window = 40;        // samples per value: 200 values a second

    // The waveform of the file's first sound track, or an empty list when the file has none or
    // cannot be read. Reads the whole track on the calling thread (call it from a worker).
    static std::vector<float> load(const QString& path);

    // Peaks of consecutive windows of `window` samples over a stream fed in pieces of any size
    // (a window runs on across pieces), normalised at the end.
    class Peaks {
    public:
        void add(const float* samples, std::size_t count);
        // The peaks, the last incomplete window included when it holds a sample, each turned
        // into sqrt(peak / m) with m the largest peak but at least 0.1, so quiet sound is lifted
        // more than loud sound and a quiet recording never reaches 1. Empty without samples.
        std::vector<float> finish();

    private:
        std::vector<float> m_peaks;
        float m_current = 0;  // peak of the window being filled
        int m_filled = 0;     // samples in it
    };
};

}  // namespace tessary
