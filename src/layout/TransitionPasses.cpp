// The whole-picture passes of the transition renderer: a warp, a lookup through its maps, a box
// blur along one axis and a Gaussian blur. Each writes into buffers the renderer keeps from
// frame to frame and shares its rows between two cores, so a transition allocates nothing once
// the frame size has settled (OpenCV's warps, remaps and filters allocate on every call).
#include "layout/TransitionRenderer.h"

#include "layout/PackedPixel.h"
#include "platform/image/FrameMat.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {
namespace {

constexpr int kRowBand = 16;     // rows per band handed to a core
constexpr int kColumnBand = 64;  // columns per band of a vertical blur

using packed::loadPixel;
using packed::mixPixels;

// out = the sum of 2r + 1 rows of bytes weighted by a symmetric kernel (weights in 1/256, the
// middle one at r), rounded: mirrored rows are added before they are weighted, and each tap is
// one pass over a row of 16-bit sums, compiled for AVX2 as well where the processor has it.
__attribute__((target_clones("avx2", "default"))) void symmetricSum(const std::uint8_t* const* taps,
                                                                    const std::uint16_t* weights, int r, int length,
                                                                    std::uint16_t* __restrict sums,
                                                                    std::uint8_t* __restrict out) {
    const std::uint16_t middle = weights[r];
    const std::uint8_t* __restrict centre = taps[r];
    for (int i = 0; i < length; ++i) sums[i] = std::uint16_t(128 + middle * centre[i]);
    for (int k = 0; k < r; ++k) {
        const std::uint16_t wk = weights[k];
        const std::uint8_t* __restrict a = taps[k];
        const std::uint8_t* __restrict b = taps[2 * r - k];
        for (int i = 0; i < length; ++i) sums[i] = std::uint16_t(sums[i] + wk * std::uint16_t(a[i] + b[i]));
    }
    for (int i = 0; i < length; ++i) out[i] = std::uint8_t(sums[i] >> 8);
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

void TransitionRenderer::remapped(const Frame& src, const Frame& dst) {
    const int W = dst.width(), H = dst.height(), sw = src.width(), sh = src.height();
    const std::uint8_t* from = src.data();
    const std::ptrdiff_t stride = src.stride();
    m_bands.run(H, kRowBand, [&](int y0, int y1, int) {
        for (int y = y0; y < y1; ++y) {
            const float* mx = m_mapX.ptr<float>(y);
            const float* my = m_mapY.ptr<float>(y);
            auto* out = reinterpret_cast<std::uint32_t*>(dst.row(y));
            for (int x = 0; x < W; ++x) {
                // Bilinear, pixel centres at integers, edges repeated; weights in 1/256.
                // Clamped to one pixel past the edges, where truncation past -1 is the floor.
                const float fx = std::clamp(mx[x], -1.0f, float(sw)), fy = std::clamp(my[x], -1.0f, float(sh));
                const int ix = int(fx + 1.0f) - 1, iy = int(fy + 1.0f) - 1;
                const auto wx = std::uint32_t((fx - float(ix)) * 256 + 0.5f),
                           wy = std::uint32_t((fy - float(iy)) * 256 + 0.5f);
                const int x0 = std::clamp(ix, 0, sw - 1), x1 = std::clamp(ix + 1, 0, sw - 1);
                const std::uint8_t* r0 = from + std::clamp(iy, 0, sh - 1) * stride;
                const std::uint8_t* r1 = from + std::clamp(iy + 1, 0, sh - 1) * stride;
                out[x] = mixPixels(mixPixels(loadPixel(r0 + 4 * x0), loadPixel(r0 + 4 * x1), wx),
                                   mixPixels(loadPixel(r1 + 4 * x0), loadPixel(r1 + 4 * x1), wx), wy);
            }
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
        const int b0 = 4 * x0, b1 = 4 * x1;
        std::uint32_t* sum = m_blurSums.data();
        std::fill(sum + b0, sum + b1, 0u);
        for (int i = -r; i <= r; ++i)
            if (const std::uint8_t* row = rowAt(i))
                for (int b = b0; b < b1; ++b) sum[b] += row[b];
        for (int y = 0; y < H; ++y) {
            std::uint8_t* out = const_cast<std::uint8_t*>(dst.ptr<std::uint8_t>(y));
            for (int b = b0; b < b1; ++b) out[b] = std::uint8_t(float(sum[b]) * inverse + 0.5f);
            if (y + 1 == H) break;
            const std::uint8_t* in = rowAt(y + r + 1);
            const std::uint8_t* gone = rowAt(y - r);
            if (in && gone)
                for (int b = b0; b < b1; ++b) sum[b] += std::uint32_t(in[b]) - gone[b];
            else if (in)
                for (int b = b0; b < b1; ++b) sum[b] += in[b];
            else if (gone)
                for (int b = b0; b < b1; ++b) sum[b] -= gone[b];
        }
    });
}

void TransitionRenderer::gaussian(const Frame& src, const Frame& dst, double sigma, float gain) {
    const int W = src.width(), H = src.height();
    if (!(sigma > 0) || !std::isfinite(sigma)) sigma = 0;
    // A blur this wide is worked on blocks of f × f pixels (about 2 to 3 pixels of sigma remain
    // on them), as image::gaussianBlur does, with the enlargement and the colour gain in one
    // pass (alpha kept: premultiplied components scale alike).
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
    float* blocks = grow(m_dimBlocks, std::size_t(sw * sh * 4));
    float* across = grow(m_dimAcross, std::size_t(sw * sh * 4));
    std::uint32_t* sums = grow(m_dimSums, std::size_t(sw * sh * 4));
    // Block means; the partial blocks at the right and bottom edges by their own pixel count.
    m_bands.run(sh, 2, [&](int from, int to, int) {
        for (int by = from; by < to; ++by) {
            std::uint32_t* acc = sums + std::size_t(by) * sw * 4;
            std::fill(acc, acc + 4 * sw, 0u);
            const int y0 = by * f, y1 = std::min(y0 + f, H);
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* row = src.row(y);
                for (int bx = 0; bx < sw; ++bx) {
                    const int x1 = std::min((bx + 1) * f, W);
                    std::uint32_t b = 0, g = 0, r = 0, a = 0;
                    for (int x = bx * f; x < x1; ++x)
                        b += row[4 * x], g += row[4 * x + 1], r += row[4 * x + 2], a += row[4 * x + 3];
                    acc[4 * bx] += b, acc[4 * bx + 1] += g, acc[4 * bx + 2] += r, acc[4 * bx + 3] += a;
                }
            }
            for (int bx = 0; bx < sw; ++bx) {
                const float n = float((std::min((bx + 1) * f, W) - bx * f) * (y1 - y0));
                for (int c = 0; c < 4; ++c) blocks[(by * sw + bx) * 4 + c] = float(acc[4 * bx + c]) / n;
            }
        }
    });
    // The rest of the Gaussian on the blocks: the box and the bilinear tent of the two size
    // changes add a variance of f²/4, which is left out. Edges repeated.
    const double s = std::sqrt(std::max(0.25, sigma * sigma / double(f * f) - 0.25));
    const int r = int(std::ceil(3 * s));
    float* kernel = grow(m_dimKernel, std::size_t(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i) total += kernel[i + r] = float(std::exp(-0.5 * i * i / (s * s)));
    for (int i = 0; i <= 2 * r; ++i) kernel[i] = float(kernel[i] / total);
    for (int by = 0; by < sh; ++by)
        for (int bx = 0; bx < sw; ++bx)
            for (int c = 0; c < 4; ++c) {
                float v = 0;
                for (int i = -r; i <= r; ++i) v += kernel[i + r] * blocks[(by * sw + std::clamp(bx + i, 0, sw - 1)) * 4 + c];
                across[(by * sw + bx) * 4 + c] = v;
            }
    for (int by = 0; by < sh; ++by)
        for (int bx = 0; bx < sw; ++bx)
            for (int c = 0; c < 4; ++c) {
                float v = 0;
                for (int i = -r; i <= r; ++i) v += kernel[i + r] * across[(std::clamp(by + i, 0, sh - 1) * sw + bx) * 4 + c];
                blocks[(by * sw + bx) * 4 + c] = v * (c == 3 ? 1.0f : gain);
            }
    // Enlarged bilinearly, block centres at the centres of whole blocks: each block row is first
    // widened to the frame's width, then every frame row mixes its two block rows.
    float* wide = grow(m_dimWide, std::size_t(sh) * std::size_t(W) * 4);
    for (int x = 0; x < W; ++x) {
        const double sx = std::clamp((x + 0.5) / f - 0.5, 0.0, double(sw - 1));
        const int i0 = std::min(int(sx), sw - 1), i1 = std::min(i0 + 1, sw - 1);
        const float w1 = float(sx - i0), w0 = 1 - w1;
        for (int by = 0; by < sh; ++by)
            for (int c = 0; c < 4; ++c)
                wide[(std::size_t(by) * W + x) * 4 + c] = w0 * blocks[(by * sw + i0) * 4 + c] +
                                                          w1 * blocks[(by * sw + i1) * 4 + c];
    }
    m_bands.run(H, kRowBand, [&, W, f, sh](int from, int to, int) {
        for (int y = from; y < to; ++y) {
            const double sy = std::clamp((y + 0.5) / f - 0.5, 0.0, double(sh - 1));
            const int j0 = std::min(int(sy), sh - 1), j1 = std::min(j0 + 1, sh - 1);
            const float w1 = float(sy - j0), w0 = 1 - w1;
            const float* a = wide + std::size_t(j0) * W * 4;
            const float* b = wide + std::size_t(j1) * W * 4;
            std::uint8_t* o = dst.row(y);
            for (int i = 0; i < 4 * W; ++i) o[i] = std::uint8_t(w0 * a[i] + w1 * b[i] + 0.5f);
        }
    });
}

void TransitionRenderer::smallGaussian(const Frame& src, const Frame& dst, double sigma, float gain) {
    const int W = src.width(), H = src.height();
    // Separable, at full size, edges repeated, in fixed point with weights in 1/256: each tap is
    // one pass over a row of 16-bit sums that vectorises, and each of the two passes rounds to
    // a level (under a level from the exact blur).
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
    if (m_smallRows.size() < std::size_t(bytesPerRow) * std::size_t(H))
        m_smallRows.resize(std::size_t(bytesPerRow) * std::size_t(H));
    for (auto& line : m_blurLine)
        if (line.size() < std::size_t(W + 2 * r)) line.resize(std::size_t(W + 2 * r));
    for (auto& sums : m_smallSums)
        if (sums.size() < std::size_t(bytesPerRow)) sums.resize(std::size_t(bytesPerRow));
    // The sizes are copied into each band's work: stores through byte pointers could otherwise
    // change them, as far as the compiler knows, and no loop over them would be vectorised.
    m_bands.run(H, kRowBand, [&, W, r, n, bytesPerRow](int y0, int y1, int worker) {
        std::uint32_t* line = m_blurLine[std::size_t(worker)].data();
        std::array<const std::uint8_t*, 2 * kMaxSmallRadius + 1> taps{};
        for (int y = y0; y < y1; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(src.row(y));
            for (int i = 0; i < r; ++i) line[i] = in[0], line[W + r + i] = in[W - 1];
            std::memcpy(line + r, in, std::size_t(W) * 4);
            for (int k = 0; k < n; ++k) taps[std::size_t(k)] = reinterpret_cast<const std::uint8_t*>(line + k);
            symmetricSum(taps.data(), w.data(), r, bytesPerRow, m_smallSums[std::size_t(worker)].data(),
                         m_smallRows.data() + std::size_t(y) * std::size_t(bytesPerRow));
        }
    });
    const auto colour = std::uint32_t(std::lround(std::clamp(gain, 0.0f, 1.0f) * 256));
    m_bands.run(H, kRowBand, [&, W, H, r, n, bytesPerRow, colour](int y0, int y1, int worker) {
        std::array<const std::uint8_t*, 2 * kMaxSmallRadius + 1> taps{};
        for (int y = y0; y < y1; ++y) {
            for (int k = 0; k < n; ++k)
                taps[std::size_t(k)] = m_smallRows.data() +
                                       std::size_t(std::clamp(y + k - r, 0, H - 1)) * std::size_t(bytesPerRow);
            std::uint8_t* out = dst.row(y);
            symmetricSum(taps.data(), w.data(), r, bytesPerRow, m_smallSums[std::size_t(worker)].data(), out);
            if (colour != 256)
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < 3; ++c) out[4 * x + c] = std::uint8_t((out[4 * x + c] * colour + 128) >> 8);
        }
    });
}

}  // namespace tessary
