/*
 * Replaces the blue, green and red bytes of each pixel with their table values, in the widest
 * steps the processor offers. applyRow() picks a vector loop at run time; that loop returns how
 * many pixels it wrote, and applyScalar() finishes the row from there. apply() repeats this for
 * the rows of two frames of equal size.
 */
#include "platform/image/ComponentTable.h"

#include "platform/core/CpuFeatures.h"
#include "platform/image/ByteTableVbmi.h"

#include <cstring>

#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary {

namespace {

// A pixel is read and written as one word: three table reads, alpha kept.
void applyScalar(const std::uint32_t* table, const std::uint8_t* s, std::uint8_t* d, int width) {
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        std::uint32_t p;
        std::memcpy(&p, s, 4);
        // Table values must stay within 0...255: a larger one would spill into the next component
        // here. With table[16] = 20 and table[i] = i elsewhere, 0xff102030 becomes 0xff142030.
        p = table[p & 255] | table[(p >> 8) & 255] << 8 | table[(p >> 16) & 255] << 16 | (p & 0xff000000u);
        std::memcpy(d, &p, 4);
    }
}

#if defined(TESSARY_AVX2)
// Eight pixels a step, a gather per component: about two thirds of the scalar loop's time.
TESSARY_AVX2 int applyAvx2(const std::uint32_t* table, const std::uint8_t* s, std::uint8_t* d, int width) {
    const int* t = reinterpret_cast<const int*>(table);
    const __m256i low = _mm256_set1_epi32(255), alpha = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    // Only whole steps are taken: a width of 21 gives two, returns 16 and leaves 5 pixels to the
    // caller.
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
        const __m256i b = _mm256_i32gather_epi32(t, _mm256_and_si256(p, low), 4);
        const __m256i g = _mm256_i32gather_epi32(t, _mm256_and_si256(_mm256_srli_epi32(p, 8), low), 4);
        const __m256i r = _mm256_i32gather_epi32(t, _mm256_and_si256(_mm256_srli_epi32(p, 16), low), 4);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                            _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_and_si256(p, alpha)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x), out);
    }
    return x;
}
#endif

#if defined(TESSARY_AVX512VBMI)
// Sixteen pixels a step, all three components in one lookup: a sixth of the gathers' time.
TESSARY_AVX512VBMI int applyVbmi(const std::array<std::uint32_t, 256>& values, const std::uint8_t* s, std::uint8_t* d,
                                 int width) {
    const image::ByteTableVbmi table = image::byteTableVbmi(values);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m512i p = _mm512_loadu_si512(s + 4 * x);
        // The lookup changes alpha bytes as well, so the blend takes those from p again. Loading
        // the whole block before storing it lets d be s.
        _mm512_storeu_si512(d + 4 * x, _mm512_mask_blend_epi8(image::kAlphaBytes, image::lookUpBytes(table, p), p));
    }
    return x;
}
#endif

}  // namespace

void ComponentTable::applyRow(const std::uint8_t* s, std::uint8_t* d, int width) const {
    int x = 0;
#if defined(TESSARY_AVX512VBMI)
    if (cpu::hasAvx512Vbmi()) {
        x = applyVbmi(values, s, d, width);
        applyScalar(values.data(), s + 4 * x, d + 4 * x, width - x);
        return;
    }
#endif
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2()) x = applyAvx2(values.data(), s, d, width);
#endif
    // Without a vector loop x is still 0, and this does the whole row.
    applyScalar(values.data(), s + 4 * x, d + 4 * x, width - x);
}

void ComponentTable::apply(const Frame& src, const Frame& dst) const {
    // A null frame or a difference in size leaves dst as it was, with no report.
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    for (int y = 0; y < src.height(); ++y) applyRow(src.row(y), dst.row(y), src.width());
}

}  // namespace tessary
