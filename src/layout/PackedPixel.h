#pragma once

// Pixels of four 8-bit channels held in one 32-bit word, for the per-pixel loops of the warps and
// blurs that work on whole pictures.

#include <cstdint>
#include <cstring>

namespace tessary::packed {

inline std::uint32_t loadPixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// a + (b − a) × w / 256 on all four bytes at once, rounded (w in 0 ... 256): two bytes per 32-bit
// multiply, in lanes that cannot carry into each other because the weights add up to 256.
inline std::uint32_t mixPixels(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    constexpr std::uint32_t m = 0x00ff00ff, half = 0x00800080;
    const std::uint32_t lo = (((a & m) * (256 - w) + (b & m) * w + half) >> 8) & m;
    const std::uint32_t hi = ((((a >> 8) & m) * (256 - w) + ((b >> 8) & m) * w + half) >> 8) & m;
    return lo | (hi << 8);
}

}  // namespace tessary::packed
