#include "layout/LookFilterRows.h"
#include "layout/LookFilters.h"
#include "platform/core/CpuFeatures.h"
#include "platform/image/ComponentTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

// The skin smoothing of the camera look and the half-size steps it is made of. The light blur
// that the noise reduction compares against and the smoothing's own blur both come from one
// half-size copy of the picture, scaled back up row by row while the full-size row is worked
// on: a quarter of the pixels are blurred, and the full-size picture is read once and written
// once for smoothing and colour together.

namespace tessary::lookfilters {

namespace rows {

void halveRow(const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* d, int width) {
    const int halfWidth = (width + 1) / 2;
    int x = 0;
#if defined(__SSE2__)
    // Four source pixels of each row give two half-size pixels.
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (; 2 * x + 4 <= width; x += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 8 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 8 * x));
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        const __m128i first = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
        const __m128i second = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
        const __m128i sums = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(first, second), two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4 * x), _mm_packus_epi16(sums, sums));
    }
#endif
    for (; x < halfWidth; ++x) {
        const int a = 8 * x, b = 4 * std::min(2 * x + 1, width - 1);
        for (int c = 0; c < 4; ++c) d[4 * x + c] = std::uint8_t((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) >> 2);
    }
}

#if defined(TESSARY_AVX2)
// doubledRow's two steps, 32 bytes at a time: the rows mixed, 3 : 1 (returns the bytes done).
TESSARY_AVX2 int mixedRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t* mixed, int bytes) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    for (; i + 32 <= bytes; i += 32) {
        // Unpacking works within 128-bit lanes: the halves go back in order as they are stored.
        const __m256i av = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i alo = _mm256_unpacklo_epi8(av, zero), ahi = _mm256_unpackhi_epi8(av, zero);
        const __m256i lo = _mm256_add_epi16(_mm256_add_epi16(alo, _mm256_add_epi16(alo, alo)), _mm256_unpacklo_epi8(bv, zero));
        const __m256i hi = _mm256_add_epi16(_mm256_add_epi16(ahi, _mm256_add_epi16(ahi, ahi)), _mm256_unpackhi_epi8(bv, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + i + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return i;
}

// ...and four small columns (eight full-size pixels) at a time from small column j, away from
// both edges (returns the next column to do).
TESSARY_AVX2 int columnPairsAvx2(const std::uint16_t* mixed, std::uint8_t* d, int j, int sw, int width) {
    const __m256i eight = _mm256_set1_epi16(8);
    for (; j + 5 <= sw && 2 * j + 8 <= width; j += 4) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + 4 * j));
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + 4 * (j - 1)));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + 4 * (j + 1)));
        const __m256i m3 = _mm256_add_epi16(m, _mm256_add_epi16(m, m));
        const __m256i even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(m3, left), eight), 4);
        const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(m3, right), eight), 4);
        // Per lane: even j, odd j, even j + 1, odd j + 1 (lane 1: j + 2, j + 3), in order.
        const __m256i first = _mm256_unpacklo_epi64(even, odd), second = _mm256_unpackhi_epi64(even, odd);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8 * j), _mm256_packus_epi16(first, second));
    }
    return j;
}
#endif

void doubledRow(const Frame& small, int y, std::uint16_t* mixed, std::uint8_t* d, int width) {
    const int sw = small.width(), sh = small.height();
    // Full-size row y has its centre at y / 2 − 1/4 in small rows: between rows y / 2 and the
    // one above for an even y, below for an odd one.
    const int near = std::min(y >> 1, sh - 1);
    const int far = std::clamp((y & 1) ? near + 1 : near - 1, 0, sh - 1);
    const std::uint8_t* a = small.row(near);
    const std::uint8_t* b = small.row(far);
    const int bytes = sw * 4;
    int i = 0;
#if defined(TESSARY_AVX2)
    const bool avx2 = cpu::hasAvx2();
    if (avx2) i = mixedRowsAvx2(a, b, mixed, bytes);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
        const __m128i av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        auto mix = [](__m128i a16, __m128i b16) { return _mm_add_epi16(_mm_add_epi16(a16, _mm_add_epi16(a16, a16)), b16); };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + i), mix(_mm_unpacklo_epi8(av, zero), _mm_unpacklo_epi8(bv, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + i + 8),
                         mix(_mm_unpackhi_epi8(av, zero), _mm_unpackhi_epi8(bv, zero)));
    }
#endif
    for (; i < bytes; ++i) mixed[i] = std::uint16_t(3 * a[i] + b[i]);

    // Columns alike: full-size pixels 2j and 2j + 1 both lean on small column j, the even one
    // with the column to its left, the odd one with the column to its right; 3 × 3 : 1 × 3 :
    // 3 × 1 : 1 × 1 out of 16 in all.
    auto pixelPair = [&](int j) {
        const std::uint16_t* m = mixed + 4 * j;
        const std::uint16_t* left = mixed + 4 * std::max(j - 1, 0);
        const std::uint16_t* right = mixed + 4 * std::min(j + 1, sw - 1);
        for (int c = 0; c < 4; ++c) {
            if (2 * j < width) d[8 * j + c] = std::uint8_t((3 * m[c] + left[c] + 8) >> 4);
            if (2 * j + 1 < width) d[8 * j + 4 + c] = std::uint8_t((3 * m[c] + right[c] + 8) >> 4);
        }
    };
    int j = 0;
    if (sw > 0) pixelPair(j++);
#if defined(TESSARY_AVX2)
    if (avx2) j = columnPairsAvx2(mixed, d, j, sw, width);
#endif
#if defined(__SSE2__)
    // Two small columns (four full-size pixels) at a time, away from both edges.
    const __m128i eight = _mm_set1_epi16(8);
    for (; j + 3 <= sw && 2 * j + 4 <= width; j += 2) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * j));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * (j - 1)));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * (j + 1)));
        const __m128i m3 = _mm_add_epi16(m, _mm_add_epi16(m, m));
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3, left), eight), 4);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(m3, right), eight), 4);
        // even j, odd j, even j + 1, odd j + 1
        const __m128i first = _mm_unpacklo_epi64(even, odd), second = _mm_unpackhi_epi64(even, odd);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8 * j), _mm_packus_epi16(first, second));
    }
#endif
    for (; j < sw; ++j) pixelPair(j);
}

}  // namespace rows

namespace {

// Half-size copies of the smoothing, per thread: the picture and its further blurred copy.
struct SmoothingScratch {
    Frame small, smallBlurred;
    std::vector<std::uint16_t> mixed;
    std::vector<std::uint8_t> light, blurred;
    void prepare(int w, int h) {
        const int sw = (w + 1) / 2, sh = (h + 1) / 2;
        if (small.width() != sw || small.height() != sh) {
            small = Frame::allocate(sw, sh);
            smallBlurred = Frame::allocate(sw, sh);
        }
        if (mixed.size() < std::size_t(sw) * 4) mixed.resize(std::size_t(sw) * 4);
        if (light.size() < std::size_t(w) * 4) {
            light.resize(std::size_t(w) * 4);
            blurred.resize(std::size_t(w) * 4);
        }
    }
};

}  // namespace

void rows::halve(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull()) return;
    const int h = src.height();
    const int rows = std::min(dst.height(), (h + 1) / 2);
    for (int y = 0; y < rows; ++y)
        rows::halveRow(src.row(std::min(2 * y, h - 1)), src.row(std::min(2 * y + 1, h - 1)), dst.row(y), src.width());
}

void smoothSkin(const Frame& src, const Frame& dst, const Smoothing& smoothing, const ColorSteps& steps,
                const ComponentTable* before) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const int w = src.width(), h = src.height();
    thread_local SmoothingScratch scratch;
    scratch.prepare(w, h);
    // The picture the smoothing works on: src, or src adjusted into dst as it is halved.
    const Frame& picture = before ? dst : src;
    if (before) {
        for (int y = 0; y < scratch.small.height(); ++y) {
            // A last odd row is averaged with itself, and adjusted once (dst may be src).
            const int r0 = std::min(2 * y, h - 1), r1 = std::min(2 * y + 1, h - 1);
            before->applyRow(src.row(r0), dst.row(r0), w);
            if (r1 != r0) before->applyRow(src.row(r1), dst.row(r1), w);
            rows::halveRow(dst.row(r0), dst.row(r1), scratch.small.row(y), w);
        }
    } else {
        rows::halve(src, scratch.small);
    }
    // The halving and the scaling back up blur by about a full-size pixel; the rest of the
    // smoothing's variance is added at half size, half a small pixel a binomial pass.
    const int passes = int(std::lround(std::max(0.0, (smoothing.sigma * smoothing.sigma - 1) / 4) / 0.5));
    const Frame* blurredSmall = &scratch.small;
    if (passes > 0) {
        binomial3x3(scratch.small, scratch.smallBlurred);
        for (int n = 1; n < passes; ++n) binomial3x3(scratch.smallBlurred, scratch.smallBlurred);
        blurredSmall = &scratch.smallBlurred;
    }

    const int threshold = int(std::lround(std::max(0.0, smoothing.level) * 255));
    const int amount = int(std::lround(smoothing.sharpness * 65536));
    const int t16 = rows::dissolveFixed(smoothing.amount);
    const rows::ColorStepsRow stepsRow = rows::colorStepsRowFor(steps);
    const bool colourSteps = steps.curves || steps.mono || steps.vibrance;
    const int bytes = w * 4;
    std::uint8_t* light = scratch.light.data();
    for (int y = 0; y < h; ++y) {
        rows::doubledRow(scratch.small, y, scratch.mixed.data(), light, w);
        const std::uint8_t* blurred = light;
        if (blurredSmall != &scratch.small) {
            rows::doubledRow(*blurredSmall, y, scratch.mixed.data(), scratch.blurred.data(), w);
            blurred = scratch.blurred.data();
        }
        std::uint8_t* d = dst.row(y);
        rows::reduceNoiseRow(picture.row(y), light, d, bytes, threshold, amount);
        if (t16 > 0) rows::dissolveRow(d, blurred, d, bytes, t16);
        if (colourSteps) stepsRow(d, w, steps);
    }
}

}  // namespace tessary::lookfilters
