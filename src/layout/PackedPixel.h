#pragma once

// Pixels of four 8-bit channels held in one 32-bit word, for the per-pixel loops of the warps and
// blurs that work on whole pictures.

#include "platform/core/CpuFeatures.h"

#include <cstdint>
#include <cstring>

#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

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

#if defined(TESSARY_AVX2)
// mixPixels on 16-bit lanes, a weight per lane: (a × (256 − w) + b × w + 128) / 256.
TESSARY_AVX2 inline __m256i mixLanes(__m256i a, __m256i b, __m256i w) {
    const __m256i full = _mm256_set1_epi16(256), half = _mm256_set1_epi16(128);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_sub_epi16(full, w)), _mm256_mullo_epi16(b, w)), half),
        8);
}
#endif

}  // namespace tessary::packed
