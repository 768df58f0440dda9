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

}  // namespace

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
    // Mixed pixels, and a wider picture of opaque runs (taken eight at a time) with a few
    // translucent and clear pixels among them.
    Frame mostlyOpaque = randomPicture(37, 4, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 37; ++x)
            if ((x + 11 * y) % 13 != 0) {
                std::uint8_t* p = mostlyOpaque.pixel(x, y);
                p[0] = std::uint8_t(x * 7 + y);
                p[1] = std::uint8_t(255 - x * 5);
                p[2] = std::uint8_t(x * y * 3);
                p[3] = 255;
            }
    // Long opaque runs (taken sixteen at a time where the processor can), every value in each
    // channel, one translucent pixel in one of the runs.
    Frame longRuns = Frame::allocate(256, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = longRuns.pixel(x, y);
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(x * 3 + y);
            p[2] = std::uint8_t(255 - x);
            p[3] = y == 1 && x == 40 ? 128 : 255;
            if (p[3] != 255) p[0] = p[1] = p[2] = 100;
        }
    for (const Frame& src : {randomPicture(13, 6, 3), mostlyOpaque, longRuns}) {
        SCOPED_TRACE(src.width());
        Frame dst = Frame::allocate(src.width(), src.height());
        lookfilters::applyColorSteps(src, dst, steps);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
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
}

// The row-by-row neighbourhood blur gives what a 3 × 3 Gaussian blur picture (edges
// extended) would, in place too; sizes down to a single row and column.
TEST(LookFilters, NoiseReductionWithItsOwnNeighbourhoodBlur) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{2, 2}, std::pair{23, 9}}) {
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

namespace {

// src halved (2 × 2 averages, a last odd row or column averaged with itself) and scaled back
// to w × h bilinearly with pixel centres aligned, edges extended: weights 9, 3, 3, 1 of 16.
Frame referenceHalfBlur(const Frame& src, int passes) {
    const int w = src.width(), h = src.height(), sw = (w + 1) / 2, sh = (h + 1) / 2;
    Frame small = Frame::allocate(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 4; ++c) {
                const int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1), y0 = 2 * y, y1 = std::min(2 * y + 1, h - 1);
                small.pixel(x, y)[c] = std::uint8_t(
                    (src.pixel(x0, y0)[c] + src.pixel(x1, y0)[c] + src.pixel(x0, y1)[c] + src.pixel(x1, y1)[c] + 2) >> 2);
            }
    for (int n = 0; n < passes; ++n) lookfilters::binomial3x3(small, small);
    Frame up = Frame::allocate(w, h);
    // The nearer small index and its partner on the far side of the full-size pixel's centre.
    auto pair = [](int i, int n) {
        const int near = std::min(i / 2, n - 1);
        return std::pair{near, std::clamp(i % 2 ? near + 1 : near - 1, 0, n - 1)};
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto [ny, fy] = pair(y, sh);
            const auto [nx, fx] = pair(x, sw);
            for (int c = 0; c < 4; ++c)
                up.pixel(x, y)[c] = std::uint8_t((9 * small.pixel(nx, ny)[c] + 3 * small.pixel(fx, ny)[c] +
                                                  3 * small.pixel(nx, fy)[c] + small.pixel(fx, fy)[c] + 8) >>
                                                 4);
        }
    return up;
}

}  // namespace

// The one-pass smoothing is the noise reduction against the half-size light blur, the mix
// towards the (further) blurred picture and the colour steps, run one after the other: every
// pixel, in place and apart, odd sizes and partial vector runs, with and without blur passes.
TEST(LookFilters, SkinSmoothingIsItsStepsInOnePass) {
    lookfilters::ColorSteps curves;
    curves.curves = true;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            curves.table[std::size_t(c)][std::size_t(i)] = std::uint8_t(std::min(255, i * (c + 2) / 3));
    struct Case {
        int w, h;
        double sigma;
        int passes;  // at half size, for that sigma
        bool withCurves;
    };
    for (const Case& k : {Case{1, 1, 1.2, 0, true}, Case{2, 3, 1.2, 0, false}, Case{5, 4, 1.8, 1, true},
                          Case{17, 9, 1.2, 0, true}, Case{38, 21, 2.6, 3, true}, Case{64, 33, 3.0, 4, false}}) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h << " sigma " << k.sigma);
        const Frame src = randomPicture(k.w, k.h, unsigned(k.w * 7 + k.h));
        const lookfilters::Smoothing smoothing{0.04, 0.4, k.sigma, 0.3};
        const lookfilters::ColorSteps steps = k.withCurves ? curves : lookfilters::ColorSteps{};

        Frame expected = Frame::allocate(k.w, k.h);
        lookfilters::reduceNoise(src, referenceHalfBlur(src, 0), expected, smoothing.level, smoothing.sharpness);
        const Frame blurred = referenceHalfBlur(src, k.passes);
        lookfilters::ColorSteps mix = steps;
        mix.dissolveTarget = &blurred;
        mix.dissolveAmount = smoothing.amount;
        lookfilters::applyColorSteps(expected, expected, mix);

        Frame apart = Frame::allocate(k.w, k.h);
        lookfilters::smoothSkin(src, apart, smoothing, steps);
        expectSame(expected, apart);
        Frame inPlace = src.clone();
        lookfilters::smoothSkin(inPlace, inPlace, smoothing, steps);
        expectSame(expected, inPlace);
    }
}
