#include "layout/LookFilters.h"

#include "layout/LookFilterRows.h"

#include "platform/core/CpuFeatures.h"
#include "platform/image/ByteTableVbmi.h"
#include "platform/image/ComponentTable.h"
#include "platform/image/FrameMat.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary::lookfilters {

namespace {

// Luma weights of the colour controls (close to ITU-R BT.709).
constexpr float kLumaR = 0.2125f, kLumaG = 0.7154f, kLumaB = 0.0721f;

inline std::uint8_t clampByte(float v, float maxValue) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, maxValue) + 0.5f);
}

}  // namespace

namespace {

// round(diff × k / 65536) for |diff| ≤ 510 and |k| < 32768, as (diff × k + 32768) >> 16 rounds
// it: the high half of 2 × diff × k is floor(2x), and (floor(2x) + 1) >> 1 is floor(x + ½).
#if defined(__SSE2__)
inline __m128i roundedScale(__m128i diff, __m128i k) {
    const __m128i twice = _mm_mulhi_epi16(_mm_add_epi16(diff, diff), k);
    return _mm_srai_epi16(_mm_add_epi16(twice, _mm_set1_epi16(1)), 1);
}

// Every byte of each pixel replaced by that pixel's alpha.
inline __m128i alphaOfEachPixel(__m128i v) {
    const __m128i a = _mm_srli_epi32(v, 24);
    return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)), _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
}
#endif

bool fitsSixteenBits(int k) { return k > -32768 && k < 32768; }

#if defined(TESSARY_AVX2)
// The sixteen-byte steps below, thirty-two bytes at a time: the same arithmetic (the
// unpacking and packing work within each 128-bit lane, so bytes come back in place).
TESSARY_AVX2 inline __m256i roundedScale256(__m256i diff, __m256i k) {
    const __m256i twice = _mm256_mulhi_epi16(_mm256_add_epi16(diff, diff), k);
    return _mm256_srai_epi16(_mm256_add_epi16(twice, _mm256_set1_epi16(1)), 1);
}

// Sixteen-bit lanes of reduceNoiseRow and dissolveRow.
TESSARY_AVX2 inline __m256i reduceNoiseHalf(__m256i s16, __m256i b16, __m256i k, __m256i limit) {
    const __m256i diff = _mm256_sub_epi16(s16, b16);
    const __m256i sharpened = _mm256_add_epi16(s16, roundedScale256(diff, k));
    const __m256i noisy = _mm256_cmpgt_epi16(_mm256_abs_epi16(diff), limit);
    return _mm256_blendv_epi8(b16, sharpened, noisy);
}

TESSARY_AVX2 inline __m256i dissolveHalf(__m256i s16, __m256i m16, __m256i k) {
    return _mm256_add_epi16(s16, roundedScale256(_mm256_sub_epi16(m16, s16), k));
}

TESSARY_AVX2 int reduceNoiseAvx2(const std::uint8_t* s, const std::uint8_t* b, std::uint8_t* d, int bytes, int threshold,
                                 int amount) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(std::int16_t(amount));
    const __m256i limit = _mm256_set1_epi16(std::int16_t(threshold));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = reduceNoiseHalf(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(bv, zero), k, limit);
        const __m256i hi = reduceNoiseHalf(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(bv, zero), k, limit);
        const __m256i out = _mm256_packus_epi16(lo, hi);
        // Every byte of each pixel's alpha: the colours are clamped to it.
        const __m256i a = _mm256_srli_epi32(out, 24);
        const __m256i alpha = _mm256_or_si256(_mm256_or_si256(a, _mm256_slli_epi32(a, 8)),
                                              _mm256_or_si256(_mm256_slli_epi32(a, 16), _mm256_slli_epi32(a, 24)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_min_epu8(out, alpha));
    }
    return i;
}

TESSARY_AVX2 int dissolveAvx2(const std::uint8_t* s, const std::uint8_t* m, std::uint8_t* d, int bytes, int t16) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k = _mm256_set1_epi16(std::int16_t(t16));
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + i));
        const __m256i lo = dissolveHalf(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(mv, zero), k);
        const __m256i hi = dissolveHalf(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(mv, zero), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

}  // namespace

namespace rows {

void reduceNoiseRow(const std::uint8_t* s, const std::uint8_t* b, std::uint8_t* d, int bytes, int threshold, int amount) {
    // All four premultiplied channels alike: alpha is filtered with its colours, so a pixel
    // stays premultiplied where it is smooth, and the sharpened colours are clamped to their
    // alpha. Sixteen bytes at a time where the amount allows, the same arithmetic.
    int i = 0;
#if defined(__SSE2__)
    if (fitsSixteenBits(amount) && threshold < 32768) {
#if defined(TESSARY_AVX2)
        if (cpu::hasAvx2()) i = reduceNoiseAvx2(s, b, d, bytes, threshold, amount);
#endif
        const __m128i zero = _mm_setzero_si128();
        const __m128i k = _mm_set1_epi16(std::int16_t(amount));
        const __m128i limit = _mm_set1_epi16(std::int16_t(threshold));
        for (; i + 16 <= bytes; i += 16) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            auto half = [&](__m128i s16, __m128i b16) {
                const __m128i diff = _mm_sub_epi16(s16, b16);
                const __m128i sharpened = _mm_add_epi16(s16, roundedScale(diff, k));
                const __m128i magnitude = _mm_max_epi16(diff, _mm_sub_epi16(zero, diff));
                const __m128i noisy = _mm_cmpgt_epi16(magnitude, limit);
                return _mm_or_si128(_mm_and_si128(noisy, sharpened), _mm_andnot_si128(noisy, b16));
            };
            const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(bv, zero));
            const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(bv, zero));
            const __m128i out = _mm_packus_epi16(lo, hi);  // clamps to 0...255
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_min_epu8(out, alphaOfEachPixel(out)));
        }
    }
#endif
    const int vectorEnd = i;
    for (; i < bytes; ++i) {
        const int sv = s[i], bv = b[i];
        const int diff = sv - bv;
        int sharpened = sv + ((diff * amount + 32768) >> 16);
        sharpened = sharpened < 0 ? 0 : (sharpened > 255 ? 255 : sharpened);
        d[i] = std::uint8_t(diff <= threshold && diff >= -threshold ? bv : sharpened);
    }
    for (i = vectorEnd; i < bytes; i += 4) {
        const std::uint8_t alpha = d[i + 3];
        if (alpha == 255) continue;
        d[i] = std::min(d[i], alpha);
        d[i + 1] = std::min(d[i + 1], alpha);
        d[i + 2] = std::min(d[i + 2], alpha);
    }
}

}  // namespace rows

namespace {

using rows::reduceNoiseRow;

// left + 2 × centre + right of every byte of a row, the end pixels repeated past the edges.
void horizontalSums(const std::uint8_t* s, std::uint16_t* h, int bytes) {
    if (bytes <= 4) {
        for (int i = 0; i < bytes; ++i) h[i] = std::uint16_t(4 * s[i]);
        return;
    }
    for (int i = 0; i < 4; ++i) h[i] = std::uint16_t(3 * s[i] + s[i + 4]);
    for (int i = 4; i < bytes - 4; ++i) h[i] = std::uint16_t(s[i - 4] + 2 * s[i] + s[i + 4]);
    for (int i = bytes - 4; i < bytes; ++i) h[i] = std::uint16_t(s[i - 4] + 3 * s[i]);
}

}  // namespace

void reduceNoise(const Frame& src, const Frame& blurred, const Frame& dst, double level, double sharpness) {
    if (src.isNull() || blurred.isNull() || dst.isNull()) return;
    const int threshold = int(std::lround(std::max(0.0, level) * 255));
    const int amount = int(std::lround(sharpness * 65536));
    for (int y = 0; y < src.height(); ++y)
        reduceNoiseRow(src.row(y), blurred.row(y), dst.row(y), src.width() * 4, threshold, amount);
}

void reduceNoise3x3(const Frame& src, const Frame& dst, double level, double sharpness) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const int threshold = int(std::lround(std::max(0.0, level) * 255));
    const int amount = int(std::lround(sharpness * 65536));
    const int bytes = src.width() * 4, h = src.height();
    // Horizontal sums of three source rows (a ring) and the blurred row; grow-only.
    thread_local std::vector<std::uint16_t> sums;
    thread_local std::vector<std::uint8_t> blurredRow;
    if (sums.size() < std::size_t(bytes) * 3) sums.resize(std::size_t(bytes) * 3);
    if (blurredRow.size() < std::size_t(bytes)) blurredRow.resize(std::size_t(bytes));
    auto ring = [&](int row) { return sums.data() + std::size_t(row % 3) * std::size_t(bytes); };
    // Row y's sums are made before row y − 1 is written, so src may be dst.
    horizontalSums(src.row(0), ring(0), bytes);
    if (h > 1) horizontalSums(src.row(1), ring(1), bytes);
    std::uint8_t* b = blurredRow.data();
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* above = ring(std::max(0, y - 1));
        const std::uint16_t* centre = ring(y);
        const std::uint16_t* below = ring(std::min(h - 1, y + 1));
        for (int i = 0; i < bytes; ++i) b[i] = std::uint8_t((above[i] + 2 * centre[i] + below[i] + 8) >> 4);
        // The ring slot of row y − 1 is free now: row y + 2's sums go there, before row y is
        // overwritten (which row y + 1 still needs only through its sums).
        if (y + 2 < h) horizontalSums(src.row(y + 2), ring(y + 2), bytes);
        reduceNoiseRow(src.row(y), b, dst.row(y), bytes, threshold, amount);
    }
}

namespace {

// Half-size scratch of blur(), per thread.
struct HalfScratch {
    Frame small, smallBlurred;
    void prepare(int w, int h) {
        if (small.width() == w && small.height() == h) return;
        small = Frame::allocate(w, h);
        smallBlurred = Frame::allocate(w, h);
    }
};

}  // namespace

void binomial3x3(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const int bytes = src.width() * 4, h = src.height();
    thread_local std::vector<std::uint16_t> sums;
    if (sums.size() < std::size_t(bytes) * 3) sums.resize(std::size_t(bytes) * 3);
    auto ring = [&](int row) { return sums.data() + std::size_t(row % 3) * std::size_t(bytes); };
    // Row y's sums are made before row y − 1 is written, so src may be dst.
    horizontalSums(src.row(0), ring(0), bytes);
    if (h > 1) horizontalSums(src.row(1), ring(1), bytes);
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* above = ring(std::max(0, y - 1));
        const std::uint16_t* centre = ring(y);
        const std::uint16_t* below = ring(std::min(h - 1, y + 1));
        // Row y + 2's sums then go into row y − 1's slot, which nothing needs any more; writing
        // row y of dst (maybe src's memory) leaves row y + 2 of src as it was.
        std::uint8_t* d = dst.row(y);
        for (int i = 0; i < bytes; ++i) d[i] = std::uint8_t((above[i] + 2 * centre[i] + below[i] + 8) >> 4);
        if (y + 2 < h) horizontalSums(src.row(y + 2), ring(y + 2), bytes);
    }
}

void blur(const Frame& src, const Frame& dst, double sigma) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    if (!(sigma > 0) || !std::isfinite(sigma)) {
        if (src.data() != dst.data()) frameMat(src).copyTo(frameMat(dst));
        return;
    }
    // Built from steps that allocate nothing per frame: each 3 × 3 binomial pass adds a
    // variance of half a pixel of the picture it runs on; halving and scaling back up
    // bilinearly add one full-size pixel.
    if (sigma < 1 || src.width() < 4 || src.height() < 4) {
        if (src.data() != dst.data()) frameMat(src).copyTo(frameMat(dst));
        for (int n = std::max(1, int(std::lround(sigma * sigma / 0.5))); n > 0; --n) binomial3x3(dst, dst);
        return;
    }
    thread_local HalfScratch half;
    half.prepare((src.width() + 1) / 2, (src.height() + 1) / 2);
    rows::halve(src, half.small);
    // The rest of the variance at half size: (sigma² − 1) / 4 of its pixels, half a pixel a pass.
    const int passes = int(std::lround(std::max(0.0, (sigma * sigma - 1) / 4) / 0.5));
    for (int n = 0; n < passes; ++n) binomial3x3(half.small, half.small);
    thread_local std::vector<std::uint16_t> mixed;
    if (mixed.size() < std::size_t(half.small.width()) * 4) mixed.resize(std::size_t(half.small.width()) * 4);
    for (int y = 0; y < dst.height(); ++y) rows::doubledRow(half.small, y, mixed.data(), dst.row(y), dst.width());
}

namespace {

// The straight-colour steps of one row, in place on d (already dissolved). The step choices are
// template arguments so that the common cases run without per-pixel branches on them.
template <bool curves, bool colourMix>
void colorStepsRow(std::uint8_t* d, int width, const ColorSteps& steps) {
    const float monoSat = float(steps.monoSaturation), vib = float(steps.vibranceAmount);
    const float gr = float(steps.gains[0]), gg = float(steps.gains[1]), gb = float(steps.gains[2]);
    const auto& tr = steps.table[0];
    const auto& tg = steps.table[1];
    const auto& tb = steps.table[2];
    for (int x = 0; x < width; ++x, d += 4) {
        if constexpr (curves && !colourMix) {
            // An opaque pixel as one word: three table reads and one store.
            std::uint32_t p;
            std::memcpy(&p, d, 4);
            if (p >= 0xff000000u) {
                p = std::uint32_t(tb[p & 255]) | std::uint32_t(tg[(p >> 8) & 255]) << 8 |
                    std::uint32_t(tr[(p >> 16) & 255]) << 16 | 0xff000000u;
                std::memcpy(d, &p, 4);
                continue;
            }
        }
        int b = d[0], g = d[1], r = d[2];
        const int a = d[3];
        if (a == 0) {
            d[0] = d[1] = d[2] = 0;
            continue;
        }
        const bool opaque = a == 255;
        if (!opaque) {
            b = std::min(255, (b * 255 + a / 2) / a);
            g = std::min(255, (g * 255 + a / 2) / a);
            r = std::min(255, (r * 255 + a / 2) / a);
        }
        if constexpr (curves) {
            r = tr[r];
            g = tg[g];
            b = tb[b];
        }
        if constexpr (colourMix) {
            const float fr = float(r), fg = float(g), fb = float(b);
            const float l = kLumaR * fr + kLumaG * fg + kLumaB * fb;
            float f = monoSat;
            float mr = 1, mg = 1, mb = 1;
            if (steps.vibrance) {
                const float sat = (std::max({fr, fg, fb}) - std::min({fr, fg, fb})) / 255.0f;
                f = std::max(0.0f, 1 + vib * (1 - sat));
                mr = gr;
                mg = gg;
                mb = gb;
            }
            r = clampByte((l + (fr - l) * f) * mr, 255);
            g = clampByte((l + (fg - l) * f) * mg, 255);
            b = clampByte((l + (fb - l) * f) * mb, 255);
        }
        if (!opaque) {
            b = (b * a + 127) / 255;
            g = (g * a + 127) / 255;
            r = (r * a + 127) / 255;
        }
        d[0] = std::uint8_t(b);
        d[1] = std::uint8_t(g);
        d[2] = std::uint8_t(r);
    }
}

#if defined(TESSARY_AVX2)
// The curves alone, eight pixels a step with a gather per component while all eight are
// opaque (camera pictures are); a group with any other pixel goes through colorStepsRow.
TESSARY_AVX2 void curvesRowAvx2(std::uint8_t* d, int width, const ColorSteps& steps) {
    const int* tr = reinterpret_cast<const int*>(steps.table[0].data());
    const int* tg = reinterpret_cast<const int*>(steps.table[1].data());
    const int* tb = reinterpret_cast<const int*>(steps.table[2].data());
    const __m256i low = _mm256_set1_epi32(255), alpha = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        std::uint8_t* at = d + 4 * x;
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(p, alpha), alpha)) != -1) {
            colorStepsRow<true, false>(at, 8, steps);
            continue;
        }
        const __m256i b = _mm256_i32gather_epi32(tb, _mm256_and_si256(p, low), 4);
        const __m256i g = _mm256_i32gather_epi32(tg, _mm256_and_si256(_mm256_srli_epi32(p, 8), low), 4);
        const __m256i r = _mm256_i32gather_epi32(tr, _mm256_and_si256(_mm256_srli_epi32(p, 16), low), 4);
        const __m256i out = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                                            _mm256_or_si256(_mm256_slli_epi32(r, 16), alpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
    }
    colorStepsRow<true, false>(d + 4 * x, width - x, steps);
}
#endif

#if defined(TESSARY_AVX512VBMI)
// The curves alone, sixteen pixels a step with a byte-table lookup per component while all
// sixteen are opaque; a group with any other pixel goes through colorStepsRow.
TESSARY_AVX512VBMI void curvesRowVbmi(std::uint8_t* d, int width, const ColorSteps& steps) {
    const image::ByteTableVbmi red = image::byteTableVbmi(steps.table[0]);
    const image::ByteTableVbmi green = image::byteTableVbmi(steps.table[1]);
    const image::ByteTableVbmi blue = image::byteTableVbmi(steps.table[2]);
    const __m512i alpha = _mm512_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        std::uint8_t* at = d + 4 * x;
        const __m512i p = _mm512_loadu_si512(at);
        if (_mm512_cmpneq_epi32_mask(_mm512_and_si512(p, alpha), alpha) != 0) {
            colorStepsRow<true, false>(at, 16, steps);
            continue;
        }
        __m512i out = _mm512_mask_mov_epi8(p, image::kBlueBytes, image::lookUpBytes(blue, p));
        out = _mm512_mask_mov_epi8(out, image::kGreenBytes, image::lookUpBytes(green, p));
        out = _mm512_mask_mov_epi8(out, image::kRedBytes, image::lookUpBytes(red, p));
        _mm512_storeu_si512(at, out);
    }
    colorStepsRow<true, false>(d + 4 * x, width - x, steps);
}
#endif

}  // namespace

namespace rows {

ColorStepsRow colorStepsRowFor(const ColorSteps& steps) {
    const bool colourMix = steps.mono || steps.vibrance;
#if defined(TESSARY_AVX512VBMI)
    if (cpu::hasAvx512Vbmi() && steps.curves && !colourMix) return &curvesRowVbmi;
#endif
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2() && steps.curves && !colourMix) return &curvesRowAvx2;
#endif
    return steps.curves ? (colourMix ? &colorStepsRow<true, true> : &colorStepsRow<true, false>)
                        : (colourMix ? &colorStepsRow<false, true> : &colorStepsRow<false, false>);
}

void dissolveRow(const std::uint8_t* s, const std::uint8_t* m, std::uint8_t* d, int bytes, int t16) {
    // All four channels alike as a flat run (d may be s: every byte is read before it is written).
    int i = 0;
#if defined(__SSE2__)
    if (fitsSixteenBits(t16)) {
#if defined(TESSARY_AVX2)
        if (cpu::hasAvx2()) i = dissolveAvx2(s, m, d, bytes, t16);
#endif
        const __m128i zero = _mm_setzero_si128();
        const __m128i k = _mm_set1_epi16(std::int16_t(t16));
        for (; i + 16 <= bytes; i += 16) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
            auto half = [&](__m128i s16, __m128i m16) { return _mm_add_epi16(s16, roundedScale(_mm_sub_epi16(m16, s16), k)); };
            const __m128i lo = half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(mv, zero));
            const __m128i hi = half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(mv, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    for (; i < bytes; ++i) {
        const int v = s[i];
        d[i] = std::uint8_t(v + ((((int(m[i]) - v) * t16) + 32768) >> 16));
    }
}

int dissolveFixed(double amount) { return int(std::lround(std::clamp(amount, 0.0, 1.0) * 65536)); }

}  // namespace rows

void applyColorSteps(const Frame& src, const Frame& dst, const ColorSteps& steps, const ComponentTable* before) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const Frame* target = steps.dissolveTarget;
    if (target && (target->width() != src.width() || target->height() != src.height())) target = nullptr;
    const int t16 = rows::dissolveFixed(steps.dissolveAmount);
    const rows::ColorStepsRow stepsRow = rows::colorStepsRowFor(steps);
    const int width = src.width();
    const int bytes = width * 4;
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        // The adjustment and the dissolve first, then the straight-colour steps on the row while
        // it is at hand.
        if (before) {
            before->applyRow(s, d, width);
            s = d;
        }
        if (target) rows::dissolveRow(s, target->row(y), d, bytes, t16);
        else if (s != d) std::memcpy(d, s, std::size_t(bytes));
        stepsRow(d, width, steps);
    }
}

void sharpenLuminance(const Frame& src, const Frame& blurred, const Frame& dst, double amount) {
    if (src.isNull() || blurred.isNull() || dst.isNull()) return;
    // Luma weights in 1/1024 steps (B, G, R order), and the amount in 1/65536 steps.
    constexpr int wb = 74, wg = 733, wr = 217;
    const int k = int(std::lround(amount * 65536));
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* b = blurred.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, b += 4, d += 4) {
            const int alpha = s[3];
            const int lumaDiff = wb * (int(s[0]) - int(b[0])) + wg * (int(s[1]) - int(b[1])) + wr * (int(s[2]) - int(b[2]));
            // lumaDiff is in 1/1024 steps; delta = k × lumaDiff / 1024 / 65536, rounded.
            const int delta = int((std::int64_t(lumaDiff) * k + (std::int64_t(1) << 25)) >> 26);
            d[0] = std::uint8_t(std::clamp(int(s[0]) + delta, 0, alpha));
            d[1] = std::uint8_t(std::clamp(int(s[1]) + delta, 0, alpha));
            d[2] = std::uint8_t(std::clamp(int(s[2]) + delta, 0, alpha));
            d[3] = std::uint8_t(alpha);
        }
    }
}

namespace {

// sRGB colour of a black body at `kelvin` (0...1 per channel), by the usual fitted curves.
std::array<double, 3> blackBody(double kelvin) {
    const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100;
    double r, g, b;
    if (t <= 66) {
        r = 255;
        g = 99.4708025861 * std::log(t) - 161.1195681661;
    } else {
        r = 329.698727446 * std::pow(t - 60, -0.1332047592);
        g = 288.1221695283 * std::pow(t - 60, -0.0755148492);
    }
    if (t >= 66) b = 255;
    else if (t <= 19) b = 0;
    else b = 138.5177312231 * std::log(t - 10) - 305.0447927307;
    return {std::clamp(r, 1.0, 255.0) / 255, std::clamp(g, 1.0, 255.0) / 255, std::clamp(b, 1.0, 255.0) / 255};
}

}  // namespace

std::array<double, 3> temperatureGains(double neutralKelvin, double targetKelvin) {
    const auto from = blackBody(neutralKelvin), to = blackBody(targetKelvin);
    std::array<double, 3> gains{to[0] / from[0], to[1] / from[1], to[2] / from[2]};
    const double luma = double(kLumaR) * gains[0] + double(kLumaG) * gains[1] + double(kLumaB) * gains[2];
    for (double& g : gains) g /= luma;
    return gains;
}

void vignetteMask(const Frame& mask, Point center, double radius, double intensity, double falloff) {
    if (mask.isNull()) return;
    const double outer = std::max(radius, 1e-6);
    const double inner = outer * std::clamp(1 - falloff, 0.0, 1.0);
    for (int y = 0; y < mask.height(); ++y) {
        std::uint8_t* m = mask.row(y);
        const double dy = y + 0.5 - center.y;
        for (int x = 0; x < mask.width(); ++x, m += 4) {
            const double dx = x + 0.5 - center.x;
            const double d = std::sqrt(dx * dx + dy * dy);
            double t = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
            t = t * t * (3 - 2 * t);  // smoothstep
            const auto f = static_cast<std::uint8_t>(std::lround(std::clamp(1 - intensity * t, 0.0, 1.0) * 255));
            m[0] = m[1] = m[2] = f;
            m[3] = 255;
        }
    }
}

void multiplyByMask(const Frame& src, const Frame& mask, const Frame& dst) {
    if (src.isNull() || mask.isNull() || dst.isNull()) return;
    cv::Mat d = frameMat(dst);
    cv::multiply(frameMat(src), frameMat(mask), d, 1.0 / 255);
}

}  // namespace tessary::lookfilters
