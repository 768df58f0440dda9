#pragma once

// A table of 256 byte values looked up for 64 bytes at once with AVX-512's byte permutes: two
// permutes of two 128-byte halves and a blend on the index's top bit, where a gather takes a
// load per value. Only for functions marked TESSARY_AVX512VBMI, called where
// cpu::hasAvx512Vbmi() says the processor has them.

#include "platform/core/CpuFeatures.h"

#include <array>
#include <cstdint>

#if defined(TESSARY_AVX512VBMI)
#include <immintrin.h>

namespace tessary::image {

struct ByteTableVbmi {
    __m512i part[4];  // values 0-63, 64-127, 128-191, 192-255
};

// The table of `values` (each 0...255, kept in a word).
TESSARY_AVX512VBMI inline ByteTableVbmi byteTableVbmi(const std::array<std::uint32_t, 256>& values) {
    ByteTableVbmi t;
    for (int k = 0; k < 4; ++k) {
        __m512i bytes = _mm512_setzero_si512();
        auto quarter = [&](int j) TESSARY_AVX512VBMI {
            return _mm512_maskz_cvtepi32_epi8(0xffff, _mm512_loadu_si512(values.data() + 64 * k + 16 * j));
        };
        bytes = _mm512_inserti32x4(bytes, quarter(0), 0);
        bytes = _mm512_inserti32x4(bytes, quarter(1), 1);
        bytes = _mm512_inserti32x4(bytes, quarter(2), 2);
        bytes = _mm512_inserti32x4(bytes, quarter(3), 3);
        t.part[k] = bytes;
    }
    return t;
}

// Every byte of `x` looked up in `t`.
TESSARY_AVX512VBMI inline __m512i lookUpBytes(const ByteTableVbmi& t, __m512i x) {
    const __m512i low = _mm512_permutex2var_epi8(t.part[0], x, t.part[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.part[2], x, t.part[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// Bytes of each component in 16 BGRA pixels.
constexpr __mmask64 kBlueBytes = 0x1111111111111111ull, kGreenBytes = 0x2222222222222222ull,
                    kRedBytes = 0x4444444444444444ull, kAlphaBytes = 0x8888888888888888ull;

}  // namespace tessary::image

#endif
