#pragma once

// The recorder benchmarks' pictures: shifted gradient rows and a square of noise that travels
// across, so an encoder has motion and detail to work on. Deterministic: picture n is the same
// in every run, so a decoded frame can be compared with the picture it was made from.

#include "platform/image/FramePool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace tessary::bench {

class MovingPicture {
public:
    MovingPicture(std::shared_ptr<FramePool> pool, int width, int height, unsigned seed)
        : m_pool(std::move(pool)), m_width(width), m_height(height), m_noise(256 * 256 * 4) {
        std::mt19937 random(seed);
        for (auto& b : m_noise) b = std::uint8_t(random());
    }
    Frame make(int n) {
        Frame f = m_pool->acquire(m_width, m_height);
        for (int y = 0; y < m_height; ++y) std::memset(f.row(y), (y + n * 4) & 0xff, std::size_t(m_width) * 4);
        const int x0 = (n * 16) % std::max(1, m_width - 256);
        const int y0 = (n * 8) % std::max(1, m_height - 256);
        for (int y = 0; y < 256 && y0 + y < m_height; ++y)
            std::memcpy(f.pixel(x0, y0 + y), m_noise.data() + y * 256 * 4, 256 * 4);
        return f;
    }

private:
    std::shared_ptr<FramePool> m_pool;
    int m_width, m_height;
    std::vector<std::uint8_t> m_noise;
};

}  // namespace tessary::bench

namespace tessary::bench {

// Pictures closer to what is recorded, for judging quality: a screen of text-like lines (dark
// strokes on light, sharp edges) with a window in its middle third that scrolls by two rows a
// frame, and a camera of smooth shading that drifts, with a sensor's noise (±4 levels,
// different in every frame). `screen` chooses which; a canvas has the screen over the camera.
class RecordedPicture {
public:
    enum class Kind { canvas, screen, camera };
    RecordedPicture(std::shared_ptr<FramePool> pool, int width, int height, Kind kind, unsigned seed)
        : m_pool(std::move(pool)), m_width(width), m_height(height), m_kind(kind), m_random(seed) {
        m_text = Frame::allocate(width, height * 2);
        for (int y = 0; y < m_text.height(); ++y) {
            std::uint8_t* p = m_text.row(y);
            for (int x = 0; x < width; ++x, p += 4) {
                p[0] = std::uint8_t(236 - (x * 20 / width));
                p[1] = std::uint8_t(240 - (y % height) * 16 / height);
                p[2] = 244;
                p[3] = 255;
            }
        }
        // Lines of words: 8 × 12 glyph cells of random strokes, 18 rows a line.
        std::uniform_int_distribution<int> word(2, 9), gap(1, 2), bit(0, 99);
        for (int line = 8; line + 12 < m_text.height(); line += 18) {
            int x = 12 + int(m_random() % 40);
            while (x + 8 < width - 12) {
                const int letters = word(m_random);
                for (int l = 0; l < letters && x + 8 < width - 12; ++l, x += 8)
                    for (int gy = 0; gy < 12; ++gy)
                        for (int gx = 1; gx < 7; ++gx)
                            if (bit(m_random) < 30) {
                                std::uint8_t* p = m_text.pixel(x + gx, line + gy);
                                p[0] = p[1] = p[2] = std::uint8_t(40 + (gx * 7 % 30));
                            }
                x += 8 * gap(m_random);
            }
        }
    }

    Frame make(int n) {
        Frame f = m_pool->acquire(m_width, m_height);
        const int split = m_kind == Kind::canvas ? m_height / 2 : m_kind == Kind::screen ? m_height : 0;
        // Screen: static text, and a scrolling window over the middle third.
        const int left = m_width / 3, right = 2 * m_width / 3;
        const int scroll = (n * 2) % m_height;
        for (int y = 0; y < split; ++y) {
            std::memcpy(f.row(y), m_text.row(y), std::size_t(m_width) * 4);
            if (y > split / 6 && y < split - split / 6)
                std::memcpy(f.pixel(left, y), m_text.pixel(left, y + scroll), std::size_t(right - left) * 4);
        }
        // Camera: soft shading that drifts, and noise.
        const double phase = n * 0.05;
        m_across.resize(std::size_t(m_width));
        for (int x = 0; x < m_width; ++x) m_across[std::size_t(x)] = std::sin(6.0 * x / m_width + phase);
        for (int y = split; y < m_height; ++y) {
            std::uint8_t* p = f.row(y);
            const double v = double(y - split) / std::max(1, m_height - split);
            const double down = 0.35 * std::cos(4.0 * v - phase * 0.5);
            for (int x = 0; x < m_width; ++x, p += 4) {
                const int s = int(256 * (0.5 + down * m_across[std::size_t(x)]));
                m_state ^= m_state << 13;
                m_state ^= m_state >> 17;
                m_state ^= m_state << 5;
                const int noise = int(m_state % 9) - 4;
                p[0] = std::uint8_t(std::clamp(60 + (120 * s >> 8) + noise, 0, 255));
                p[1] = std::uint8_t(std::clamp(80 + (130 * s >> 8) - int(40 * v) + noise, 0, 255));
                p[2] = std::uint8_t(std::clamp(110 + (120 * s >> 8) + (x * 24 / m_width) + noise, 0, 255));
                p[3] = 255;
            }
        }
        return f;
    }
    // Makes picture n again for comparing: the noise must be the same as when it was made.
    void rewind() { m_state = 2463534242u; }

private:
    std::shared_ptr<FramePool> m_pool;
    int m_width, m_height;
    Kind m_kind;
    std::mt19937 m_random;
    Frame m_text;
    std::uint32_t m_state = 2463534242u;
    std::vector<double> m_across;
};

}  // namespace tessary::bench
