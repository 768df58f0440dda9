/*
 * Measures the quiet part of a sound without keeping its samples. add() gathers energy block by
 * block, closeBlock() files each block under its level in a histogram, and the queries walk that
 * histogram from the quiet end. A query may itself close the block being filled, so asking in
 * mid-stream can cut that block short.
 */
#include "effects/NoiseFloor.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

double pole(double hz, int sampleRate) { return 1 - std::exp(-2 * 3.14159265358979 * hz / std::max(1, sampleRate)); }

}  // namespace

NoiseFloor::NoiseFloor(int sampleRate)
    : m_rate(std::max(1, sampleRate)),
      m_block(std::max(1, sampleRate / 50)),
      m_lowPole(pole(500, sampleRate)),
      m_highPole(pole(2000, sampleRate)) {}

void NoiseFloor::add(const float* samples, int count) {
    for (int i = 0; i < count; ++i) {
        const double x = samples[i];
        m_sum += x * x;
        // Two one-pole low-passes in a row at 500 Hz; the high band is what two at 2 kHz leave.
        m_low1 += m_lowPole * (x - m_low1);
        m_low2 += m_lowPole * (m_low1 - m_low2);
        m_mid1 += m_highPole * (x - m_mid1);
        m_mid2 += m_highPole * (m_mid1 - m_mid2);
        const double high = x - m_mid2;
        m_low += m_low2 * m_low2;
        m_high += high * high;
        if (++m_filled == m_block) closeBlock();
    }
}

void NoiseFloor::closeBlock() {
    const double rms = std::sqrt(m_sum / m_filled);
    if (rms > 1e-6) {
        const double db = 20 * std::log10(rms);
        // Half-dB bins: -60 dB gives (-60 + 120) * 2 = 120. The clamp keeps blocks at or over full
        // scale in the last bin.
        const auto bin = std::size_t(std::clamp(int((db + 120) * 2), 0, bins - 1));
        m_histogram[bin]++;
        m_lowSum[bin] += m_low;
        m_highSum[bin] += m_high;
        ++m_blocks;
    }
    // Cleared for silent blocks too; the filter states run on, so a new block starts without a
    // jump.
    m_sum = m_low = m_high = 0;
    m_filled = 0;
}

int NoiseFloor::binBelow(double fraction) {
    if (m_filled > m_block / 4) closeBlock();
    if (m_blocks == 0) return -1;
    std::int64_t seen = 0;
    // At least one block is wanted: a tenth of 5 blocks truncates to 0, which would pick bin 0
    // even if empty.
    const std::int64_t wanted = std::clamp<std::int64_t>(std::int64_t(double(m_blocks) * fraction), 1, m_blocks);
    for (int i = 0; i < bins; ++i) {
        seen += m_histogram[std::size_t(i)];
        if (seen >= wanted) return i;
    }
    return bins - 1;
}

double NoiseFloor::levelDb(double fraction) {
    const int bin = binBelow(fraction);
    // The middle of the bin: bin 120 reads as -59.75 dB.
    return bin < 0 ? -120.0 : -120.0 + (bin + 0.5) / 2.0;
}

double NoiseFloor::tiltDb(double fraction) {
    const int last = binBelow(fraction);
    double low = 0, high = 0;
    for (int i = 0; i <= last; ++i) {
        low += m_lowSum[std::size_t(i)];
        high += m_highSum[std::size_t(i)];
    }
    // With no blocks, last is -1 and both sums stay 0, so the equal lower limits give 0 dB.
    return 10 * std::log10(std::max(high, 1e-30) / std::max(low, 1e-30));
}

double NoiseFloor::secondsAbove(double db) {
    (void)binBelow(1);  // closes a last block of at least a quarter of the length
    std::int64_t above = 0;
    for (int i = 0; i < bins; ++i)
        if (-120.0 + i / 2.0 >= db) above += m_histogram[std::size_t(i)];
    return double(above) * m_block / m_rate;
}

}  // namespace tessary
