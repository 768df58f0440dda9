/*
 * Scales a picture onto a destination by mixing two source rows and then two source columns per
 * pixel, in fixed-point arithmetic. draw works out column positions and weights once, keeps them
 * under m_columnKey, and for each destination row calls mixRows, then scaleRow, then blendRowOver
 * if transparency was read. The AVX2 and scalar routines give the same numbers, and the vector
 * ones leave row ends to the scalar ones. Tables and row buffers are members rewritten by draw, so
 * one scaler must not draw on two threads at once.
 */
#include "capture/PanelScaler.h"

#include "platform/core/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(TESSARY_AVX2)
#include <immintrin.h>
#endif

namespace tessary {

namespace {

// The first of the two pixels a sample at `position` (pixel units, centres at i + 0.5) mixes,
// and the weight of the second in 256ths; the picture's edges are extended.
struct Tap {
    // first + 1 is read as well, even at weight 0, so it must be a valid index too.
    int first;
    int weight;
};

// Needs a size of at least 2, which handles() guarantees. Position 2.75 gives p = 2.25, so pixel 2
// with weight 64 for pixel 3.
Tap tapAt(double position, int size) {
    const double p = position - 0.5;
    const double whole = std::floor(p);
    int first = int(whole);
    int weight = int(std::lround((p - whole) * 256));
    // A fraction such as 0.999 rounds to 256, which is the same as the next pixel at weight 0.
    if (weight == 256) {
        ++first;
        weight = 0;
    }
    if (first < 0) return {0, 0};
    // At the far edge the pair steps back by one and puts the full weight on its second pixel, so
    // first + 1 never passes the end.
    if (first >= size - 1) return {size - 2, 256};
    return {first, weight};
}

// The destination pixels whose centres lie in [from, to).
std::pair<int, int> pixelsCentredIn(double from, double to) {
    // From 1.5 to 4.5 gives 1 and 4, that is pixels 1, 2 and 3. As the end is exclusive, adjoining
    // bands neither repeat a pixel nor leave a gap.
    return {int(std::ceil(from - 0.5)), int(std::ceil(to - 0.5))};
}

// mixed = above × (256 − weight) + below × weight, per component, for `bytes` components.
// Returns whether every pixel of both rows read is opaque.
bool mixRowsScalar(const std::uint8_t* above, const std::uint8_t* below, int weight, std::uint16_t* mixed, int bytes) {
    // ANDing the alpha bytes leaves 255 only if each one was 255. The row must start on a pixel
    // boundary for the i & 3 test to hit alpha.
    std::uint8_t alpha = 255;
    for (int i = 0; i < bytes; ++i) {
        // The weights add up to 256, so the largest result is 255 × 256 = 65280, which fits 16
        // bits.
        mixed[i] = std::uint16_t(above[i] * (256 - weight) + below[i] * weight);
        if ((i & 3) == 3) alpha &= std::uint8_t(above[i] & below[i]);
    }
    return alpha == 255;
}

#if defined(TESSARY_AVX2)
TESSARY_AVX2 bool mixRowsAvx2(const std::uint8_t* above, const std::uint8_t* below, int weight, std::uint16_t* mixed,
                              int bytes) {
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wa = _mm256_set1_epi16(std::int16_t(256 - weight)), wb = _mm256_set1_epi16(std::int16_t(weight));
    __m256i all = _mm256_set1_epi32(-1);
    for (; i + 32 <= bytes; i += 32) {
        // Unpacking works within each 128-bit lane: the two halves are stored lane by lane.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
        all = _mm256_and_si256(all, _mm256_and_si256(a, b));
        const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), wa),
                                            _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb));
        const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), wa),
                                            _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb));
        // 0x20 joins the low lanes of lo and hi, components 0 to 15, and 0x31 the high lanes, 16
        // to 31, which restores memory order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + i), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + i + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    const __m256i alphas = _mm256_set1_epi32(int(0xff000000u));
    // testc is nonzero when every alpha bit is set in `all`. If the loop never ran, `all` is still
    // all ones and the tail alone decides.
    const bool opaque = _mm256_testc_si256(all, alphas) != 0;
    // The call must stand left of &&: the other way round, a transparent pixel found earlier would
    // skip it and leave the tail of `mixed` unwritten.
    return mixRowsScalar(above + i, below + i, weight, mixed + i, bytes - i) && opaque;
}
#endif

bool mixRows(const std::uint8_t* above, const std::uint8_t* below, int weight, std::uint16_t* mixed, int bytes) {
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2()) return mixRowsAvx2(above, below, weight, mixed, bytes);
#endif
    return mixRowsScalar(above, below, weight, mixed, bytes);
}

// One destination row from a mixed row: per pixel the two mixed pixels at its column, weighted.
void scaleRowScalar(const std::uint16_t* mixed, const std::int32_t* columns, const std::uint16_t* weights, std::uint8_t* out,
                    int width) {
    // Eight weights belong to each output pixel: four for the left source pixel, then four for its
    // right neighbour.
    for (int x = 0; x < width; ++x) {
        const std::uint16_t* p = mixed + 4 * columns[x];
        const std::uint16_t* w = weights + 8 * x;
        for (int c = 0; c < 4; ++c) {
            // With both mixed values at 51200 (a component of 200) and weights 192 and 64, each
            // shifted up by 8, the products are 38400 and 12800. Their sum of 51200 rounds back to
            // 200.
            const int v = int((std::uint32_t(p[c]) * w[c] >> 16) + (std::uint32_t(p[c + 4]) * w[c + 4] >> 16));
            out[4 * x + c] = std::uint8_t(std::min(255, (v + 128) >> 8));
        }
    }
}

#if defined(TESSARY_AVX2)
// Output pixels i and i + 1 in the low halves of the two lanes, 16 bits a component.
TESSARY_AVX2 inline __m256i twoScaledPixels(const std::uint16_t* mixed, const std::int32_t* columns,
                                            const std::uint16_t* weights, int i) {
    // Sixteen bytes are two neighbouring mixed pixels, so the row must reach one pixel past the
    // column; m_readBytes counts it in.
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * columns[i]));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * columns[i + 1]));
    const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    const __m256i weighted = _mm256_mulhi_epu16(pairs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 8 * i)));
    // Shifting by 8 bytes within each lane puts the right pixel's share over the left one's, so
    // the low half holds their sum.
    return _mm256_add_epi16(weighted, _mm256_srli_si256(weighted, 8));
}

TESSARY_AVX2 void scaleRowAvx2(const std::uint16_t* mixed, const std::int32_t* columns, const std::uint16_t* weights,
                               std::uint8_t* out, int width) {
    const __m256i half = _mm256_set1_epi16(128);
    auto twoPixels = [&](int i) TESSARY_AVX2 { return twoScaledPixels(mixed, columns, weights, i); };
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Lane 0: pixels 0, 2 | 4, 6; lane 1: 1, 3 | 5, 7; packed, then put in order.
        const __m256i early = _mm256_unpacklo_epi64(twoPixels(x), twoPixels(x + 2));
        const __m256i late = _mm256_unpacklo_epi64(twoPixels(x + 4), twoPixels(x + 6));
        // Sums stay at or below 65280 + 128, so the addition does not wrap, and after the shift
        // the values fit a byte, so packing does not saturate.
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(early, half), 8),
                                                   _mm256_srli_epi16(_mm256_add_epi16(late, half), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permutevar8x32_epi32(packed, order));
    }
    // Only the per-output arrays advance; the columns count from the start of `mixed`.
    scaleRowScalar(mixed, columns + x, weights + 8 * x, out + 4 * x, width - x);
}
#endif

void scaleRow(const std::uint16_t* mixed, const std::int32_t* columns, const std::uint16_t* weights, std::uint8_t* out,
              int width) {
#if defined(TESSARY_AVX2)
    if (cpu::hasAvx2()) return scaleRowAvx2(mixed, columns, weights, out, width);
#endif
    scaleRowScalar(mixed, columns, weights, out, width);
}

// Premultiplied "over": d = s + (under, or d) × (1 − alpha of s).
void blendRowOver(const std::uint8_t* s, std::uint8_t* d, int width, const std::uint8_t* under) {
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        const int keep = 255 - s[3];
        // `under` is not advanced with x: it is a single four-byte pixel standing in for the
        // destination across the whole row.
        const std::uint8_t* b = under ? under : d;
        // Adding 127 rounds to nearest: s = 100 with alpha 128 over 200 gives 100 + (200 × 127 +
        // 127) / 255 = 200.
        for (int c = 0; c < 4; ++c) d[c] = std::uint8_t(std::min(255, s[c] + (b[c] * keep + 127) / 255));
    }
}

}  // namespace

// Two taps per axis need two pixels. At a scale of 0.5 neighbouring samples are two source pixels
// apart, and below that some pixels would never be read. NaN fails the comparisons.
bool PanelScaler::handles(Size pictureSize, double scaleX, double scaleY) {
    return pictureSize.width >= 2 && pictureSize.height >= 2 && scaleX > 0.5 && scaleY > 0.5 && std::isfinite(scaleX) &&
           std::isfinite(scaleY);
}

// Rounds exactly as draw does, so it names the pixels draw would write for the same rectangles.
// The result is empty when no pixel centre is inside, as for a span from 0.6 to 1.4.
Rect PanelScaler::coveredPixels(const Frame& dst, const Rect& dstRect, const Rect& clip) {
    if (dst.isNull() || !isFinite(dstRect) || !isFinite(clip)) return {};
    const Rect visible = dstRect.standardized().intersection(clip).intersection(dst.bounds());
    if (visible.isEmpty()) return {};
    const auto [x0, x1] = pixelsCentredIn(visible.minX(), visible.maxX());
    const auto [y0, y1] = pixelsCentredIn(visible.minY(), visible.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void PanelScaler::draw(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, const Rect& clip,
                       bool mirrored, const std::uint8_t* under) {
    if (src.isNull() || dst.isNull() || !isFinite(srcRect) || !isFinite(dstRect) || srcRect.isEmpty() || dstRect.isEmpty())
        return;
    const Rect from = srcRect.standardized(), to = dstRect.standardized();
    const double sx = to.width() / from.width(), sy = to.height() / from.height();
    if (!handles(src.size(), sx, sy)) return;
    const Rect visible = to.intersection(clip).intersection(dst.bounds());
    if (visible.isEmpty()) return;
    const auto [x0, x1] = pixelsCentredIn(visible.minX(), visible.maxX());
    const auto [y0, y1] = pixelsCentredIn(visible.minY(), visible.maxY());
    const int width = x1 - x0;
    if (width <= 0 || y1 <= y0) return;

    // The columns: the source pixel pairs and weights of every destination column, and the
    // span of source columns they read; the bands of one draw share them.
    const ColumnKey key{src.width(), from.x(), from.width(), to.x(), to.width(), x0, x1, mirrored};
    if (!(key == m_columnKey)) {
        m_columnKey = key;
        m_columns.resize(std::size_t(width));
        if (m_weights.size() < std::size_t(width) * 8) m_weights.resize(std::size_t(width) * 8);
        int first = src.width(), last = 0;
        for (int x = 0; x < width; ++x) {
            // Maps the pixel centre back to the source. At scale 2 the first pixel has offset
            // 0.25, left of the first source centre, so tapAt uses pixel 0 alone. Mirroring
            // measures from the right edge instead.
            const double offset = (x0 + x + 0.5 - to.x()) / sx;
            const Tap tap = tapAt(mirrored ? from.maxX() - offset : from.x() + offset, src.width());
            m_columns[std::size_t(x)] = tap.first;
            first = std::min(first, tap.first);
            last = std::max(last, tap.first + 1);
            // 256 << 8 is 65536, one too many for 16 bits, hence the cap. The tiny loss vanishes
            // in rounding: 65280 still comes out as 255.
            const auto w0 = std::uint16_t(std::min(65535, (256 - tap.weight) << 8));
            const auto w1 = std::uint16_t(std::min(65535, tap.weight << 8));
            std::fill_n(m_weights.begin() + 8 * x, 4, w0);
            std::fill_n(m_weights.begin() + 8 * x + 4, 4, w1);
        }
        // m_mixed begins at the first column read, so the indices are made relative to it.
        for (std::int32_t& c : m_columns) c -= first;
        m_firstColumn = first;
        // Columns 10 to 20 make 11 pixels, or 44 bytes; the rest of the source row is not mixed or
        // tested for opacity.
        m_readBytes = (last - first + 1) * 4;
    }
    const int firstColumn = m_firstColumn, readBytes = m_readBytes;
    // The buffers only grow, so bands of changing width do not reallocate each time.
    if (m_mixed.size() < std::size_t(readBytes)) m_mixed.resize(std::size_t(readBytes));
    if (m_row.size() < std::size_t(width) * 4) m_row.resize(std::size_t(width) * 4);

    for (int y = y0; y < y1; ++y) {
        const Tap tap = tapAt(from.y() + (y + 0.5 - to.y()) / sy, src.height());
        const bool opaque = mixRows(src.row(tap.first) + 4 * firstColumn, src.row(tap.first + 1) + 4 * firstColumn,
                                    tap.weight, m_mixed.data(), readBytes);
        // Opaque rows read make an opaque row: it replaces what the destination held.
        std::uint8_t* out = dst.row(y) + 4 * x0;
        // Otherwise the scaled row goes to m_row first, because blending still needs the
        // destination's old pixels when `under` is null.
        if (opaque) {
            scaleRow(m_mixed.data(), m_columns.data(), m_weights.data(), out, width);
        } else {
            scaleRow(m_mixed.data(), m_columns.data(), m_weights.data(), m_row.data(), width);
            blendRowOver(m_row.data(), out, width, under);
        }
    }
}

}  // namespace tessary
