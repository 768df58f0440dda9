#include "layout/MotionBlur.h"
#include "layout/ZoomMath.h"

#include "layout/FrameEffectsPixels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

Frame uniform(int w, int h, int value) {
    Frame f = Frame::allocate(w, h);
    image::fill(f, Color{value / 255.0, value / 255.0, value / 255.0, 1});
    return f;
}

}  // namespace

TEST(MotionBlurAverage, IdenticalSamplesGiveThatPicture) {
    const Frame picture = patternFrame(37, 23);
    for (int n : {2, 3, 20, MotionBlur::maxSamples}) {
        std::vector<Frame> samples(std::size_t(n), picture);
        Frame out = Frame::allocate(37, 23);
        ASSERT_TRUE(MotionBlur::average(samples, out));
        EXPECT_TRUE(samePixels(out, picture)) << n << " samples";
    }
}

TEST(MotionBlurAverage, SumsAtMoreThanEightBits) {
    // Nineteen samples of 1 and one of 2: weighting each by 1/20 in 8 bits would lose them all.
    // Each case: the sample values and the expected rounded mean.
    struct Case {
        std::vector<int> values;
        int mean;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, 1},
        {{0, 255}, 128},
        {{10, 10, 11}, 10},
        {{200, 201, 201, 201}, 201},
        {std::vector<int>(28, 255), 255},
    };
    for (const auto& c : cases) {
        std::vector<Frame> samples;
        for (int v : c.values) samples.push_back(uniform(9, 5, v));
        Frame out = Frame::allocate(9, 5);
        ASSERT_TRUE(MotionBlur::average(samples, out));
        EXPECT_EQ(at(out, 4, 2), (Bgra{c.mean, c.mean, c.mean, 255})) << c.values.size() << " samples";
        EXPECT_EQ(at(out, 8, 4), at(out, 0, 0));
    }
}

TEST(MotionBlurAverage, EdgeCountsAndSizes) {
    const Frame a = uniform(8, 8, 100), b = uniform(8, 8, 50);
    // The destination may be one of the samples.
    std::vector<Frame> two{a.clone(), b};
    ASSERT_TRUE(MotionBlur::average(two, two[0]));
    EXPECT_EQ(at(two[0], 3, 3)[0], 75);

    // One sample is the picture itself; none gives the empty (transparent) picture.
    Frame out = uniform(8, 8, 7);
    std::vector<Frame> one{a};
    ASSERT_TRUE(MotionBlur::average(one, out));
    EXPECT_TRUE(samePixels(out, a));
    ASSERT_TRUE(MotionBlur::average({}, out));
    EXPECT_EQ(at(out, 1, 1), (Bgra{0, 0, 0, 0}));

    // A sample of another size changes nothing.
    Frame kept = uniform(8, 8, 9);
    std::vector<Frame> mixed{a, uniform(8, 7, 0)};
    EXPECT_FALSE(MotionBlur::average(mixed, kept));
    EXPECT_EQ(at(kept, 0, 0)[0], 9);
}

TEST(MotionBlurAverage, AZoomWithinTheToleranceIsOneSample) {
    // A zoom of factor 1, or a hair above it, moves nothing: one sample, the very picture.
    for (double scale : {1.0, 1.0005}) {
        const double movement = ZoomMath::movement(std::nullopt, ZoomView{scale, {0.3, 0.7}}) * 1080;
        EXPECT_EQ(MotionBlur::samples(movement), 1) << scale;
    }
    EXPECT_GT(MotionBlur::samples(ZoomMath::movement(std::nullopt, ZoomView{1.01, {0.5, 0.5}}) * 1080), 1);
}
