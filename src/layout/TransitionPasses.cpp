// The whole-picture passes of the transition renderer: a warp, a lookup through its maps, a box
// blur along one axis and a Gaussian blur. Each writes into buffers the renderer keeps from
// frame to frame and shares its rows between two cores, so a transition allocates nothing once
// the frame size has settled (OpenCV's warps, remaps and filters allocate on every call).
#include "layout/TransitionRenderer.h"

#include "layout/PackedPixel.h"
#include "platform/core/CpuFeatures.h"
#include "platform/image/FrameMat.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary {
namespace {

constexpr int kRowBand = 16;     // rows per band handed to a core
constexpr int kColumnBand = 64;  // columns per band of a vertical blur

using packed::loadPixel;
using packed::mixPixels;

// out[i] = the sum of 2r + 1 rows of bytes at i weighted by a symmetric kernel (weights in 1/256,
// the middle one at r), rounded, for i in [from, length), then the colour bytes (not alpha) of
// each pixel scaled by colour / 256 and rounded, unless colour is 256: mirrored rows are added
// before they are weighted, and each tap is one pass over a row of 16-bit sums. No sum
// overflows 16 bits: each partial sum is at most 255 × 256.
void symmetricSum(const std::uint8_t* const* taps, const std::uint16_t* weights, int r, int from, int length,
                  std::uint32_t colour, std::uint16_t* __restrict sums, std::uint8_t* __restrict out) {
    const std::uint16_t middle = weights[r];
    const std::uint8_t* __restrict centre = taps[r];
    for (int i = from; i < length; ++i) sums[i] = std::uint16_t(128 + middle * centre[i]);
    for (int k = 0; k < r; ++k) {
        const std::uint16_t wk = weights[k];
        const std::uint8_t* __restrict a = taps[k];
        const std::uint8_t* __restrict b = taps[2 * r - k];
        for (int i = from; i < length; ++i) sums[i] = std::uint16_t(sums[i] + wk * std::uint16_t(a[i] + b[i]));
    }
    for (int i = from; i < length; ++i) out[i] = std::uint8_t(sums[i] >> 8);
    if (colour != 256)
        for (int i = from; i < length; ++i)
            if (i % 4 != 3) out[i] = std::uint8_t((out[i] * colour + 128) >> 8);
}

#if defined(TESSARY_AVX2)
TESSARY_AVX2 inline __m256i widened(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// symmetricSum 32 bytes at a time, the sums held in registers; returns the bytes done (a multiple
// of 32), the rest is left to symmetricSum. Same arithmetic, so the same bytes.
TESSARY_AVX2 int symmetricSumAvx2(const std::uint8_t* const* taps, const std::uint16_t* weights, int r, int length,
                                  std::uint32_t colour, std::uint8_t* out) {
    const __m256i half = _mm256_set1_epi16(128);
    const auto c = short(colour);
    const __m256i scale = _mm256_setr_epi16(c, c, c, 256, c, c, c, 256, c, c, c, 256, c, c, c, 256);
    const __m256i middle = _mm256_set1_epi16(short(weights[r]));
    const std::uint8_t* centre = taps[r];
    int i = 0;
    for (; i + 32 <= length; i += 32) {
        __m256i lo = _mm256_add_epi16(half, _mm256_mullo_epi16(middle, widened(centre + i)));
        __m256i hi = _mm256_add_epi16(half, _mm256_mullo_epi16(middle, widened(centre + i + 16)));
        for (int k = 0; k < r; ++k) {
            const __m256i wk = _mm256_set1_epi16(short(weights[k]));
            const std::uint8_t* a = taps[k] + i;
            const std::uint8_t* b = taps[2 * r - k] + i;
            lo = _mm256_add_epi16(lo, _mm256_mullo_epi16(wk, _mm256_add_epi16(widened(a), widened(b))));
            hi = _mm256_add_epi16(hi, _mm256_mullo_epi16(wk, _mm256_add_epi16(widened(a + 16), widened(b + 16))));
        }
        lo = _mm256_srli_epi16(lo, 8);
        hi = _mm256_srli_epi16(hi, 8);
        if (colour != 256) {
            lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lo, scale), half), 8);
            hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(hi, scale), half), 8);
        }
        // The pack interleaves the halves' 128-bit lanes; the permute puts them back in order.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    return i;
}

// Pixels 0 to 3, or 4 to 7, of eight in 16-bit lanes.
TESSARY_AVX2 inline __m256i lowPixels(__m256i p) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p)); }
TESSARY_AVX2 inline __m256i highPixels(__m256i p) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p, 1)); }

// Each of eight 32-bit weights repeated over its pixel's four 16-bit lanes, for pixels 0 to 3
// (spread 0, 0, 1, 1, 2, 2, 3, 3) or 4 to 7, as lowPixels and highPixels lay them out.
TESSARY_AVX2 inline __m256i pixelWeights(__m256i w, __m256i spread) {
    const __m256i pairs = _mm256_permutevar8x32_epi32(w, spread);
    return _mm256_or_si256(pairs, _mm256_slli_epi32(pairs, 16));
}

// The bilinear lookup of remapRow eight pixels at a time, with its arithmetic; returns the pixels
// done (a multiple of 8). Each pixel's left and right taps are read as one 8-byte pair from its
// row and one from the next: a tap past the last column or row is the same pixel as the one
// before it, so the pair starts a pixel earlier with all the weight on its second half (and
// one before the first starts at the first with none), which mixes to the same bytes. Byte
// offsets into the picture must fit 31 bits; the picture is at least 2 × 2.
TESSARY_AVX2 int remapRowAvx2(const std::uint8_t* from, std::ptrdiff_t stride, int sw, int sh, const float* xs,
                              const float* ys, int count, std::uint32_t* out) {
    const __m256 low = _mm256_set1_ps(-1.0f), highX = _mm256_set1_ps(float(sw)), highY = _mm256_set1_ps(float(sh));
    const __m256 one = _mm256_set1_ps(1.0f), steps = _mm256_set1_ps(256.0f), half = _mm256_set1_ps(0.5f);
    const __m256i zero = _mm256_setzero_si256(), unit = _mm256_set1_epi32(1), all = _mm256_set1_epi32(256);
    const __m256i pairX = _mm256_set1_epi32(sw - 2), pairY = _mm256_set1_epi32(sh - 2);
    const __m256i rowBytes = _mm256_set1_epi32(int(stride));
    const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    // Left taps of four pairs into the low 128 bits, right taps into the high.
    const __m256i leftsThenRights = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const auto* base = reinterpret_cast<const long long*>(from);
    const auto* below = reinterpret_cast<const long long*>(from + stride);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // max before min: a point that is not a number lands on the top or left edge.
        const __m256 fx = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(xs + i), low), highX);
        const __m256 fy = _mm256_min_ps(_mm256_max_ps(_mm256_loadu_ps(ys + i), low), highY);
        const __m256i ix = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(fx, one)), unit);
        const __m256i iy = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(fy, one)), unit);
        __m256i wx = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(fx, _mm256_cvtepi32_ps(ix)), steps), half));
        __m256i wy = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(fy, _mm256_cvtepi32_ps(iy)), steps), half));
        wx = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, ix),
                                 _mm256_or_si256(wx, _mm256_and_si256(_mm256_cmpgt_epi32(ix, pairX), all)));
        wy = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, iy),
                                 _mm256_or_si256(wy, _mm256_and_si256(_mm256_cmpgt_epi32(iy, pairY), all)));
        // Past the last pair the weight is all of the second tap: 256 or more, capped below.
        wx = _mm256_min_epi32(wx, all);
        wy = _mm256_min_epi32(wy, all);
        const __m256i px = _mm256_min_epi32(_mm256_max_epi32(ix, zero), pairX);
        const __m256i py = _mm256_min_epi32(_mm256_max_epi32(iy, zero), pairY);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(py, rowBytes), _mm256_slli_epi32(px, 2));
        const __m128i at0 = _mm256_castsi256_si128(at), at1 = _mm256_extracti128_si256(at, 1);
        const __m256i top0 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(base, at0, 1), leftsThenRights);
        const __m256i top1 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(base, at1, 1), leftsThenRights);
        const __m256i bottom0 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(below, at0, 1), leftsThenRights);
        const __m256i bottom1 = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(below, at1, 1), leftsThenRights);
        // Pixels 0 to 3 in 16-bit lanes, then 4 to 7.
        const __m256i across0 = pixelWeights(wx, firstFour), across1 = pixelWeights(wx, lastFour);
        const __m256i first = packed::mixLanes(packed::mixLanes(lowPixels(top0), highPixels(top0), across0),
                                               packed::mixLanes(lowPixels(bottom0), highPixels(bottom0), across0),
                                               pixelWeights(wy, firstFour));
        const __m256i last = packed::mixLanes(packed::mixLanes(lowPixels(top1), highPixels(top1), across1),
                                              packed::mixLanes(lowPixels(bottom1), highPixels(bottom1), across1),
                                              pixelWeights(wy, lastFour));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, last), 0xd8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
    }
    return i;
}
#endif

// Pixels [from, count) of one row of a bilinear lookup, pixel centres at integers, edges
// repeated, weights in 1/256: pixel i reads src at (xs[i], ys[i]). Points are clamped to one
// pixel past the edges, where truncation past -1 is the floor.
void remapRow(const std::uint8_t* src, std::ptrdiff_t stride, int sw, int sh, const float* xs, const float* ys, int from,
              int count, std::uint32_t* out) {
    for (int x = from; x < count; ++x) {
        const float fx = std::min(std::max(xs[x], -1.0f), float(sw)), fy = std::min(std::max(ys[x], -1.0f), float(sh));
        const int ix = int(fx + 1.0f) - 1, iy = int(fy + 1.0f) - 1;
        const auto wx = std::uint32_t((fx - float(ix)) * 256 + 0.5f), wy = std::uint32_t((fy - float(iy)) * 256 + 0.5f);
        const int x0 = std::clamp(ix, 0, sw - 1), x1 = std::clamp(ix + 1, 0, sw - 1);
        const std::uint8_t* r0 = src + std::clamp(iy, 0, sh - 1) * stride;
        const std::uint8_t* r1 = src + std::clamp(iy + 1, 0, sh - 1) * stride;
        out[x] = mixPixels(mixPixels(loadPixel(r0 + 4 * x0), loadPixel(r0 + 4 * x1), wx),
                           mixPixels(loadPixel(r1 + 4 * x0), loadPixel(r1 + 4 * x1), wx), wy);
    }
}

// One row of bytes blurred by symmetricSum, 32 bytes at a time where the processor allows.
void blurRow(const std::uint8_t* const* taps, const std::uint16_t* weights, int r, int length, std::uint32_t colour,
             std::uint16_t* sums, std::uint8_t* out) {
    int done = 0;
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2()) done = symmetricSumAvx2(taps, weights, r, length, colour, out);
#endif
    if (done < length) symmetricSum(taps, weights, r, done, length, colour, sums, out);
}

// A column blur's running sums moved down a row: the row coming in added, the one leaving taken
// away (either may be missing). Separate functions with unaliased arguments, so that each loop
// is vectorised.
[[gnu::noinline]] void slideColumnSums(std::uint32_t* __restrict sum, const std::uint8_t* __restrict in,
                                       const std::uint8_t* __restrict gone, int n) {
    if (in && gone)
        for (int b = 0; b < n; ++b) sum[b] += std::uint32_t(in[b]) - gone[b];
    else if (in)
        for (int b = 0; b < n; ++b) sum[b] += in[b];
    else if (gone)
        for (int b = 0; b < n; ++b) sum[b] -= gone[b];
}

[[gnu::noinline]] void columnMeans(const std::uint32_t* __restrict sum, std::uint8_t* __restrict out, int n, float inverse) {
    // Through signed integers both ways (the sums stay far below 2^31): the compiler vectorises
    // those conversions, not unsigned ones nor a float straight to a byte.
    for (int b = 0; b < n; ++b) out[b] = std::uint8_t(std::int32_t(float(std::int32_t(sum[b])) * inverse + 0.5f));
}

// out[i] = w0 × a[i] + w1 × b[i], rounded, for non-negative values under 255.5: through a signed
// integer, which the compiler vectorises (not a float straight to a byte), and with the byte
// stores kept from aliasing the inputs (else every count and pointer is reloaded per byte).
void mixFloatRows(const float* __restrict a, const float* __restrict b, float w0, float w1, std::uint8_t* __restrict out,
                  int n) {
    for (int i = 0; i < n; ++i) out[i] = std::uint8_t(std::int32_t(w0 * a[i] + w1 * b[i] + 0.5f));
}

}  // namespace

int TransitionRenderer::continued(int i, int size, Edge edge) {
    if (i >= 0 && i < size) return i;
    switch (edge) {
    case Edge::wrap: i %= size; return i < 0 ? i + size : i;
    case Edge::repeat: return std::clamp(i, 0, size - 1);
    case Edge::transparent: return -1;
    }
    return -1;
}

void TransitionRenderer::warped(const Frame& src, const Frame& dst, const cv::Matx33d& map, bool tiled, bool clamped) {
    const std::array<PictureMotion, 1> one{PictureMotion{map, tiled, clamped}};
    m_motion.average(src, dst, one);
}

void TransitionRenderer::remapRows(const Frame& src, const Frame& dst, void (*rowMap)(const void*, int, float*, float*),
                                   const void* map) {
    const int W = dst.width(), H = dst.height(), sw = src.width(), sh = src.height();
    const std::uint8_t* from = src.data();
    const std::ptrdiff_t stride = src.stride();
    for (int w = 0; w < RowBands::workers; ++w) {
        if (m_rowX[std::size_t(w)].size() < std::size_t(W)) m_rowX[std::size_t(w)].resize(std::size_t(W));
        if (m_rowY[std::size_t(w)].size() < std::size_t(W)) m_rowY[std::size_t(w)].resize(std::size_t(W));
    }
#if defined(TESSARY_AVX2)
    const bool vectors = cpu::hasAvx2() && sw >= 2 && sh >= 2 && stride > 0 && stride * sh < (std::ptrdiff_t(1) << 31);
#endif
    m_bands.run(H, kRowBand, [&, W](int y0, int y1, int worker) {
        float* xs = m_rowX[std::size_t(worker)].data();
        float* ys = m_rowY[std::size_t(worker)].data();
        for (int y = y0; y < y1; ++y) {
            rowMap(map, y, xs, ys);
            auto* out = reinterpret_cast<std::uint32_t*>(dst.row(y));
            int done = 0;
#if defined(TESSARY_AVX2)
            if (vectors) done = remapRowAvx2(from, stride, sw, sh, xs, ys, W, out);
#endif
            remapRow(from, stride, sw, sh, xs, ys, done, W, out);
        }
    });
}

void TransitionRenderer::lineBlur(const cv::Mat& src, const cv::Mat& dst, double radius, bool horizontal, Edge edge) {
    const int r = int(std::lround(std::min(radius, 1e5)));
    if (!(r >= 1)) {
        if (src.data != dst.data) src.copyTo(dst);
        return;
    }
    const int W = src.cols, H = src.rows, n = 2 * r + 1;
    const float inverse = 1.0f / float(n);
    if (horizontal) {
        // Each row is laid out with r pixels of continuation on both sides, then summed over a
        // sliding window.
        for (auto& line : m_blurLine)
            if (line.size() < std::size_t(W + 2 * r + 1)) line.resize(std::size_t(W + 2 * r + 1));
        m_bands.run(H, kRowBand, [&, W, r, n, inverse](int y0, int y1, int worker) {
            std::uint32_t* line = m_blurLine[std::size_t(worker)].data();
            for (int y = y0; y < y1; ++y) {
                const auto* in = src.ptr<std::uint32_t>(y);
                for (int i = -r; i < 0; ++i) {
                    const int j = continued(i, W, edge), k = continued(W - 1 - i, W, edge);
                    line[i + r] = j < 0 ? 0 : in[j];
                    line[W - 1 - i + r] = k < 0 ? 0 : in[k];
                }
                std::memcpy(line + r, in, std::size_t(W) * 4);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(line);
                std::uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                for (int i = 0; i < n; ++i)
                    s0 += bytes[4 * i], s1 += bytes[4 * i + 1], s2 += bytes[4 * i + 2], s3 += bytes[4 * i + 3];
                std::uint8_t* out = const_cast<std::uint8_t*>(dst.ptr<std::uint8_t>(y));
                for (int x = 0; x < W; ++x) {
                    out[4 * x] = std::uint8_t(float(s0) * inverse + 0.5f);
                    out[4 * x + 1] = std::uint8_t(float(s1) * inverse + 0.5f);
                    out[4 * x + 2] = std::uint8_t(float(s2) * inverse + 0.5f);
                    out[4 * x + 3] = std::uint8_t(float(s3) * inverse + 0.5f);
                    if (x + 1 == W) break;
                    const std::uint8_t* add = bytes + 4 * (x + n);
                    const std::uint8_t* drop = bytes + 4 * x;
                    s0 += add[0] - drop[0], s1 += add[1] - drop[1], s2 += add[2] - drop[2], s3 += add[3] - drop[3];
                }
            }
        });
        return;
    }
    // Down the columns: a running sum per column byte, in bands of columns.
    if (m_blurSums.size() < std::size_t(4 * W)) m_blurSums.resize(std::size_t(4 * W));
    auto rowAt = [&](int y) -> const std::uint8_t* {
        const int j = continued(y, H, edge);
        return j < 0 ? nullptr : src.ptr<std::uint8_t>(j);
    };
    m_bands.run(W, kColumnBand, [&, H, r, inverse](int x0, int x1, int) {
        const int b0 = 4 * x0, n = 4 * (x1 - x0);
        std::uint32_t* sum = m_blurSums.data() + b0;
        std::fill(sum, sum + n, 0u);
        for (int i = -r; i <= r; ++i)
            if (const std::uint8_t* row = rowAt(i)) slideColumnSums(sum, row + b0, nullptr, n);
        for (int y = 0; y < H; ++y) {
            columnMeans(sum, const_cast<std::uint8_t*>(dst.ptr<std::uint8_t>(y)) + b0, n, inverse);
            if (y + 1 == H) break;
            const std::uint8_t* in = rowAt(y + r + 1);
            const std::uint8_t* gone = rowAt(y - r);
            slideColumnSums(sum, in ? in + b0 : nullptr, gone ? gone + b0 : nullptr, n);
        }
    });
}

void TransitionRenderer::gaussian(const Frame& src, const Frame& dst, double sigma, float gain) {
    const int W = src.width(), H = src.height();
    if (!(sigma > 0) || !std::isfinite(sigma)) sigma = 0;
    // A blur this wide is worked on blocks of f × f pixels (about 2 to 3 pixels of sigma remain
    // on them), as image::gaussianBlur does, the colour gain applied to the blurred blocks (alpha
    // kept: premultiplied components scale alike). Every step runs in bands on both cores.
    const int f = int(std::min(sigma / 2, 1e6));
    if (f < 2 || W < 2 * f || H < 2 * f) {
        smallGaussian(src, dst, sigma, gain);
        return;
    }
    const int sw = (W + f - 1) / f, sh = (H + f - 1) / f;
    auto grow = [](auto& v, std::size_t n) {
        if (v.size() < n) v.resize(n);
        return v.data();
    };
    // The rest of the Gaussian on the blocks: the box and the bilinear tent of the two size
    // changes add a variance of f²/4, which is left out. Edges repeated.
    const double s = std::sqrt(std::max(0.25, sigma * sigma / double(f * f) - 0.25));
    const int r = int(std::ceil(3 * s));
    float* blocks = grow(m_dimBlocks, std::size_t(sw * sh * 4));
    float* across = grow(m_dimAcross, std::size_t(sw * sh * 4));
    float* wide = grow(m_dimWide, std::size_t(sh) * std::size_t(W) * 4);
    float* kernel = grow(m_dimKernel, std::size_t(2 * r + 1));
    int* columns = grow(m_dimColumns, std::size_t(2 * W));
    float* weights = grow(m_dimWeights, std::size_t(W));
    for (int w = 0; w < RowBands::workers; ++w) {
        grow(m_dimSums[std::size_t(w)], std::size_t(4 * W));
        grow(m_dimLine[std::size_t(w)], std::size_t((sw + 2 * r) * 4));
    }
    double total = 0;
    for (int i = -r; i <= r; ++i) total += kernel[i + r] = float(std::exp(-0.5 * i * i / (s * s)));
    for (int i = 0; i <= 2 * r; ++i) kernel[i] = float(kernel[i] / total);
    // Enlarged bilinearly, block centres at the centres of whole blocks: each frame column's two
    // blocks and the weight of the second.
    for (int x = 0; x < W; ++x) {
        const double sx = std::clamp((x + 0.5) / f - 0.5, 0.0, double(sw - 1));
        const int i0 = std::min(int(sx), sw - 1);
        columns[2 * x] = 4 * i0, columns[2 * x + 1] = 4 * std::min(i0 + 1, sw - 1);
        weights[x] = float(sx - i0);
    }
    // Block means; the partial blocks at the right and bottom edges by their own pixel count.
    // The block row's source rows are summed down their columns first, then across each block.
    m_bands.run(sh, 2, [&, W, H, f, sw](int from, int to, int worker) {
        std::uint32_t* column = m_dimSums[std::size_t(worker)].data();
        for (int by = from; by < to; ++by) {
            const int y0 = by * f, y1 = std::min(y0 + f, H), bytes = 4 * W;
            const std::uint8_t* first = src.row(y0);
            for (int i = 0; i < bytes; ++i) column[i] = first[i];
            for (int y = y0 + 1; y < y1; ++y) {
                const std::uint8_t* row = src.row(y);
                for (int i = 0; i < bytes; ++i) column[i] += row[i];
            }
            float* out = blocks + std::size_t(by) * std::size_t(sw) * 4;
            for (int bx = 0; bx < sw; ++bx) {
                const int x0 = bx * f, x1 = std::min(x0 + f, W);
                std::uint32_t sum[4] = {0, 0, 0, 0};
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c) sum[c] += column[4 * x + c];
                const float n = float((x1 - x0) * (y1 - y0));
                for (int c = 0; c < 4; ++c) out[4 * bx + c] = float(sum[c]) / n;
            }
        }
    });
    // Blurred across each block row, which is first continued past its ends.
    m_bands.run(sh, 4, [&, sw, r](int from, int to, int worker) {
        float* line = m_dimLine[std::size_t(worker)].data();
        const int n = 4 * sw;
        for (int by = from; by < to; ++by) {
            const float* row = blocks + std::size_t(by) * std::size_t(n);
            for (int i = 0; i < r; ++i)
                for (int c = 0; c < 4; ++c) line[4 * i + c] = row[c], line[4 * (sw + r + i) + c] = row[n - 4 + c];
            std::memcpy(line + 4 * r, row, std::size_t(n) * sizeof(float));
            float* out = across + std::size_t(by) * std::size_t(n);
            const float k0 = kernel[0];
            for (int j = 0; j < n; ++j) out[j] = k0 * line[j];
            for (int i = 1; i <= 2 * r; ++i) {
                const float k = kernel[i];
                const float* l = line + 4 * i;
                for (int j = 0; j < n; ++j) out[j] += k * l[j];
            }
        }
    });
    // Blurred down, the colour scaled by the gain, and each block row widened to the frame's width.
    const float gains[4] = {gain, gain, gain, 1};
    m_bands.run(sh, 4, [&, W, sw, sh, r](int from, int to, int worker) {
        float* blurred = m_dimLine[std::size_t(worker)].data();
        const int n = 4 * sw;
        for (int by = from; by < to; ++by) {
            const float* top = across + std::size_t(std::max(by - r, 0)) * std::size_t(n);
            const float k0 = kernel[0];
            for (int j = 0; j < n; ++j) blurred[j] = k0 * top[j];
            for (int i = 1; i <= 2 * r; ++i) {
                const float k = kernel[i];
                const float* l = across + std::size_t(std::clamp(by + i - r, 0, sh - 1)) * std::size_t(n);
                for (int j = 0; j < n; ++j) blurred[j] += k * l[j];
            }
            for (int j = 0; j < n; j += 4)
                for (int c = 0; c < 4; ++c) blurred[j + c] *= gains[c];
            float* out = wide + std::size_t(by) * std::size_t(W) * 4;
            for (int x = 0; x < W; ++x) {
                const float* a = blurred + columns[2 * x];
                const float* b = blurred + columns[2 * x + 1];
                const float w1 = weights[x], w0 = 1 - w1;
                for (int c = 0; c < 4; ++c) out[4 * x + c] = w0 * a[c] + w1 * b[c];
            }
        }
    });
    // Every frame row mixes its two widened block rows.
    m_bands.run(H, kRowBand, [&, W, f, sh](int from, int to, int) {
        for (int y = from; y < to; ++y) {
            const double sy = std::clamp((y + 0.5) / f - 0.5, 0.0, double(sh - 1));
            const int j0 = std::min(int(sy), sh - 1), j1 = std::min(j0 + 1, sh - 1);
            const float w1 = float(sy - j0), w0 = 1 - w1;
            mixFloatRows(wide + std::size_t(j0) * W * 4, wide + std::size_t(j1) * W * 4, w0, w1, dst.row(y), 4 * W);
        }
    });
}

void TransitionRenderer::smallGaussian(const Frame& src, const Frame& dst, double sigma, float gain) {
    const int W = src.width(), H = src.height();
    // Separable, at full size, edges repeated, in fixed point with weights in 1/256. Each row is
    // blurred down its column from the source rows around it, into a line continued past its
    // ends, and then along that line into the frame: both passes of one row run back to back
    // in cache, and each rounds to a level (under a level from the exact blur).
    const int r = sigma > 0 ? std::clamp(int(std::ceil(3 * sigma)), 1, kMaxSmallRadius) : 0;
    std::array<std::uint16_t, 2 * kMaxSmallRadius + 1> w{};
    if (r == 0) {
        w[0] = 256;
    } else {
        double total = 0;
        std::array<double, 2 * kMaxSmallRadius + 1> g{};
        for (int i = -r; i <= r; ++i) total += g[std::size_t(i + r)] = std::exp(-0.5 * i * i / (sigma * sigma));
        int given = 0;
        for (int i = 0; i <= 2 * r; ++i)
            given += w[std::size_t(i)] = std::uint16_t(std::lround(256 * g[std::size_t(i)] / total));
        w[std::size_t(r)] = std::uint16_t(w[std::size_t(r)] + 256 - given);
    }
    const int n = 2 * r + 1, bytesPerRow = 4 * W;
    // Lines for the widest radius: a blur that widens through a transition never grows them.
    for (auto& line : m_blurLine)
        if (line.size() < std::size_t(W + 2 * kMaxSmallRadius)) line.resize(std::size_t(W + 2 * kMaxSmallRadius));
    for (auto& sums : m_smallSums)
        if (sums.size() < std::size_t(bytesPerRow)) sums.resize(std::size_t(bytesPerRow));
    const auto colour = std::uint32_t(std::lround(std::clamp(gain, 0.0f, 1.0f) * 256));
    m_bands.run(H, kRowBand, [&, W, H, r, n, bytesPerRow, colour](int y0, int y1, int worker) {
        std::uint32_t* line = m_blurLine[std::size_t(worker)].data();
        std::uint16_t* sums = m_smallSums[std::size_t(worker)].data();
        std::array<const std::uint8_t*, 2 * kMaxSmallRadius + 1> taps{};
        for (int y = y0; y < y1; ++y) {
            for (int k = 0; k < n; ++k) taps[std::size_t(k)] = src.row(std::clamp(y + k - r, 0, H - 1));
            blurRow(taps.data(), w.data(), r, bytesPerRow, 256, sums, reinterpret_cast<std::uint8_t*>(line + r));
            for (int i = 0; i < r; ++i) line[i] = line[r], line[W + r + i] = line[W + r - 1];
            for (int k = 0; k < n; ++k) taps[std::size_t(k)] = reinterpret_cast<const std::uint8_t*>(line + k);
            blurRow(taps.data(), w.data(), r, bytesPerRow, colour, sums, dst.row(y));
        }
    });
}

}  // namespace tessary
