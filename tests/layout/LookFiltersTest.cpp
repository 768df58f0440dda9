#include "layout/LookFilters.h"
#include "platform/image/FrameMat.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

using namespace tessary;

namespace {

// Random premultiplied pixels: opaque, translucent and clear ones mixed, in frames whose
// widths leave partial sixteen-byte runs at the end of each row.
Frame randomPicture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            const int kind = int(rng() % 4);
            const int a = kind == 0 ? 0 : (kind == 1 ? int(rng() % 256) : 255);
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(a ? rng() % (a + 1) : 0);
            p[3] = std::uint8_t(a);
        }
    return f;
}

// The filters' arithmetic one byte at a time, as written down.
void referenceReduceNoise(const Frame& s, const Frame& b, const Frame& d, int threshold, int amount) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const std::uint8_t* ps = s.pixel(x, y);
            const std::uint8_t* pb = b.pixel(x, y);
            std::uint8_t* pd = d.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const int diff = ps[c] - pb[c];
                const int sharpened = std::clamp(ps[c] + ((diff * amount + 32768) >> 16), 0, 255);
                pd[c] = std::uint8_t(std::abs(diff) <= threshold ? pb[c] : sharpened);
            }
            for (int c = 0; c < 3; ++c) pd[c] = std::min(pd[c], pd[3]);
        }
}

void expectSame(const Frame& a, const Frame& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(a.pixel(x, y)[c], b.pixel(x, y)[c]) << "pixel " << x << "," << y << " channel " << c;
}

} // namespace

TEST(LookFilters, NoiseReductionMatchesItsFormulaOnEveryPixel) {
    for (const int width : {1, 3, 4, 5, 17, 37}) {
        for (const double sharpness : {0.4, -0.3, 0.7}) {  // 0.7 exceeds the sixteen-bit fast path
            SCOPED_TRACE(testing::Message() << "width " << width << " sharpness " << sharpness);
            const Frame src = randomPicture(width, 7, unsigned(width));
            const Frame blurred = randomPicture(width, 7, unsigned(width) + 100);
            Frame expected = Frame::allocate(width, 7), actual = Frame::allocate(width, 7);
            referenceReduceNoise(src, blurred, expected, int(std::lround(0.035 * 255)), int(std::lround(sharpness * 65536)));
            lookfilters::reduceNoise(src, blurred, actual, 0.035, sharpness);
            expectSame(expected, actual);
        }
    }
}

TEST(LookFilters, DissolveMatchesItsFormulaInPlaceAndApart) {
    for (const int width : {2, 5, 19}) {
        for (const double amount : {0.0, 0.14, 0.35, 0.8}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " amount " << amount);
            const Frame src = randomPicture(width, 5, 7);
            const Frame target = randomPicture(width, 5, 8);
            const int t16 = int(std::lround(amount * 65536));
            // Dissolve alone leaves opaque pixels at the mix; others go through straight
            // colours and back, which is checked here only for the opaque and clear ones.
            lookfilters::ColorSteps steps;
            steps.dissolveTarget = &target;
            steps.dissolveAmount = amount;
            Frame apart = Frame::allocate(width, 5);
            lookfilters::applyColorSteps(src, apart, steps);
            Frame inPlace = src.clone();
            lookfilters::applyColorSteps(inPlace, inPlace, steps);
            expectSame(apart, inPlace);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x) {
                    int mixed[4];
                    for (int c = 0; c < 4; ++c) {
                        const int v = src.pixel(x, y)[c];
                        mixed[c] = v + (((target.pixel(x, y)[c] - v) * t16 + 32768) >> 16);
                    }
                    if (mixed[3] != 255 && mixed[3] != 0) continue;
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(apart.pixel(x, y)[c], mixed[3] ? mixed[c] : 0) << x << "," << y << " channel " << c;
                }
        }
    }
}

TEST(LookFilters, CurvesOnOpaqueAndTranslucentPixels) {
    lookfilters::ColorSteps steps;
    steps.curves = true;
    for (int i = 0; i < 256; ++i) {
        steps.table[0][i] = std::uint8_t(255 - i);
        steps.table[1][i] = std::uint8_t(i / 2);
        steps.table[2][i] = std::uint8_t(std::min(255, i + 40));
    }
    const Frame src = randomPicture(13, 6, 3);
    Frame dst = Frame::allocate(13, 6);
    lookfilters::applyColorSteps(src, dst, steps);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 13; ++x) {
            const std::uint8_t* s = src.pixel(x, y);
            const std::uint8_t* d = dst.pixel(x, y);
            const int a = s[3];
            ASSERT_EQ(d[3], a);
            for (int c = 0; c < 3; ++c) {
                const int table = 2 - c;  // memory order B, G, R; tables red, green, blue
                int expected = 0;
                if (a == 255) expected = steps.table[table][s[c]];
                else if (a > 0) {
                    const int straight = std::min(255, (s[c] * 255 + a / 2) / a);
                    expected = (steps.table[table][straight] * a + 127) / 255;
                }
                ASSERT_EQ(d[c], expected) << x << "," << y << " channel " << c;
            }
        }
}

// The row-by-row neighbourhood blur gives what a 3 × 3 Gaussian blur picture (edges
// extended) would, in place too; sizes down to a single row and column.
TEST(LookFilters, NoiseReductionWithItsOwnNeighbourhoodBlur) {
    for (const auto [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{2, 2}, std::pair{23, 9}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const Frame src = randomPicture(w, h, unsigned(w * 31 + h));
        Frame blurred = Frame::allocate(w, h);
        cv::Mat b = frameMat(blurred);
        cv::GaussianBlur(frameMat(src), b, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
        Frame expected = Frame::allocate(w, h), actual = Frame::allocate(w, h);
        lookfilters::reduceNoise(src, blurred, expected, 0.025, 0.4);
        lookfilters::reduceNoise3x3(src, actual, 0.025, 0.4);
        expectSame(expected, actual);
        Frame inPlace = src.clone();
        lookfilters::reduceNoise3x3(inPlace, inPlace, 0.025, 0.4);
        expectSame(expected, inPlace);
    }
}
