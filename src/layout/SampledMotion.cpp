#include "layout/SampledMotion.h"

#include "layout/PackedPixel.h"
#include "platform/core/CpuFeatures.h"
#include "platform/image/ImageOps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary {

// A frame-to-source map as nine numbers; affine when the last row is (0, 0, 1).
struct SampledMotion::SourceMap {
    double a, b, c, d, e, f, g, h, i;
    bool perspective;
    bool tiled;
    bool clamped;  // outside the picture its nearest edge pixel (when not tiled)
};

namespace {

using SourceMap = SampledMotion::SourceMap;

constexpr int maxMotions = 32;
constexpr double singleSampleTravel = 0.5;  // frame pixels of travel drawn as one sample
constexpr double sampleSpacing = 1.5;       // working pixels between neighbouring samples
constexpr double sourceSpacing = 0.5;       // source pixels between neighbouring samples of a span
constexpr double halfSizeTravel = 24;       // frame pixels of travel above which half size is used
constexpr double sharpTravel = 48;          // frame pixels of travel under which a shrunken
                                            // picture is averaged at full size all the same
constexpr double halfSizeShrink = 1.25;     // source pixels per frame pixel beyond which the
                                            // samples read a source averaged down to half size
constexpr double farAway = 1e8;             // source coordinates are clamped to this

using packed::loadPixel;
using packed::mixPixels;

int floorToInt(double v) {
    const int i = int(v);
    return v < i ? i - 1 : i;
}

int wrappedIndex(int v, int size) {
    v %= size;
    return v < 0 ? v + size : v;
}

// The bilinear sample of src at (x, y), pixel centres at integers; outside the picture it
// repeats (tiled), continues its edge (clamped) or is transparent.
std::uint32_t bilinear(const std::uint8_t* src, std::ptrdiff_t stride, int width, int height, double x, double y, bool tiled,
                       bool clamped) {
    x = std::clamp(x, -farAway, farAway);
    y = std::clamp(y, -farAway, farAway);
    const int ix = floorToInt(x), iy = floorToInt(y);
    const std::uint32_t fx = std::uint32_t((x - ix) * 256 + 0.5), fy = std::uint32_t((y - iy) * 256 + 0.5);
    std::uint32_t p00, p01, p10, p11;
    if (ix >= 0 && iy >= 0 && ix < width - 1 && iy < height - 1) {
        const std::uint8_t* p = src + iy * stride + 4 * std::ptrdiff_t(ix);
        p00 = loadPixel(p), p01 = loadPixel(p + 4), p10 = loadPixel(p + stride), p11 = loadPixel(p + stride + 4);
    } else {
        auto tap = [&](int tx, int ty) -> std::uint32_t {
            if (tiled) {
                tx = wrappedIndex(tx, width);
                ty = wrappedIndex(ty, height);
            } else if (clamped) {
                tx = std::clamp(tx, 0, width - 1);
                ty = std::clamp(ty, 0, height - 1);
            } else if (tx < 0 || ty < 0 || tx >= width || ty >= height) {
                return 0;
            }
            return loadPixel(src + ty * stride + 4 * std::ptrdiff_t(tx));
        };
        p00 = tap(ix, iy), p01 = tap(ix + 1, iy), p10 = tap(ix, iy + 1), p11 = tap(ix + 1, iy + 1);
    }
    return mixPixels(mixPixels(p00, p01, fx), mixPixels(p10, p11, fx), fy);
}

// Adds one pixel's four bytes to its sums, which count quarter levels (32 samples of 255 still
// fit 16 bits, and the vector path adds its samples unrounded to a quarter).
[[gnu::always_inline]] inline void addPixel(std::uint16_t* sum, std::uint32_t p) {
    sum[0] = std::uint16_t(sum[0] + 4 * (p & 0xff));
    sum[1] = std::uint16_t(sum[1] + 4 * ((p >> 8) & 0xff));
    sum[2] = std::uint16_t(sum[2] + 4 * ((p >> 16) & 0xff));
    sum[3] = std::uint16_t(sum[3] + 4 * (p >> 24));
}

constexpr int fixedShift = 16;  // source coordinates in 1/65536 pixels
constexpr std::int64_t fixedOne = std::int64_t(1) << fixedShift;
constexpr int perspectiveSpan = 16;  // pixels between exact perspective divisions
static_assert(std::has_single_bit(unsigned(perspectiveSpan)), "a span's step is divided exactly");

std::int64_t toFixed(double v) {
    const double t = std::clamp(v, -farAway, farAway) * double(fixedOne);
    return std::int64_t(t + (t < 0 ? -0.5 : 0.5));
}

// Narrows [first, last) to the steps i at which lo <= v + i × d < hi could hold, give or take
// one step (the taps decide those).
void clipSteps(std::int64_t v, std::int64_t d, std::int64_t lo, std::int64_t hi, int& first, int& last) {
    if (d == 0) {
        if (v < lo || v >= hi) last = first;
        return;
    }
    double t0 = double(lo - v) / double(d), t1 = double(hi - v) / double(d);
    if (d < 0) std::swap(t0, t1);
    first = int(std::max(double(first), std::floor(t0) - 1));
    last = int(std::min(double(last), std::ceil(t1) + 1));
}

// Narrows [first, last) to the steps i at which the point (x + i dx, y + i dy) / (z + i dz)
// could have a tap on a width × height picture and lie in front of the eye, give or take one
// step: with z + i dz > 0 every bound is a linear condition on i.
void perspectiveSteps(double x, double y, double z, double dx, double dy, double dz, int width, int height, int& first,
                      int& last) {
    // a + b i > 0
    auto keep = [&](double a, double b) {
        if (b == 0) {
            if (!(a > 0)) last = first;
            return;
        }
        const double t = -a / b;
        if (!std::isfinite(t)) return;
        if (b > 0) first = int(std::max(double(first), std::min(std::floor(t) - 1, double(last))));
        else last = int(std::min(double(last), std::max(std::ceil(t) + 1, double(first))));
    };
    keep(z - 1e-9, dz);
    keep(x + z, dx + dz);                  // x / z > -1
    keep(width * z - x, width * dz - dx);  // x / z < width
    keep(y + z, dy + dz);
    keep(height * z - y, height * dz - dy);
}

// The bilinear sample at fixed-point (x, y) with the taps and weights of bilinear(); a tiled
// picture's coordinates are already wrapped into it.
[[gnu::always_inline]] inline std::uint32_t sampleFixed(const std::uint8_t* src, std::ptrdiff_t stride, int width, int height,
                                                        bool tiled, bool clamped, std::int64_t x, std::int64_t y) {
    const int ix = int(x >> fixedShift), iy = int(y >> fixedShift);
    const std::uint32_t fx = std::uint32_t(((x & (fixedOne - 1)) + 128) >> 8);
    const std::uint32_t fy = std::uint32_t(((y & (fixedOne - 1)) + 128) >> 8);
    if (unsigned(ix) < unsigned(width - 1) && unsigned(iy) < unsigned(height - 1)) {
        const std::uint8_t* q = src + iy * stride + 4 * std::ptrdiff_t(ix);
        return mixPixels(mixPixels(loadPixel(q), loadPixel(q + 4), fx),
                         mixPixels(loadPixel(q + stride), loadPixel(q + stride + 4), fx), fy);
    }
    if (!tiled && !clamped && (ix < -1 || iy < -1 || ix >= width || iy >= height)) return 0;
    auto tap = [&](int tx, int ty) -> std::uint32_t {
        if (tiled) {
            tx = tx >= width ? tx - width : tx;
            ty = ty >= height ? ty - height : ty;
        } else if (clamped) {
            tx = std::clamp(tx, 0, width - 1);
            ty = std::clamp(ty, 0, height - 1);
        } else if (tx < 0 || ty < 0 || tx >= width || ty >= height) {
            return 0;
        }
        return loadPixel(src + ty * stride + 4 * std::ptrdiff_t(tx));
    };
    return mixPixels(mixPixels(tap(ix, iy), tap(ix + 1, iy), fx), mixPixels(tap(ix, iy + 1), tap(ix + 1, iy + 1), fx), fy);
}

// One step along a line; a tiled picture's coordinates stay wrapped (a step is under a picture).
[[gnu::always_inline]] inline void stepFixed(std::int64_t& x, std::int64_t& y, std::int64_t dx, std::int64_t dy,
                                             std::int64_t wf, std::int64_t hf, bool tiled) {
    x += dx;
    y += dy;
    if (tiled) {
        x = x >= wf ? x - wf : x < 0 ? x + wf : x;
        y = y >= hf ? y - hf : y < 0 ? y + hf : y;
    }
}

#if defined(TESSARY_AVX2)
inline long long loadPair(const std::uint8_t* p) {
    long long v;
    std::memcpy(&v, p, 8);
    return v;
}

// Samples of a line four pixels at a time while each group of four lies wholly inside the
// picture (short of its last row and column, so all four taps are real): the taps of each pixel
// gathered as two 8-byte pairs, blended vertically in 1/64 and horizontally in 1/256 of a pixel,
// and added to the sums unrounded to a quarter level. Returns the pixels done, a multiple of
// four; (x, y) then is the next pixel's position.
TESSARY_AVX2 int addInsideRunAvx2(const std::uint8_t* src, std::ptrdiff_t stride, int width, int height, bool tiled,
                                  std::int64_t& x, std::int64_t& y, std::int64_t dx, std::int64_t dy, std::int64_t wf,
                                  std::int64_t hf, int count, std::uint16_t* sum) {
    const std::int64_t endX = std::int64_t(width - 1) << fixedShift, endY = std::int64_t(height - 1) << fixedShift;
    // Positions inside the picture and three steps fit 32 bits only for steps below 2^28.
    constexpr std::int64_t maxStep = std::int64_t(1) << 28;
    if (count < 4 || dx <= -maxStep || dx >= maxStep || dy <= -maxStep || dy >= maxStep || endX >= maxStep * 4 ||
        endY >= maxStep * 4 || stride * height >= (std::int64_t(1) << 31))
        return 0;
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i stepX = _mm_mullo_epi32(lanes, _mm_set1_epi32(int(dx)));
    const __m128i stepY = _mm_mullo_epi32(lanes, _mm_set1_epi32(int(dy)));
    const __m128i stride32 = _mm_set1_epi32(int(stride));
    const __m128i fraction = _mm_set1_epi32(0xffff);
    const __m128i roundX = _mm_set1_epi32(128), roundY = _mm_set1_epi32(512);
    const __m128i fullX = _mm_set1_epi32(256), fullY = _mm_set1_epi32(64);
    const __m256i evenPixels = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2),
                  oddPixels = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i leftRightPairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                                    10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i roundQuarter = _mm256_set1_epi32(1 << 11);
    // With the first and the last pixel of the groups inside, every one between is (the line
    // is straight; a tiled picture's wraps are not).
    const std::int64_t xl = x + (count / 4 * 4 - 1) * dx, yl = y + (count / 4 * 4 - 1) * dy;
    const bool allInside = !tiled && x >= 0 && x < endX && xl >= 0 && xl < endX && y >= 0 && y < endY && yl >= 0 && yl < endY;
    int done = 0;
    while (count - done >= 4) {
        const std::int64_t x3 = x + 3 * dx, y3 = y + 3 * dy;
        if (!allInside && !(x >= 0 && x < endX && x3 >= 0 && x3 < endX && y >= 0 && y < endY && y3 >= 0 && y3 < endY)) break;
        const __m128i X = _mm_add_epi32(_mm_set1_epi32(int(x)), stepX);
        const __m128i Y = _mm_add_epi32(_mm_set1_epi32(int(y)), stepY);
        const __m128i fx = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(X, fraction), roundX), 8);   // 0 ... 256
        const __m128i fy = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(Y, fraction), roundY), 10);  // 0 ... 64
        const __m128i offset = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(Y, fixedShift), stride32),
                                             _mm_slli_epi32(_mm_srai_epi32(X, fixedShift), 2));
        // Each pixel's left and right taps: one 8-byte pair from its row and one from the next.
        alignas(16) std::int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), offset);
        const __m256i top = _mm256_setr_epi64x(loadPair(src + at[0]), loadPair(src + at[1]), loadPair(src + at[2]),
                                               loadPair(src + at[3]));
        const __m256i bottom = _mm256_setr_epi64x(loadPair(src + stride + at[0]), loadPair(src + stride + at[1]),
                                                  loadPair(src + stride + at[2]), loadPair(src + stride + at[3]));
        // Byte weights (64 - fy, fy) and word weights (256 - fx, fx), repeated over each pixel's lanes.
        const __m128i wy16 = _mm_or_si128(_mm_slli_epi32(fy, 8), _mm_sub_epi32(fullY, fy));
        const __m256i wy = _mm256_castsi128_si256(_mm_or_si128(wy16, _mm_slli_epi32(wy16, 16)));
        const __m256i wx = _mm256_castsi128_si256(_mm_or_si128(_mm_slli_epi32(fx, 16), _mm_sub_epi32(fullX, fx)));
        // Pixels 0 and 2 sit in the low halves of the lanes, 1 and 3 in the high halves.
        const __m256i even = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(top, bottom),
                                                  _mm256_permutevar8x32_epi32(wy, evenPixels));
        const __m256i odd = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(top, bottom),
                                                 _mm256_permutevar8x32_epi32(wy, oddPixels));
        const __m256i even32 = _mm256_madd_epi16(_mm256_shuffle_epi8(even, leftRightPairs),
                                                 _mm256_permutevar8x32_epi32(wx, evenPixels));
        const __m256i odd32 = _mm256_madd_epi16(_mm256_shuffle_epi8(odd, leftRightPairs),
                                                _mm256_permutevar8x32_epi32(wx, oddPixels));
        // The weights carry 2^14; quarter levels keep 2^12 of it. Packed, the four pixels are in order.
        const __m256i quarters = _mm256_packus_epi32(_mm256_srli_epi32(_mm256_add_epi32(even32, roundQuarter), 12),
                                                     _mm256_srli_epi32(_mm256_add_epi32(odd32, roundQuarter), 12));
        auto* s = reinterpret_cast<__m256i*>(sum + 4 * done);
        _mm256_storeu_si256(s, _mm256_add_epi16(_mm256_loadu_si256(s), quarters));
        done += 4;
        x += 3 * dx;
        y += 3 * dy;
        stepFixed(x, y, dx, dy, wf, hf, tiled);
    }
    return done;
}
#endif

// Adds `count` bilinear samples of src along a straight line, from (x, y) in steps of (dx, dy),
// all in fixed point, to `sum`: the same taps and weights as bilinear(), without a division or
// a floating-point operation per pixel. A tiled picture keeps its coordinates wrapped as they
// go, so nearly every tap reads four neighbours directly, four at a time where the processor
// has AVX2.
void addLine(const std::uint8_t* src, std::ptrdiff_t stride, int width, int height, bool tiled, bool clamped, std::int64_t x,
             std::int64_t y, std::int64_t dx, std::int64_t dy, int count, std::uint16_t* sum) {
    const std::int64_t wf = std::int64_t(width) << fixedShift, hf = std::int64_t(height) << fixedShift;
    if (tiled) {
        x %= wf;
        if (x < 0) x += wf;
        y %= hf;
        if (y < 0) y += hf;
        dx %= wf;
        dy %= hf;
    } else if (!clamped) {
        // Only the pixels whose taps may reach the picture; the rest add nothing. A short run
        // (a perspective's span) is only checked at its ends.
        const std::int64_t xe = x + (count - 1) * dx, ye = y + (count - 1) * dy;
        if ((x < -fixedOne && xe < -fixedOne) || (x >= wf && xe >= wf) || (y < -fixedOne && ye < -fixedOne) ||
            (y >= hf && ye >= hf))
            return;
        if (count > 64) {
            int first = 0, last = count;
            clipSteps(x, dx, -fixedOne, wf, first, last);
            clipSteps(y, dy, -fixedOne, hf, first, last);
            first = std::max(first, 0);
            last = std::min(last, count);
            if (first >= last) return;
            x += first * dx;
            y += first * dy;
            sum += 4 * first;
            count = last - first;
        }
    }
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2()) {
        int i = 0;
        while (i < count) {
            const int done = addInsideRunAvx2(src, stride, width, height, tiled, x, y, dx, dy, wf, hf, count - i, sum);
            i += done;
            sum += 4 * done;
            // Past the picture's edge: a group of four the scalar way, then inside again.
            for (int k = 0; k < 4 && i < count; ++k, ++i, sum += 4) {
                addPixel(sum, sampleFixed(src, stride, width, height, tiled, clamped, x, y));
                stepFixed(x, y, dx, dy, wf, hf, tiled);
            }
        }
        return;
    }
#endif
    for (int i = 0; i < count; ++i, sum += 4) {
        addPixel(sum, sampleFixed(src, stride, width, height, tiled, clamped, x, y));
        stepFixed(x, y, dx, dy, wf, hf, tiled);
    }
}

}  // namespace

// One grid of averages: the source it reads, the maps from grid to source, and where it writes.
struct SampledMotion::Pass {
    const std::uint8_t* src;
    std::ptrdiff_t srcStride;
    int srcWidth, srcHeight;
    const SourceMap* maps;
    int step;        // frame pixels per grid pixel
    int col0, cols;  // the grid's columns worked
    const Frame* out;
    bool blend = false;    // the means are laid over out rather than written
    int* cover = nullptr;  // with it, two per row of out: the columns that may be other than 0
                           // (out keeps them between averages; only what changes is cleared)
};

struct SampledMotion::Job {
    std::array<SourceMap, maxMotions> maps;      // to the source the work pass reads
    std::array<SourceMap, maxMotions> fullMaps;  // to the source itself
    int samples;
    int step;
    int width, height;          // the frame
    int workWidth, workHeight;  // the grid the samples are taken on
    Pass work;                  // the whole grid
    Pass sharp;                 // the part of the frame redone at full size
    int sharpRow0, sharpRows;
    const Frame* dst;                         // the frame
    const Frame* half;                        // the average at half size
    const Frame* fullSource;                  // the source, averaged down into work.src when that is half size
    std::uint16_t* sums[RowBands::workers];   // a row of sums per worker
    std::uint32_t* lines[RowBands::workers];  // a row of a vertical blend per worker
    std::uint32_t* spans[RowBands::workers];  // the samples each span of a row takes, per worker
    std::uint32_t* outs[RowBands::workers];   // a row of finished pixels per worker, laid over the frame
    bool over;                                // the average is laid over the frame
    cv::Rect sharpArea;                       // the frame pixels the sharp pass lays over (not enlarged)
    // The samples taken where m of them are enough (bit k: sample k), for m from 1 to samples:
    // the first and the last and evenly between, or the middle one alone.
    std::array<std::uint32_t, maxMotions + 1> subsets;
    // Frame to source of the middle sample, and source to frame of the first and the last: how
    // far each point of the frame travels across the samples.
    SourceMap middle;
    std::array<double, 9> first, last;
};

namespace {

#if defined(TESSARY_AVX2)
// o[i] = (sums[i] × reciprocal + 32768) >> 16, sixteen at a time; returns how many were done.
TESSARY_AVX2 int meanRowAvx2(const std::uint16_t* sums, std::uint8_t* o, int count, std::uint32_t reciprocal) {
    const __m256i r = _mm256_set1_epi32(int(reciprocal)), half = _mm256_set1_epi32(32768);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
        const __m256i lo = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_unpacklo_epi16(s, _mm256_setzero_si256()), r), half), 16);
        const __m256i hi = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_unpackhi_epi16(s, _mm256_setzero_si256()), r), half), 16);
        // Unpacking and packing within lanes cancel out: the words come back in order.
        const __m256i words = _mm256_packus_epi32(lo, hi);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), bytes);
    }
    return i;
}

TESSARY_AVX2 inline __m256i fourPixels(const std::uint32_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// line[i] = mixPixels(a[i], b[i], weight) eight pixels at a time; returns how many were done.
TESSARY_AVX2 int mixRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t weight, int count,
                             std::uint32_t* line) {
    const __m256i w = _mm256_set1_epi16(short(weight));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 4 * i));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 4 * i));
        const __m256i lo = packed::mixLanes(_mm256_cvtepu8_epi16(_mm256_castsi256_si128(pa)),
                                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(pb)), w);
        const __m256i hi = packed::mixLanes(_mm256_cvtepu8_epi16(_mm256_extracti128_si256(pa, 1)),
                                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(pb, 1)), w);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + i), _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xd8));
    }
    return i;
}

// Frame pixels 2i and 2i + 1 of a row widened from `line` (of `count` half-size pixels) for i
// from 1, four values of i at a time while line[i + 4] exists: pixel 2i mixes line[i - 1] and
// line[i] by 192, pixel 2i + 1 line[i] and line[i + 1] by 64. Returns the first i not done.
TESSARY_AVX2 int widenRowAvx2(const std::uint32_t* line, int count, std::uint8_t* out) {
    const __m256i before = _mm256_set1_epi16(192), after = _mm256_set1_epi16(64);
    int i = 1;
    for (; i + 4 < count; i += 4) {
        const __m256i centre = fourPixels(line + i);
        const __m256i even = packed::mixLanes(fourPixels(line + i - 1), centre, before);
        const __m256i odd = packed::mixLanes(centre, fourPixels(line + i + 1), after);
        // Packed, each 128-bit lane holds two even pixels then two odd ones: interleaved in place.
        const __m256i pixels = _mm256_shuffle_epi32(_mm256_packus_epi16(even, odd), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i), pixels);
    }
    return i;
}
#endif

// How far the frame point (X, Y) travels from the first sample to the last, in working pixels:
// in the frame (its point of the source in the middle sample, moved by the first and by the
// last), and in the source the pass reads (the points the first and the last sample read,
// which lie further apart than the frame's where the picture is shrunken, and whose detail
// would alias with too few samples between). Unbounded where a point is behind the eye.
struct Travel {
    double frame = 0;   // frame pixels, squared
    double source = 0;  // pixels of the source the pass reads, squared
};

Travel travelAt(const SampledMotion::Job& job, const SampledMotion::Pass& pass, double X, double Y) {
    constexpr Travel unbounded{farAway, farAway};
    auto project = [](double u, double v, const double* f, double& x, double& y) {
        const double w = f[6] * u + f[7] * v + f[8];
        if (!(w > 1e-9)) return false;
        x = (f[0] * u + f[1] * v + f[2]) / w, y = (f[3] * u + f[4] * v + f[5]) / w;
        return std::isfinite(x) && std::isfinite(y);
    };
    auto toSource = [&](const SourceMap& m, double& x, double& y) {
        const double f[9] = {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h, m.i};
        return project(X, Y, f, x, y);
    };
    double sx, sy, ax, ay, bx, by, px, py, qx, qy;
    if (!toSource(job.middle, sx, sy) || !project(sx, sy, job.first.data(), ax, ay) ||
        !project(sx, sy, job.last.data(), bx, by) || !toSource(pass.maps[0], px, py) ||
        !toSource(pass.maps[job.samples - 1], qx, qy))
        return unbounded;
    Travel t;
    t.frame = (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
    t.source = (px - qx) * (px - qx) + (py - qy) * (py - qy);
    return t;
}

// The samples each span of grid row `row` takes (a bit per sample): as many as the travel at
// its ends needs, by the rule plan() applies to the whole frame, since the motion of most
// pictures is far from even (nothing moves at the centre of a zoom or on the axis of a turn).
// Spans [s0, s1) only; returns the samples every one of them takes.
std::uint32_t spanSamples(const SampledMotion::Job& job, const SampledMotion::Pass& pass, int row, int s0, int s1,
                          std::uint32_t* spans) {
    const int n = job.samples, w = pass.cols, step = pass.step;
    const std::uint32_t all = job.subsets[std::size_t(n)];
    if (n < 2) {
        std::fill(spans + s0, spans + s1, all);
        return all;
    }
    const double offset = (step - 1) / 2.0, Y = row * step + offset;
    auto at = [&](int col) { return travelAt(job, pass, (pass.col0 + col) * step + offset, Y); };
    std::uint32_t common = all;
    Travel before = at(s0 * perspectiveSpan);
    for (int j = s0; j < s1; ++j) {
        const Travel after = at(std::min((j + 1) * perspectiveSpan, w - 1));
        const double frame = std::max(before.frame, after.frame), source = std::max(before.source, after.source);
        before = after;
        // Samples about sampleSpacing apart in the grid, and sourceSpacing apart in the source
        // where the grid is coarser than the frame (it would alias the source's detail with
        // fewer); where the picture is shrunken, all of them.
        const double gaps = std::sqrt(std::max(frame / (step * step), source)) / (step > 1 ? sourceSpacing : sampleSpacing);
        constexpr double single = singleSampleTravel * singleSampleTravel;
        const int m = frame < single && source < single ? 1
                      : source > frame                  ? n
                                                        : std::clamp(int(std::ceil(gaps)) + 1, 2, n);
        spans[j] = job.subsets[std::size_t(m)];
        common &= spans[j];
    }
    return common;
}

// Grid rows [from, to) of one pass: sums of the samples each span takes, then the means. Where
// every sample is transparent outside the picture, only the spans some sample's taps may reach
// are worked (a turned card covers a narrow strip of each row), and the rest of the row is 0.
void averageRows(const SampledMotion::Job& job, const SampledMotion::Pass& pass, int from, int to, std::uint16_t* sums,
                 std::uint32_t* spans, std::uint32_t* line) {
    const int n = job.samples, w = pass.cols, step = pass.step;
    const double offset = (step - 1) / 2.0, X0 = pass.col0 * step + offset;
    const int spanCount = (w + perspectiveSpan - 1) / perspectiveSpan;
    bool bounded = true;
    for (int s = 0; s < n; ++s) bounded = bounded && !pass.maps[s].tiled && !pass.maps[s].clamped;
    std::array<int, maxMotions> begins, ends;  // each sample's steps that may meet the picture
    for (int row = from; row < to; ++row) {
        const double Y = row * step + offset;
        // The spans [s0, s1) that any sample may reach: pixels [lo, hi).
        int s0 = 0, s1 = spanCount;
        if (bounded) {
            s0 = spanCount, s1 = 0;
            for (int s = 0; s < n; ++s) {
                const SourceMap& m = pass.maps[s];
                const double x = m.a * X0 + m.b * Y + m.c, y = m.d * X0 + m.e * Y + m.f, z = m.g * X0 + m.h * Y + m.i;
                int begin = 0, end = w;
                perspectiveSteps(x, y, z, m.a * step, m.d * step, m.g * step, pass.srcWidth, pass.srcHeight, begin, end);
                begin = std::max(begin, 0) / perspectiveSpan * perspectiveSpan;
                end = std::min(end, w);
                begins[std::size_t(s)] = begin, ends[std::size_t(s)] = end;
                if (begin >= end) continue;
                s0 = std::min(s0, begin / perspectiveSpan);
                s1 = std::max(s1, (end + perspectiveSpan - 1) / perspectiveSpan);
            }
            if (s1 <= s0) s0 = s1 = 0;
        }
        const int lo = s0 * perspectiveSpan, hi = std::min(s1 * perspectiveSpan, w);
        std::memset(sums + 4 * lo, 0, std::size_t(hi - lo) * 4 * sizeof(std::uint16_t));
        std::uint32_t common = spanSamples(job, pass, row, s0, s1, spans);
        if (s0 > 0 || s1 < spanCount) common = 0;  // the whole row is not worked
        for (int s = 0; s < n && lo < hi; ++s) {
            const std::uint32_t bit = std::uint32_t(1) << s;
            const SourceMap& m = pass.maps[s];
            double x = m.a * X0 + m.b * Y + m.c, y = m.d * X0 + m.e * Y + m.f, z = m.g * X0 + m.h * Y + m.i;
            const double dx = m.a * step, dy = m.d * step, dz = m.g * step;
            if (!m.perspective) {
                const std::int64_t fx = toFixed(x), fy = toFixed(y), fdx = toFixed(dx), fdy = toFixed(dy);
                if (common & bit) {
                    addLine(pass.src, pass.srcStride, pass.srcWidth, pass.srcHeight, m.tiled, m.clamped, fx, fy, fdx, fdy, w,
                            sums);
                    continue;
                }
                // Each run of spans that takes this sample, from the positions the whole row would step through.
                for (int j = s0; j < s1;) {
                    if (!(spans[j] & bit)) {
                        ++j;
                        continue;
                    }
                    int k = j + 1;
                    while (k < s1 && (spans[k] & bit)) ++k;
                    const int i0 = j * perspectiveSpan, i1 = std::min(k * perspectiveSpan, w);
                    addLine(pass.src, pass.srcStride, pass.srcWidth, pass.srcHeight, m.tiled, m.clamped, fx + i0 * fdx,
                            fy + i0 * fdy, fdx, fdy, i1 - i0, sums + 4 * i0);
                    j = k;
                }
                continue;
            }
            // Exact at every span's ends, straight in between: the curve of a perspective over
            // a few pixels is far below a level. A picture transparent outside adds nothing
            // where its taps miss it, so only the spans that may meet it are worked.
            int begin = 0, end = w;
            if (bounded) {
                begin = begins[std::size_t(s)], end = ends[std::size_t(s)];
                if (begin >= end) continue;
                x += dx * begin, y += dy * begin, z += dz * begin;
            }
            // A span's end is the next one's start: its division is kept (the same numbers).
            bool known = false;
            double sx = 0, sy = 0;
            for (int i = begin; i < end; i += perspectiveSpan) {
                const int count = std::min(perspectiveSpan, w - i);
                const double x1 = x + dx * count, y1 = y + dy * count, z1 = z + dz * count;
                std::uint16_t* sum = sums + 4 * i;
                if (!(spans[i / perspectiveSpan] & bit)) {
                    known = false;
                } else if (z > 1e-9 && z1 > 1e-9) {
                    if (!known) sx = x / z, sy = y / z;
                    const double ex = x1 / z1, ey = y1 / z1;
                    // A whole span's division by 16 is the exact multiplication by 1/16.
                    const double mx = count == perspectiveSpan ? (ex - sx) * (1.0 / perspectiveSpan) : (ex - sx) / count;
                    const double my = count == perspectiveSpan ? (ey - sy) * (1.0 / perspectiveSpan) : (ey - sy) / count;
                    addLine(pass.src, pass.srcStride, pass.srcWidth, pass.srcHeight, m.tiled, m.clamped, toFixed(sx),
                            toFixed(sy), toFixed(mx), toFixed(my), count, sum);
                    sx = ex, sy = ey, known = true;
                } else {
                    known = false;
                    // A point behind the eye is not on the card.
                    double px = x, py = y, pz = z;
                    for (int k = 0; k < count; ++k, px += dx, py += dy, pz += dz, sum += 4)
                        if (pz > 1e-9)
                            addPixel(sum, bilinear(pass.src, pass.srcStride, pass.srcWidth, pass.srcHeight, px / pz, py / pz,
                                                   m.tiled, m.clamped));
                }
                x = x1, y = y1, z = z1;
            }
        }
        // The means, over each run of spans that took as many samples: into the row, or into
        // `line` to be laid over it.
        std::uint8_t* o = pass.out->row(row) + 4 * std::ptrdiff_t(pass.col0);
        std::uint8_t* means = pass.blend ? reinterpret_cast<std::uint8_t*>(line) : o;
        for (int j = s0; j < s1;) {
            int k = j + 1;
            while (k < s1 && spans[k] == spans[j]) ++k;
            const int taken = std::popcount(spans[j]);
            const std::uint32_t reciprocal = (65536 + 2 * taken) / std::uint32_t(4 * taken);  // sums are in quarter levels
            const int b0 = 4 * j * perspectiveSpan, b1 = 4 * std::min(k * perspectiveSpan, w);
            int i = b0;
#if defined(TESSARY_AVX2)
            if (cpu::hasAvx2()) i += meanRowAvx2(sums + b0, means + b0, b1 - b0, reciprocal);
#endif
            for (; i < b1; ++i) means[i] = std::uint8_t((sums[i] * reciprocal + 32768) >> 16);
            j = k;
        }
        if (pass.blend) {
            if (hi > lo) {
                const Frame part = Frame::wrap(means + 4 * lo, hi - lo, 1, 4 * (hi - lo), {});
                image::composite(part, Frame::wrap(o + 4 * lo, hi - lo, 1, 4 * (hi - lo), {}), {0, 0});
            }
        } else if (pass.cover) {
            // Only the columns the last average left other than 0 are cleared.
            int* cover = pass.cover + 2 * row;
            const int c0 = cover[0], c1 = cover[1];
            if (c0 < c1) {
                if (const int a = std::min(c1, lo); c0 < a) std::memset(o + 4 * c0, 0, std::size_t(a - c0) * 4);
                if (const int b = std::max(c0, hi); b < c1) std::memset(o + 4 * b, 0, std::size_t(c1 - b) * 4);
            }
            cover[0] = lo, cover[1] = hi;
        } else {
            std::memset(o, 0, std::size_t(lo) * 4);
            std::memset(o + 4 * hi, 0, std::size_t(w - hi) * 4);
        }
    }
}

// Frame rows [from, to) from the half-size average: each pixel three quarters of the nearer
// half-size pixel and a quarter of the next, on both axes (their centres sit between ours).
// Laid over the frame, only the columns that the covered columns of the two half-size rows
// reach are worked (the rest would mix pixels of 0), and not the sharp pass's.
void enlargeRows(const SampledMotion::Job& job, int from, int to, std::uint32_t* line, std::uint32_t* out) {
    const Frame& half = *job.half;
    const int hw = job.workWidth, hh = job.workHeight, w = job.width;
    const int* cover = job.work.cover;
#if defined(TESSARY_AVX2)
    const bool vectors = cpu::hasAvx2();
#endif
    for (int y = from; y < to; ++y) {
        const int j = y / 2;
        const int a = y % 2 == 0 ? std::max(j - 1, 0) : j, b = y % 2 == 0 ? j : std::min(j + 1, hh - 1);
        const std::uint32_t weight = y % 2 == 0 ? 192 : 64;  // of row b
        // Half-size columns [l, r) of the line, frame columns [x0, x1).
        int l = 0, r = hw, x0 = 0, x1 = w;
        if (job.over) {
            int u0 = hw, u1 = 0;
            for (int row : {a, b})
                if (cover[2 * row] < cover[2 * row + 1])
                    u0 = std::min(u0, cover[2 * row]), u1 = std::max(u1, cover[2 * row + 1]);
            if (u0 >= u1) continue;
            l = std::max(u0 - 2, 0), r = std::min(u1 + 2, hw);
            x0 = std::max(2 * u0 - 2, 0), x1 = std::min(2 * u1 + 2, w);
        }
        const std::uint8_t* ra = half.row(a);
        const std::uint8_t* rb = half.row(b);
        int i = l;
#if defined(TESSARY_AVX2)
        if (vectors) i += mixRowsAvx2(ra + 4 * l, rb + 4 * l, weight, r - l, line + l);
#endif
        for (; i < r; ++i) line[i] = mixPixels(loadPixel(ra + 4 * i), loadPixel(rb + 4 * i), weight);
        std::uint8_t* o = job.over ? reinterpret_cast<std::uint8_t*>(out) : job.dst->row(y);
        auto widened = [&](int x) {
            const int i = x / 2;
            const std::uint32_t v = x % 2 == 0 ? mixPixels(line[std::max(i - 1, 0)], line[i], 192)
                                               : mixPixels(line[i], line[std::min(i + 1, hw - 1)], 64);
            std::memcpy(o + 4 * x, &v, 4);
        };
        int x = x0;
#if defined(TESSARY_AVX2)
        // From half-size column l + 1 on, while four more exist (frame column 2 l + 2 = x0 but
        // at the picture's left edge, where 0 and 1 are done first).
        if (vectors && x1 - x0 >= 2) {
            for (; x < std::min(2 * l + 2, x1); ++x) widened(x);
            const int end = std::min(2 * (l + widenRowAvx2(line + l, r - l, o + 8 * l)), x1);
            x = std::max(x, end);
        }
#endif
        for (; x < x1; ++x) widened(x);
        if (!job.over) continue;
        // Laid over the frame, but where the sharp pass will lay its own.
        const cv::Rect& sharp = job.sharpArea;
        auto lay = [&](int c0, int c1) {
            if (c0 >= c1) return;
            const Frame part = Frame::wrap(o + 4 * c0, c1 - c0, 1, 4 * (c1 - c0), {});
            image::composite(part, Frame::wrap(job.dst->row(y) + 4 * c0, c1 - c0, 1, 4 * (c1 - c0), {}), {0, 0});
        };
        if (y >= sharp.y && y < sharp.y + sharp.height && sharp.width > 0) {
            lay(x0, std::min(x1, sharp.x));
            lay(std::max(x0, sharp.x + sharp.width), x1);
        } else {
            lay(x0, x1);
        }
    }
}

void averageTask(const SampledMotion::Job& job, int from, int to, int worker);
void halveTask(const SampledMotion::Job& job, int from, int to, int worker);
void sharpTask(const SampledMotion::Job& job, int from, int to, int worker);
void enlargeTask(const SampledMotion::Job& job, int from, int to, int worker);

}  // namespace

SampledMotion::Plan SampledMotion::plan(std::span<const PictureMotion> motions, int width, int height, bool sourceHalves) {
    Plan p;
    const int count = int(std::min<std::size_t>(motions.size(), maxMotions));
    if (count < 2) return p;
    // How far points of the frame travel from the first sample to the last: the points of the
    // middle sample at the frame's corners, edge midpoints and centre, moved by the first and
    // the last motion.
    const cv::Matx33d middle = motions[std::size_t(count / 2)].map.inv();
    const cv::Matx33d& first = motions.front().map;
    const cv::Matx33d& last = motions[std::size_t(count - 1)].map;
    double travel = 0;
    const double W = width - 1, H = height - 1;
    for (const cv::Vec3d& q :
         {cv::Vec3d(0, 0, 1), cv::Vec3d(W, 0, 1), cv::Vec3d(0, H, 1), cv::Vec3d(W, H, 1), cv::Vec3d(W / 2, 0, 1),
          cv::Vec3d(W / 2, H, 1), cv::Vec3d(0, H / 2, 1), cv::Vec3d(W, H / 2, 1), cv::Vec3d(W / 2, H / 2, 1)}) {
        const cv::Vec3d s = middle * q;
        const cv::Vec3d a = first * s, b = last * s;
        if (!(a[2] > 1e-9 && b[2] > 1e-9)) continue;
        const double d = std::hypot(a[0] / a[2] - b[0] / b[2], a[1] / a[2] - b[1] / b[2]);
        if (std::isfinite(d)) travel = std::max(travel, d);
    }
    if (travel < singleSampleTravel) return p;
    // Half size blurs across the motion as much as along it: only where the motion's own blur
    // is far larger. A shrunken picture's detail would alias at half size, so its samples read
    // the source averaged down to half size first; without a source of even size (whose tiles
    // would not halve exactly) it stays at full size.
    // A turned card (a perspective map) reads the source itself: its matrix has any overall
    // scale, so its upper-left part says nothing of how shrunken it is; it is shrunken across
    // the turn only, which its samples already average along; and the part that would be
    // redone at full size, the strip along the axis of the turn, costs more than the average.
    const bool perspective = middle(2, 0) != 0 || middle(2, 1) != 0;
    const double shrink = perspective ? 1 : std::sqrt(std::abs(middle(0, 0) * middle(1, 1) - middle(0, 1) * middle(1, 0)));
    if (travel > halfSizeTravel && (shrink <= halfSizeShrink || sourceHalves)) {
        p.step = 2;
        p.halfSource = shrink > halfSizeShrink;
    }
    if (p.halfSource) {
        // The shrunken picture keeps its full detail where it moves little (around the centre
        // of a pull): the box of the grid points that travel less than sharpTravel, with a margin.
        constexpr int grid = 16;
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y <= height + grid - 1; y += grid)
            for (int x = 0; x <= width + grid - 1; x += grid) {
                const cv::Vec3d q(std::min(x, width - 1), std::min(y, height - 1), 1);
                const cv::Vec3d s = middle * q;
                const cv::Vec3d a = first * s, b = last * s;
                const double d = a[2] > 1e-9 && b[2] > 1e-9 ? std::hypot(a[0] / a[2] - b[0] / b[2], a[1] / a[2] - b[1] / b[2])
                                                            : 0;
                if (!(d >= sharpTravel)) {
                    x0 = std::min(x0, int(q[0])), x1 = std::max(x1, int(q[0]));
                    y0 = std::min(y0, int(q[1])), y1 = std::max(y1, int(q[1]));
                }
            }
        if (x1 >= x0) {
            x0 = std::max(x0 - grid, 0), y0 = std::max(y0 - grid, 0);
            x1 = std::min(x1 + grid + 1, width), y1 = std::min(y1 + grid + 1, height);
            p.sharp = cv::Rect(x0, y0, x1 - x0, y1 - y0);
        }
    }
    p.samples = std::clamp(int(std::ceil(travel / p.step / sampleSpacing)) + 1, 2, count);
    return p;
}

void SampledMotion::average(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions) {
    draw(src, dst, motions, false);
}

void SampledMotion::averageOver(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions) {
    draw(src, dst, motions, true);
}

void SampledMotion::draw(const Frame& src, const Frame& dst, std::span<const PictureMotion> motions, bool over) {
    if (src.isNull() || dst.isNull() || motions.empty()) return;
    const int count = int(std::min<std::size_t>(motions.size(), maxMotions));
    const int W = dst.width(), H = dst.height();
    const Plan p = plan(motions.first(std::size_t(count)), W, H, src.width() % 2 == 0 && src.height() % 2 == 0);
    const Frame* from = &src;
    if (p.halfSource) {
        if (m_halfSource.width() != src.width() / 2 || m_halfSource.height() != src.height() / 2)
            m_halfSource = Frame::allocate(src.width() / 2, src.height() / 2);
        from = &m_halfSource;
    }
    Job job;
    job.samples = p.samples;
    job.step = p.step;
    job.width = W;
    job.height = H;
    job.workWidth = (W + p.step - 1) / p.step;
    job.workHeight = (H + p.step - 1) / p.step;
    job.dst = &dst;
    job.half = &m_half;
    for (int k = 0; k < p.samples; ++k) {
        // Evenly through the given motions: the first and the last always, one in the middle alone.
        const int index = p.samples == 1 ? count / 2 : int(std::lround(double(k) * (count - 1) / (p.samples - 1)));
        const cv::Matx33d inv = motions[std::size_t(index)].map.inv();
        SourceMap& m = job.maps[std::size_t(k)];
        m = {inv(0, 0),
             inv(0, 1),
             inv(0, 2),
             inv(1, 0),
             inv(1, 1),
             inv(1, 2),
             inv(2, 0),
             inv(2, 1),
             inv(2, 2),
             false,
             motions[std::size_t(index)].tiled,
             motions[std::size_t(index)].clamped};
        m.perspective = std::abs(m.g) > 1e-12 || std::abs(m.h) > 1e-12 || std::abs(m.i - 1) > 1e-12;
        job.fullMaps[std::size_t(k)] = m;
        if (p.halfSource) {
            // Half-size pixel j covers source pixels 2j and 2j + 1: s' = (s - 0.5) / 2.
            m.a = (m.a - 0.5 * m.g) / 2, m.b = (m.b - 0.5 * m.h) / 2, m.c = (m.c - 0.5 * m.i) / 2;
            m.d = (m.d - 0.5 * m.g) / 2, m.e = (m.e - 0.5 * m.h) / 2, m.f = (m.f - 0.5 * m.i) / 2;
        }
    }
    job.middle = job.fullMaps[std::size_t(p.samples / 2)];
    for (int k = 0; k < 9; ++k) {
        job.first[std::size_t(k)] = motions.front().map.val[k];
        job.last[std::size_t(k)] = motions[std::size_t(count - 1)].map.val[k];
    }
    job.subsets[0] = 0;
    job.subsets[1] = std::uint32_t(1) << (p.samples / 2);
    for (int m = 2; m <= p.samples; ++m) {
        std::uint32_t bits = 0;
        for (int j = 0; j < m; ++j) bits |= std::uint32_t(1) << std::lround(double(j) * (p.samples - 1) / (m - 1));
        job.subsets[std::size_t(m)] = bits;
    }
    for (int w = 0; w < 2; ++w) {
        // A row of the grid, or of the part redone at full size, which may be wider.
        if (int(m_sums[w].size()) < 4 * W) m_sums[w].resize(std::size_t(4 * W));
        if (int(m_spans[w].size()) < W / perspectiveSpan + 2) m_spans[w].resize(std::size_t(W / perspectiveSpan + 2));
        job.spans[w] = m_spans[w].data();
        if (int(m_line[w].size()) < job.workWidth) m_line[w].resize(std::size_t(job.workWidth));
        job.sums[w] = m_sums[w].data();
        job.lines[w] = m_line[w].data();
        if (over && int(m_out[w].size()) < W) m_out[w].resize(std::size_t(W));
        job.outs[w] = m_out[w].data();
    }
    if (p.step == 2 && (m_half.width() != job.workWidth || m_half.height() != job.workHeight)) {
        m_half = Frame::allocate(job.workWidth, job.workHeight);  // all 0
        m_halfCover.assign(std::size_t(2 * job.workHeight), 0);
    }
    job.over = over;
    job.work = {from->data(),
                from->stride(),
                from->width(),
                from->height(),
                job.maps.data(),
                p.step,
                0,
                job.workWidth,
                p.step == 1 ? &dst : &m_half,
                over && p.step == 1,
                p.step == 1 ? nullptr : m_halfCover.data()};
    job.fullSource = &src;
    job.sharpArea = {};
    if (p.sharp.width > 0 && p.sharp.height > 0) {
        const int x0 = std::clamp(int(p.sharp.x), 0, W), x1 = std::clamp(int(p.sharp.x + p.sharp.width), x0, W);
        const int y0 = std::clamp(int(p.sharp.y), 0, H), y1 = std::clamp(int(p.sharp.y + p.sharp.height), y0, H);
        job.sharp = {src.data(), src.stride(), src.width(), src.height(), job.fullMaps.data(), 1, x0, x1 - x0, &dst, over};
        job.sharpRow0 = y0;
        job.sharpRows = y1 - y0;
        if (x1 > x0 && y1 > y0) job.sharpArea = cv::Rect(x0, y0, x1 - x0, y1 - y0);
    }
    m_job = &job;
    if (p.halfSource) runRows(halveTask, m_halfSource.height());
    runRows(averageTask, job.workHeight);
    if (p.step == 2) runRows(enlargeTask, H);
    if (job.sharpArea.area() > 0) runRows(sharpTask, job.sharpRows);
    m_job = nullptr;
}

void SampledMotion::runRows(void (*rowFn)(const Job&, int, int, int), int rows) {
    // Small pictures are not worth the hand-over. Bands of rows are taken in turn rather than a
    // half each: rows cost unlike amounts (a turned card covers more of some rows than others,
    // and the other core may be busy a while).
    const Job& job = *m_job;
    if (rows < 64) {
        rowFn(job, 0, rows, 0);
        return;
    }
    m_bands.run(rows, 16, [&](int from, int to, int worker) { rowFn(job, from, to, worker); });
}

namespace {

void averageTask(const SampledMotion::Job& job, int from, int to, int worker) {
    averageRows(job, job.work, from, to, job.sums[worker], job.spans[worker], job.outs[worker]);
}

// Rows [from, to) of the half-size source: each pixel the rounded mean of a 2 × 2 block, two
// bytes per 32-bit lane.
void halveTask(const SampledMotion::Job& job, int from, int to, int) {
    const Frame& src = *job.fullSource;
    const SampledMotion::Pass& pass = job.work;
    constexpr std::uint32_t m = 0x00ff00ff, two = 0x00020002;
    for (int y = from; y < to; ++y) {
        const std::uint8_t* r0 = src.row(2 * y);
        const std::uint8_t* r1 = src.row(2 * y + 1);
        auto* o = const_cast<std::uint8_t*>(pass.src + y * pass.srcStride);
        for (int x = 0; x < pass.srcWidth; ++x) {
            const std::uint32_t a = loadPixel(r0 + 8 * x), b = loadPixel(r0 + 8 * x + 4);
            const std::uint32_t c = loadPixel(r1 + 8 * x), d = loadPixel(r1 + 8 * x + 4);
            const std::uint32_t lo = (((a & m) + (b & m) + (c & m) + (d & m) + two) >> 2) & m;
            const std::uint32_t hi = ((((a >> 8) & m) + ((b >> 8) & m) + ((c >> 8) & m) + ((d >> 8) & m) + two) >> 2) & m;
            const std::uint32_t v = lo | (hi << 8);
            std::memcpy(o + 4 * x, &v, 4);
        }
    }
}

void sharpTask(const SampledMotion::Job& job, int from, int to, int worker) {
    averageRows(job, job.sharp, job.sharpRow0 + from, job.sharpRow0 + to, job.sums[worker], job.spans[worker],
                job.outs[worker]);
}

void enlargeTask(const SampledMotion::Job& job, int from, int to, int worker) {
    enlargeRows(job, from, to, job.lines[worker], job.outs[worker]);
}

}  // namespace

}  // namespace tessary
