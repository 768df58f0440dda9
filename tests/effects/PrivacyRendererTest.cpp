#include "effects/PrivacyRenderer.h"

#include "platform/image/FrameMat.h"
#include "platform/image/ImageOps.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace tessary {
namespace {

using Kind = PrivacyTrack::Kind;

// Vertical black and white stripes 2 pixels wide: any blur turns them grey.
Frame stripes(int w, int h) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            const std::uint8_t v = (x / 2) % 2 ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return f;
}

// The spread of grey values in a pixel rectangle: about 127 for the stripes, near 0 once blurred.
double contrast(const Frame& f, cv::Rect r) {
    cv::Scalar mean, deviation;
    cv::meanStdDev(frameMat(f)(r), mean, deviation);
    return deviation[0];
}

bool samePixels(const Frame& a, const Frame& b, cv::Rect r) {
    return cv::norm(frameMat(a)(r), frameMat(b)(r), cv::NORM_INF) == 0;
}

TEST(PrivacyRendererTest, PicturesWithNothingToBlurComeBackThemselves) {
    const Frame picture = stripes(200, 100);
    PrivacyRenderer renderer;
    const std::vector<std::pair<const char*, std::vector<PrivacyTrack::Spot>>> cases = {
        {"no spots", {}},
        {"wholly outside", {{Rect(1.2, 0.2, 0.3, 0.3), Kind::text}, {Rect(-0.5, -0.5, 0.2, 0.2), Kind::face}}},
        {"under a pixel wide inside", {{Rect(0.5, 0.1, 0.9 / 200, 0.5), Kind::text}}},
        {"under a pixel high inside", {{Rect(0.1, 0.5, 0.5, 0.9 / 100), Kind::face}}},
        {"a sliver left inside after clipping", {{Rect(-0.3, 0.2, 0.304, 0.5), Kind::text}}},
    };
    for (const auto& [name, spots] : cases) {
        const Frame out = renderer.apply(picture, spots);
        EXPECT_EQ(out.data(), picture.data()) << name;
    }
}

TEST(PrivacyRendererTest, BlursOnlyInsideEachSpotAndLeavesTheInputAlone) {
    const Frame picture = stripes(400, 200);
    const Frame original = picture.clone();
    PrivacyRenderer renderer;
    // A text spot in the middle and a face spot sticking out over the right edge.
    const std::vector<PrivacyTrack::Spot> spots = {{Rect(0.25, 0.25, 0.25, 0.25), Kind::text},
                                                   {Rect(0.875, 0.5, 0.25, 0.5), Kind::face}};
    const Frame out = renderer.apply(picture, spots);
    ASSERT_FALSE(out.isNull());
    ASSERT_NE(out.data(), picture.data());
    EXPECT_TRUE(samePixels(picture, original, cv::Rect(0, 0, 400, 200))) << "the input picture was drawn on";

    const cv::Rect text(100, 50, 100, 50), face(350, 100, 50, 100);
    EXPECT_LT(contrast(out, text), 20);
    EXPECT_LT(contrast(out, face), 20);
    // Outside the spots not a pixel changed.
    EXPECT_TRUE(samePixels(out, original, cv::Rect(0, 0, 100, 200)));
    EXPECT_TRUE(samePixels(out, original, cv::Rect(200, 0, 150, 100)));
    EXPECT_TRUE(samePixels(out, original, cv::Rect(100, 100, 250, 100)));
}

TEST(PrivacyRendererTest, FlatPicturesStayFlatToTheSpotsEdges) {
    // Edge pixels are extended before blurring, so nothing fades in from outside the spot.
    Frame picture = Frame::allocate(120, 80);
    image::fill(picture, Color{0.2, 0.6, 0.4, 1});
    const Frame original = picture.clone();
    PrivacyRenderer renderer;
    const std::vector<PrivacyTrack::Spot> spots = {{Rect(0.1, 0.1, 0.5, 0.5), Kind::face},
                                                   {Rect(0.5, 0.6, 0.6, 0.6), Kind::text}};
    const Frame out = renderer.apply(picture, spots);
    EXPECT_LE(cv::norm(frameMat(out), frameMat(original), cv::NORM_INF), 1);
}

TEST(PrivacyRendererTest, OverlappingSpotsBlurTheUnblurredPictureAndTheLaterLiesOnTop) {
    const Frame picture = stripes(300, 200);
    PrivacyRenderer renderer;
    const PrivacyTrack::Spot first{Rect(0.1, 0.1, 0.5, 0.5), Kind::face};
    const PrivacyTrack::Spot second{Rect(0.3, 0.3, 0.4, 0.4), Kind::text};
    const Frame both = renderer.apply(picture, std::vector{first, second}).clone();
    const Frame secondAlone = renderer.apply(picture, std::vector{second}).clone();
    // The later spot's rectangle looks exactly as if it had been blurred alone.
    EXPECT_TRUE(samePixels(both, secondAlone, cv::Rect(90, 60, 120, 80)));
    // The part of the first spot outside the second is blurred too.
    EXPECT_LT(contrast(both, cv::Rect(30, 20, 60, 40)), 20);
}

}  // namespace
}  // namespace tessary
