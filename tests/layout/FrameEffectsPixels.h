#pragma once

#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>

// Pixel reading for the frame-effect tests: premultiplied B, G, R, A bytes of one pixel.
namespace tessary::testing {

using Bgra = std::array<int, 4>;

inline Bgra at(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline int largestDifference(const Bgra& a, const Bgra& b) {
    int d = 0;
    for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a[std::size_t(c)] - b[std::size_t(c)]));
    return d;
}

// True when every byte of the two same-sized frames is equal.
inline bool samePixels(const Frame& a, const Frame& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0) return false;
    return true;
}

// An opaque picture with detail in both directions: a colour ramp across, bands down.
inline Frame patternFrame(int w, int h) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t((y / 16) % 2 ? 220 : 40);
            p[2] = std::uint8_t(255 - x * 255 / std::max(1, w - 1));
            p[3] = 255;
        }
    return f;
}

} // namespace tessary::testing
