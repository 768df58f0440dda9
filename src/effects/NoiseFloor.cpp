#include "effects/NoiseFloor.h"

#include <algorithm>
#include <cmath>

namespace tessary {

NoiseFloor::NoiseFloor(int sampleRate) : m_block(std::max(1, sampleRate / 50)) {}

void NoiseFloor::add(const float* samples, int count) {
    for (int i = 0; i < count; ++i) {
        m_sum += double(samples[i]) * samples[i];
        if (++m_filled == m_block) closeBlock();
    }
}

void NoiseFloor::closeBlock() {
    const double rms = std::sqrt(m_sum / m_filled);
    if (rms > 1e-6) {
        const double db = 20 * std::log10(rms);
        m_histogram[std::size_t(std::clamp(int((db + 120) * 2), 0, bins - 1))]++;
        ++m_blocks;
    }
    m_sum = 0;
    m_filled = 0;
}

double NoiseFloor::levelDb(double fraction) {
    if (m_filled > m_block / 4) closeBlock();
    if (m_blocks == 0) return -120.0;
    std::int64_t seen = 0;
    const std::int64_t wanted = std::clamp<std::int64_t>(std::int64_t(double(m_blocks) * fraction), 1, m_blocks);
    for (int i = 0; i < bins; ++i) {
        seen += m_histogram[std::size_t(i)];
        if (seen >= wanted) return -120.0 + (i + 0.5) / 2.0;
    }
    return 0.0;
}

}  // namespace tessary
