#pragma once

#include <array>
#include <cstdint>

namespace tessary {

// The noise floor of a sound, measured as it streams by: the RMS level (dBFS) below which the
// quietest tenth of its 20 ms blocks lie, over blocks that are not digital silence. Speech
// leaves pauses between words, so that tenth is the room and the microphone's own hiss.
class NoiseFloor {
public:
    explicit NoiseFloor(int sampleRate);

    void add(const float* samples, int count);
    // The floor of everything added so far (a last block of at least a quarter of the length
    // counts); -120 when nothing but digital silence was added.
    double db() { return levelDb(0.1); }
    // The level below which `fraction` of the blocks lie (0.9: the loud part of speech).
    double levelDb(double fraction);

private:
    void closeBlock();

    static constexpr int bins = 240;  // half-dB steps from -120 dB to 0
    int m_block;
    std::array<std::int64_t, bins> m_histogram{};
    std::int64_t m_blocks = 0;
    double m_sum = 0;
    int m_filled = 0;
};

}  // namespace tessary
