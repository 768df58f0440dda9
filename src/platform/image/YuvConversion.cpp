#include "platform/image/YuvConversion.h"

#include "platform/core/CpuFeatures.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary::image {

namespace {

// BT.709 coefficients in fixed point with 15 fractional bits: small enough for the signed
// 16-bit multipliers of SIMD multiply-adds, fine enough to stay well under a level of error.
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr int fraction = 15;
constexpr int fixed(double v) { return int(v * (1 << fraction) + (v < 0 ? -0.5 : 0.5)); }
constexpr int yR = fixed(219.0 / 255 * kr), yG = fixed(219.0 / 255 * kg), yB = fixed(219.0 / 255 * kb);
// Chroma rows sum to zero exactly, so that greys give 128 whatever the rounding.
constexpr int cbR = fixed(-224.0 / 255 * kr / (2 * (1 - kb))), cbG = fixed(-224.0 / 255 * kg / (2 * (1 - kb))),
              cbB = -(cbR + cbG);
constexpr int crB = fixed(-224.0 / 255 * kb / (2 * (1 - kr))), crG = fixed(-224.0 / 255 * kg / (2 * (1 - kr))),
              crR = -(crB + crG);
// Offsets with the rounding half folded in. Chroma is computed from the sum of a 2×2 block,
// hence two more bits of shift.
constexpr int lumaBias = (16 << fraction) + (1 << (fraction - 1));
constexpr int chromaShift = fraction + 2;
constexpr int chromaBias = (128 << chromaShift) + (1 << (chromaShift - 1));

// Two source rows and where their results go. At the bottom of an odd height both source rows
// and both luma rows are the last one: it is written twice with the same values.
struct RowPair {
    const std::uint8_t* top;
    const std::uint8_t* bottom;
    std::uint8_t* yTop;
    std::uint8_t* yBottom;
    std::uint8_t* cb;  // with interleaved chroma: the Cb, Cr pairs
    std::uint8_t* cr;  // unused with interleaved chroma

    // The same rows from pixel x on (x even).
    RowPair from(int x) const {
        return {top + 4 * x, bottom + 4 * x, yTop + x, yBottom + x, cb + (cr ? x / 2 : x), cr ? cr + x / 2 : nullptr};
    }
};

std::uint8_t clampByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

std::uint8_t luma(const std::uint8_t* p) { return clampByte((yB * p[0] + yG * p[1] + yR * p[2] + lumaBias) >> fraction); }

// Pixels [x, width) of a row pair, one 2×2 block at a time; a last odd column pairs with itself.
template <bool interleaved>
void rowPairPortable(const RowPair& r, int x, int width) {
    for (; x < width; x += 2) {
        const int right = std::min(x + 1, width - 1);
        const std::uint8_t* p[4] = {r.top + 4 * x, r.top + 4 * right, r.bottom + 4 * x, r.bottom + 4 * right};
        r.yTop[x] = luma(p[0]);
        r.yBottom[x] = luma(p[2]);
        if (right != x) {
            r.yTop[right] = luma(p[1]);
            r.yBottom[right] = luma(p[3]);
        }
        int b = 0, g = 0, red = 0;
        for (const std::uint8_t* q : p) {
            b += q[0];
            g += q[1];
            red += q[2];
        }
        const std::uint8_t cb = clampByte((cbB * b + cbG * g + cbR * red + chromaBias) >> chromaShift);
        const std::uint8_t cr = clampByte((crB * b + crG * g + crR * red + chromaBias) >> chromaShift);
        if constexpr (interleaved) {
            r.cb[x] = cb;
            r.cb[x + 1] = cr;
        } else {
            r.cb[x / 2] = cb;
            r.cr[x / 2] = cr;
        }
    }
}

#if defined(__SSE2__)

// Each 32-bit pixel B, G, R, A is worked on as two pairs of 16-bit lanes, (B, R) and (G, A),
// so that one multiply-add per pair gives a pixel's weighted sum in a 32-bit lane without any
// shuffling of channels.
__m128i pairOf(int low, int high) {
    return _mm_set1_epi32(int(std::uint32_t(std::uint16_t(high)) << 16 | std::uint16_t(low)));
}

__m128i lumaSse2(__m128i br, __m128i ga) {
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, pairOf(yB, yR)), _mm_madd_epi16(ga, pairOf(yG, 0)));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(lumaBias)), fraction);
}

// The (B, R) or (G, A) sums of the four 2×2 blocks of eight pixels, block i in 32-bit lane i.
__m128i blockSumsSse2(__m128i top0, __m128i bottom0, __m128i top1, __m128i bottom1) {
    __m128i v0 = _mm_add_epi16(top0, bottom0), v1 = _mm_add_epi16(top1, bottom1);
    v0 = _mm_add_epi16(v0, _mm_srli_epi64(v0, 32));  // blocks in lanes 0 and 2
    v1 = _mm_add_epi16(v1, _mm_srli_epi64(v1, 32));
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v0), _mm_castsi128_ps(v1), _MM_SHUFFLE(2, 0, 2, 0)));
}

__m128i chromaSse2(__m128i br, __m128i ga, int b, int g, int r) {
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, pairOf(b, r)), _mm_madd_epi16(ga, pairOf(g, 0)));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(chromaBias)), chromaShift);
}

// Sixteen pixels of each row per step; returns where the portable code takes over.
template <bool interleaved>
int rowPairSse2(const RowPair& r, int width) {
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i br[2][4], ga[2][4];
        for (int row = 0; row < 2; ++row) {
            const std::uint8_t* s = (row == 0 ? r.top : r.bottom) + 4 * x;
            __m128i l[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
                br[row][k] = _mm_and_si128(px, lowBytes);
                ga[row][k] = _mm_srli_epi16(px, 8);
                l[k] = lumaSse2(br[row][k], ga[row][k]);
            }
            const __m128i y = _mm_packus_epi16(_mm_packs_epi32(l[0], l[1]), _mm_packs_epi32(l[2], l[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>((row == 0 ? r.yTop : r.yBottom) + x), y);
        }
        __m128i cb[2], cr[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i sbr = blockSumsSse2(br[0][2 * h], br[1][2 * h], br[0][2 * h + 1], br[1][2 * h + 1]);
            const __m128i sga = blockSumsSse2(ga[0][2 * h], ga[1][2 * h], ga[0][2 * h + 1], ga[1][2 * h + 1]);
            cb[h] = chromaSse2(sbr, sga, cbB, cbG, cbR);
            cr[h] = chromaSse2(sbr, sga, crB, crG, crR);
        }
        const __m128i cb16 = _mm_packs_epi32(cb[0], cb[1]), cr16 = _mm_packs_epi32(cr[0], cr[1]);
        if constexpr (interleaved) {
            const __m128i pairs = _mm_packus_epi16(_mm_unpacklo_epi16(cb16, cr16), _mm_unpackhi_epi16(cb16, cr16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.cb + x), pairs);
        } else {
            const __m128i both = _mm_packus_epi16(cb16, cr16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(r.cb + x / 2), both);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(r.cr + x / 2), _mm_unpackhi_epi64(both, both));
        }
    }
    return x;
}

#endif

#if defined(TESSARY_AVX2)

TESSARY_AVX2 __m256i pairOf256(int low, int high) {
    return _mm256_set1_epi32(int(std::uint32_t(std::uint16_t(high)) << 16 | std::uint16_t(low)));
}

TESSARY_AVX2 __m256i lumaAvx2(__m256i br, __m256i ga) {
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(br, pairOf256(yB, yR)), _mm256_madd_epi16(ga, pairOf256(yG, 0)));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(lumaBias)), fraction);
}

// As blockSumsSse2 within each 128-bit half: blocks 0, 1, 4, 5 | 2, 3, 6, 7 of sixteen pixels.
TESSARY_AVX2 __m256i blockSumsAvx2(__m256i top0, __m256i bottom0, __m256i top1, __m256i bottom1) {
    __m256i v0 = _mm256_add_epi16(top0, bottom0), v1 = _mm256_add_epi16(top1, bottom1);
    v0 = _mm256_add_epi16(v0, _mm256_srli_epi64(v0, 32));
    v1 = _mm256_add_epi16(v1, _mm256_srli_epi64(v1, 32));
    return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(v0), _mm256_castsi256_ps(v1), _MM_SHUFFLE(2, 0, 2, 0)));
}

TESSARY_AVX2 __m256i chromaAvx2(__m256i br, __m256i ga, int b, int g, int r) {
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(br, pairOf256(b, r)), _mm256_madd_epi16(ga, pairOf256(g, 0)));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(chromaBias)), chromaShift);
}

// Chroma of blocks (0, 1, 4, 5 | 2, 3, 6, 7): swapping the middle 64-bit quarters orders them.
TESSARY_AVX2 __m256i blocksInOrder(__m256i v) { return _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0)); }

// Bytes packed from four vectors of 32-bit lanes come out in 4-byte groups 0, 2, 4, 6, 1, 3,
// 5, 7 (the packs work within 128-bit halves); this puts them back in order.
TESSARY_AVX2 __m256i packedInOrder(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Thirty-two pixels of each row per step; returns where the portable code takes over.
template <bool interleaved>
TESSARY_AVX2 int rowPairAvx2(const RowPair& r, int width) {
    const __m256i lowBytes = _mm256_set1_epi32(0x00ff00ff);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i br[2][4], ga[2][4];
        for (int row = 0; row < 2; ++row) {
            const std::uint8_t* s = (row == 0 ? r.top : r.bottom) + 4 * x;
            __m256i l[4];
            for (int k = 0; k < 4; ++k) {
                const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * k));
                br[row][k] = _mm256_and_si256(px, lowBytes);
                ga[row][k] = _mm256_srli_epi16(px, 8);
                l[k] = lumaAvx2(br[row][k], ga[row][k]);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>((row == 0 ? r.yTop : r.yBottom) + x),
                                packedInOrder(l[0], l[1], l[2], l[3]));
        }
        // Blocks in the lanes (0, 1, 4, 5 | 2, 3, 6, 7) and (8, 9, 12, 13 | 10, 11, 14, 15).
        __m256i cb[2], cr[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i sbr = blockSumsAvx2(br[0][2 * h], br[1][2 * h], br[0][2 * h + 1], br[1][2 * h + 1]);
            const __m256i sga = blockSumsAvx2(ga[0][2 * h], ga[1][2 * h], ga[0][2 * h + 1], ga[1][2 * h + 1]);
            cb[h] = chromaAvx2(sbr, sga, cbB, cbG, cbR);
            cr[h] = chromaAvx2(sbr, sga, crB, crG, crR);
        }
        if constexpr (interleaved) {
            // Unpacking Cb with Cr within the halves gives pairs 0...3 and 4...7 in order.
            const __m256i pairs = packedInOrder(_mm256_unpacklo_epi32(cb[0], cr[0]), _mm256_unpackhi_epi32(cb[0], cr[0]),
                                                _mm256_unpacklo_epi32(cb[1], cr[1]), _mm256_unpackhi_epi32(cb[1], cr[1]));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.cb + x), pairs);
        } else {
            const __m256i both = packedInOrder(blocksInOrder(cb[0]), blocksInOrder(cb[1]), blocksInOrder(cr[0]),
                                               blocksInOrder(cr[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.cb + x / 2), _mm256_castsi256_si128(both));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r.cr + x / 2), _mm256_extracti128_si256(both, 1));
        }
    }
    return x;
}

#endif

template <bool interleaved>
void convert(const Frame& src, std::uint8_t* y, int yStride, std::uint8_t* cb, int cbStride, std::uint8_t* cr, int crStride) {
    const int width = src.width(), height = src.height();
    for (int row = 0; row < height; row += 2) {
        const int below = std::min(row + 1, height - 1);
        const RowPair r{src.row(row),
                        src.row(below),
                        y + std::ptrdiff_t(row) * yStride,
                        y + std::ptrdiff_t(below) * yStride,
                        cb + std::ptrdiff_t(row / 2) * cbStride,
                        interleaved ? nullptr : cr + std::ptrdiff_t(row / 2) * crStride};
        // AVX2 where the processor has it (a fifth less time per frame than SSE2), SSE2 (every
        // x86-64) for what is left of the row, the portable code for the last few pixels.
        int x = 0;
#if defined(TESSARY_AVX2)
        if (cpu::hasAvx2()) x = rowPairAvx2<interleaved>(r, width);
#endif
#if defined(__SSE2__)
        x += rowPairSse2<interleaved>(r.from(x), width - x);
#endif
        rowPairPortable<interleaved>(r, x, width);
    }
}

}  // namespace

void bgraToYuv420p(const Frame& src, std::uint8_t* y, int yStride, std::uint8_t* cb, int cbStride, std::uint8_t* cr,
                   int crStride) {
    if (src.isNull()) return;
    convert<false>(src, y, yStride, cb, cbStride, cr, crStride);
}

void bgraToNv12(const Frame& src, std::uint8_t* y, int yStride, std::uint8_t* cbcr, int cbcrStride) {
    if (src.isNull()) return;
    convert<true>(src, y, yStride, cbcr, cbcrStride, nullptr, 0);
}

}  // namespace tessary::image
