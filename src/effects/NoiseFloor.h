#pragma once

#include <array>
#include <cstdint>

namespace tessary {

// The noise floor of a sound, measured as it streams by: the RMS level (dBFS) below which the
// quietest tenth of its 20 ms blocks lie, over blocks that are not digital silence. Speech
// leaves pauses between words, so that tenth is the room and the microphone's own hiss.
// Each block's sound is also split at 500 Hz and 2 kHz, so that the balance of the quiet
// blocks' low and high sound tells what colour the noise has.
class NoiseFloor {
public:
    explicit NoiseFloor(int sampleRate);

    void add(const float* samples, int count);
    // The floor of everything added so far (a last block of at least a quarter of the length
    // counts); -120 when nothing but digital silence was added.
    double db() { return levelDb(0.1); }
    // The level below which `fraction` of the blocks lie (0.9: the loud part of speech).
    double levelDb(double fraction);
    // How much stronger (dB) the sound above 2 kHz is than that below 500 Hz, in the quietest
    // `fraction` of the blocks: white noise about +10, pink about -4, brown -20 and less.
    double tiltDb(double fraction);
    // Seconds of the sound whose blocks stand above `db` (dBFS): some dB over the floor, about
    // how long a voice is heard over the noise.
    double secondsAbove(double db);

private:
    void closeBlock();
    int binBelow(double fraction);

    static constexpr int bins = 240;  // half-dB steps from -120 dB to 0
    int m_rate;
    int m_block;
    double m_lowPole, m_highPole;  // one-pole smoothing factors at 500 Hz and 2 kHz
    std::array<std::int64_t, bins> m_histogram{};
    std::array<double, bins> m_lowSum{}, m_highSum{};  // each bin's blocks' band energies
    std::int64_t m_blocks = 0;
    double m_sum = 0, m_low = 0, m_high = 0;
    double m_low1 = 0, m_low2 = 0, m_mid1 = 0, m_mid2 = 0;  // filter states
    int m_filled = 0;
};

}  // namespace tessary
