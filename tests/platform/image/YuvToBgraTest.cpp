// Decoded 4:2:0 pictures into BGRA: against the formula worked out in double precision, and
// through BGRA and back, which must keep the picture (an export's untouched parts).
#include "platform/image/YuvConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace tessary;

namespace {

// Planes of a picture, rows longer than their samples as a decoder leaves them.
struct OwnedPlanes {
    int width, height, chromaWidth, chromaHeight;
    std::vector<std::uint8_t> y, cb, cr;
    int yStride, cStride;

    OwnedPlanes(int w, int h)
        : width(w), height(h), chromaWidth((w + 1) / 2), chromaHeight((h + 1) / 2), yStride(w + 29), cStride(chromaWidth + 13) {
        y.assign(std::size_t(yStride) * h, 0);
        cb.assign(std::size_t(cStride) * chromaHeight, 0);
        cr.assign(cb.size(), 0);
    }
    std::uint8_t& at(int plane, int x, int row) {
        auto& v = plane == 0 ? y : plane == 1 ? cb : cr;
        return v[std::size_t(row) * (plane == 0 ? yStride : cStride) + x];
    }
    int get(int plane, int x, int row) const { return const_cast<OwnedPlanes*>(this)->at(plane, x, row); }
    YuvPicture picture(YuvPicture::Matrix matrix, bool fullRange) const {
        YuvPicture p;
        p.planes = {y.data(), cb.data(), cr.data()};
        p.strides = {yStride, cStride, cStride};
        p.width = width;
        p.height = height;
        p.matrix = matrix;
        p.fullRange = fullRange;
        return p;
    }
};

// The upsampling filter and the matrix in double precision: chroma sample c with neighbours p
// and n becomes c + (p − n) / 8 on the first pixel of its pair and c − (p − n) / 8 on the
// second, rows first, edges repeated.
double chromaAt(const OwnedPlanes& s, int plane, int x, int row) {
    auto sample = [&](int cx, int cy) {
        return double(s.get(plane, std::clamp(cx, 0, s.chromaWidth - 1), std::clamp(cy, 0, s.chromaHeight - 1)));
    };
    auto vertical = [&](int cx) {
        const int j = row / 2;
        const double sign = row % 2 == 0 ? 1 : -1;
        return sample(cx, j) + sign * (sample(cx, j - 1) - sample(cx, j + 1)) / 8;
    };
    const int i = x / 2;
    const double sign = x % 2 == 0 ? 1 : -1;
    return vertical(i) + sign * (vertical(i - 1) - vertical(i + 1)) / 8;
}

std::array<double, 3> exactBgr(const OwnedPlanes& s, int x, int row, double kr, double kb, bool full) {
    const double kg = 1 - kr - kb;
    const double ys = full ? 1 : 255.0 / 219, cs = full ? 1 : 255.0 / 224, yo = full ? 0 : 16;
    const double luma = ys * (s.get(0, x, row) - yo);
    const double cb = cs * (chromaAt(s, 1, x, row) - 128), cr = cs * (chromaAt(s, 2, x, row) - 128);
    const double r = luma + 2 * (1 - kr) * cr, b = luma + 2 * (1 - kb) * cb;
    const double g = (luma - kr * r - kb * b) / kg;
    auto clip = [](double v) { return std::clamp(v, 0.0, 255.0); };
    return {clip(b), clip(g), clip(r)};
}

}  // namespace

// Noise in every plane, each matrix and range, over sizes with odd widths and heights.
TEST(YuvToBgra, NoiseIsWithinOneLevelOfTheFormula) {
    struct Case {
        const char* name;
        YuvPicture::Matrix matrix;
        bool full;
        double kr, kb;
    };
    const Case cases[] = {
        {"BT.709 video range", YuvPicture::Matrix::bt709, false, 0.2126, 0.0722},
        {"BT.709 full range", YuvPicture::Matrix::bt709, true, 0.2126, 0.0722},
        {"BT.601 video range", YuvPicture::Matrix::bt601, false, 0.299, 0.114},
        {"BT.601 full range", YuvPicture::Matrix::bt601, true, 0.299, 0.114},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 5}, {17, 9}, {600, 4}};
    for (const Case& c : cases)
        for (auto [w, h] : sizes) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            OwnedPlanes s(w, h);
            std::mt19937 random(unsigned(w * 7 + h));
            for (auto* v : {&s.y, &s.cb, &s.cr})
                for (auto& b : *v) b = std::uint8_t(random());
            const Frame out = Frame::allocate(w, h);
            ASSERT_TRUE(image::yuv420pToBgra(s.picture(c.matrix, c.full), out));
            double worst = 0;
            for (int row = 0; row < h; ++row)
                for (int x = 0; x < w; ++x) {
                    const auto want = exactBgr(s, x, row, c.kr, c.kb, c.full);
                    const std::uint8_t* p = out.pixel(x, row);
                    for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(p[k] - want[std::size_t(k)]));
                    ASSERT_EQ(p[3], 255);
                }
            EXPECT_LE(worst, 1.0);
        }
}

// A picture decoded to BGRA and converted back for the encoder keeps its samples: the filter's
// 2×2 block averages are the chroma it started from, where bilinear interpolation would blur
// it. Detailed but in-gamut chroma (sine waves at several frequencies, down to two samples per
// cycle) over mid-level luma texture.
TEST(YuvToBgra, RoundTripThroughBgraKeepsEverySample) {
    const int w = 97, h = 64;
    OwnedPlanes s(w, h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) s.at(0, x, row) = std::uint8_t(110 + 30 * std::sin(x * 0.7 + row * 0.3));
    for (int row = 0; row < s.chromaHeight; ++row)
        for (int x = 0; x < s.chromaWidth; ++x) {
            s.at(1, x, row) = std::uint8_t(128 + 14 * std::sin(x * std::acos(-1.0) * (row % 4 + 1) / 4));
            s.at(2, x, row) = std::uint8_t(128 + 14 * std::cos(row * 1.3 + x * 0.2));
        }
    const Frame bgra = Frame::allocate(w, h);
    ASSERT_TRUE(image::yuv420pToBgra(s.picture(YuvPicture::Matrix::bt709, false), bgra));
    OwnedPlanes back(w, h);
    image::bgraToYuv420p(bgra, back.y.data(), back.yStride, back.cb.data(), back.cStride, back.cr.data(), back.cStride);
    for (int plane = 0; plane < 3; ++plane) {
        const int pw = plane == 0 ? w : s.chromaWidth, ph = plane == 0 ? h : s.chromaHeight;
        int worst = 0, changed = 0;
        for (int row = 0; row < ph; ++row)
            for (int x = 0; x < pw; ++x) {
                const int d = std::abs(back.get(plane, x, row) - s.get(plane, x, row));
                worst = std::max(worst, d);
                changed += d != 0;
            }
        SCOPED_TRACE("plane " + std::to_string(plane));
        // The BGRA bytes are rounded: now and then a sample comes back a level or two off.
        EXPECT_LE(worst, 2);
        EXPECT_LE(changed, pw * ph / 20) << "at most one sample in twenty off at all";
    }
}

TEST(YuvToBgra, RefusesPicturesOfAnotherSize) {
    OwnedPlanes s(8, 8);
    const Frame out = Frame::allocate(8, 6);
    out.clear();
    EXPECT_FALSE(image::yuv420pToBgra(s.picture(YuvPicture::Matrix::bt709, false), out));
    EXPECT_EQ(out.pixel(0, 0)[3], 0);
    EXPECT_FALSE(image::yuv420pToBgra(YuvPicture(), out));
}
