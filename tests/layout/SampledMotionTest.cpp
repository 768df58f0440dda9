// The motion-blur average of the sampled transitions against the simple way: every given
// sample warped at full size with OpenCV's bilinear warp and averaged in floating point.
#include "layout/SampledMotion.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <span>
#include <vector>

using namespace tessary;

namespace {

constexpr int W = 540, H = 960, samples = 20;

// Edges of every direction, gradients, a colour wave and a camera's grain (a few levels of
// noise on every pixel), opaque.
Frame testPicture() {
    Frame f = Frame::allocate(W, H);
    std::mt19937 random(5);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            const bool check = ((x / 40) + (y / 40)) % 2 == 0;
            const int noise = int(random() % 9) - 4;
            p[0] = std::uint8_t(std::clamp((check ? 200 : 40) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(int(255.0 * y / H) + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.05 + y * 0.02)), 0, 255));
            p[3] = 255;
        }
    return f;
}

cv::Matx33d aboutCentre(const cv::Matx33d& m) {
    const cv::Matx33d to{1, 0, W / 2.0, 0, 1, H / 2.0, 0, 0, 1}, from{1, 0, -W / 2.0, 0, 1, -H / 2.0, 0, 0, 1};
    return to * m * from;
}
cv::Matx33d scaled(double s) { return aboutCentre({s, 0, 0, 0, s, 0, 0, 0, 1}); }
cv::Matx33d turnedAndScaled(double radians, double s) {
    const double c = std::cos(radians) * s, n = std::sin(radians) * s;
    return aboutCentre({c, n, 0, -n, c, 0, 0, 0, 1});
}
// A card turned about its vertical axis: the right edge recedes by `depth` pixels.
cv::Matx33d turnedCard(double depth) {
    const cv::Point2f from[] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    const cv::Point2f to[] = {{float(depth * 0.3), 0},
                              {float(W - depth), float(depth * 0.8)},
                              {float(W - depth), float(H - depth * 0.8)},
                              {float(depth * 0.3), H}};
    return cv::Matx33d(cv::getPerspectiveTransform(from, to));
}

// A card whose left edge stays at x = 100 while its right edge swings from 40 to 160 pixels
// away, leaning back: narrow, shrunken across the turn, and moving little at its left edge.
cv::Matx33d narrowCard(double s) {
    const float right = float(140 + 120 * s);
    const cv::Point2f from[] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    const cv::Point2f to[] = {{100, 0}, {right, 30}, {right, H - 30}, {100, H}};
    return cv::Matx33d(cv::getPerspectiveTransform(from, to));
}
// The same card mirrored: its right edge stays.
cv::Matx33d narrowCardOnTheRight(double s) { return cv::Matx33d(-1, 0, W, 0, 1, 0, 0, 0, 1) * narrowCard(s); }

cv::Mat reference(const cv::Mat& src, const std::vector<PictureMotion>& motions) {
    cv::Mat sum = cv::Mat::zeros(H, W, CV_32FC4), moved, movedF;
    for (const PictureMotion& m : motions) {
        const int border = m.tiled ? cv::BORDER_WRAP : m.clamped ? cv::BORDER_REPLICATE : cv::BORDER_CONSTANT;
        if (m.map(2, 0) != 0 || m.map(2, 1) != 0)
            cv::warpPerspective(src, moved, m.map, src.size(), cv::INTER_LINEAR, border, cv::Scalar::all(0));
        else
            cv::warpAffine(src, moved, cv::Mat(m.map).rowRange(0, 2), src.size(), cv::INTER_LINEAR, border,
                           cv::Scalar::all(0));
        moved.convertTo(movedF, CV_32FC4);
        sum += movedF;
    }
    return sum / double(motions.size());
}

}  // namespace

// Each case: the motion at time s in [0, 1] across the sample window, whether the picture is
// tiled, and the size the average should be worked at.
TEST(SampledMotion, WithinTwoLevelsOnAverageOfEverySampleAtFullSize) {
    struct Case {
        const char* name;
        std::function<cv::Matx33d(double)> map;
        bool tiled;
        int step;
    };
    const std::vector<Case> cases{
        {"standing still", [](double) { return cv::Matx33d::eye(); }, false, 1},
        {"a fifth of a pixel", [](double s) { return scaled(1 + 0.0004 * s); }, false, 1},
        {"zoom near the window's edge", [](double s) { return scaled(1.01 + 0.008 * s); }, false, 1},
        {"zoom at speed", [](double s) { return scaled(1.2 + 0.15 * s); }, false, 2},
        {"spin, tiled", [](double s) { return turnedAndScaled(0.3 + 0.12 * s, 1.3); }, true, 2},
        {"slow spin, tiled", [](double s) { return turnedAndScaled(0.001 + 0.006 * s, 1.01); }, true, 1},
        {"pull shrinking, tiled", [](double s) { return scaled(0.5 - 0.05 * s); }, true, 2},
        {"pull shrinking fast, tiled", [](double s) { return scaled(0.76 - 0.14 * s); }, true, 2},
        {"pull shrinking slowly, tiled", [](double s) { return scaled(0.5 - 0.008 * s); }, true, 1},
        {"shrinking at speed", [](double s) { return scaled(0.7 - 0.1 * s); }, false, 2},
        {"card turning", [](double s) { return turnedCard(60 + 40 * s); }, false, 2},
        {"card turning slowly", [](double s) { return turnedCard(60 + 4 * s); }, false, 1},
        {"narrow card", narrowCard, false, 2},
        {"narrow card on the right", narrowCardOnTheRight, false, 2},
    };
    const Frame src = testPicture();
    const cv::Mat srcMat(H, W, CV_8UC4, src.data(), std::size_t(src.stride()));
    SampledMotion motion;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PictureMotion> motions;
        for (int i = 0; i < samples; ++i) motions.push_back({c.map(double(i) / (samples - 1)), c.tiled});
        EXPECT_EQ(SampledMotion::plan(motions, W, H).step, c.step);
        const Frame out = Frame::allocate(W, H);
        motion.average(src, out, motions);
        const cv::Mat want = reference(srcMat, motions);
        const cv::Mat got(H, W, CV_8UC4, out.data(), std::size_t(out.stride()));
        cv::Mat gotF;
        got.convertTo(gotF, CV_32FC4);
        const cv::Scalar diff = cv::mean(cv::abs(gotF - want));
        for (int ch = 0; ch < 4; ++ch) EXPECT_LE(diff[ch], 2.0) << "channel " << ch;
    }
}

// Nothing moves at the centre of a zoom: there the average is the middle sample alone, to the
// level, while the corners, which travel several pixels, are averaged.
TEST(SampledMotion, WhereThePictureMovesUnderHalfAPixelItIsDrawnFromTheMiddleSample) {
    std::vector<PictureMotion> motions;
    for (int i = 0; i < samples; ++i) motions.push_back({scaled(1.01 + 0.008 * i / (samples - 1)), false});
    const SampledMotion::Plan plan = SampledMotion::plan(motions, W, H);
    ASSERT_EQ(plan.step, 1);
    ASSERT_GT(plan.samples, 2);
    // The middle one of the samples the plan takes, evenly through the given motions.
    const auto middleIndex = std::size_t(std::lround(double(plan.samples / 2) * (samples - 1) / (plan.samples - 1)));
    const Frame src = testPicture();
    const Frame averaged = Frame::allocate(W, H), middle = Frame::allocate(W, H);
    SampledMotion motion;
    motion.average(src, averaged, motions);
    motion.average(src, middle, std::span(motions).subspan(middleIndex, 1));
    auto block = [](const Frame& f, int x0, int y0) {
        return cv::Mat(H, W, CV_8UC4, f.data(), std::size_t(f.stride()))(cv::Rect(x0, y0, 32, 32)).clone();
    };
    // Within 30 pixels of the centre every point travels under a quarter of a pixel.
    const cv::Mat centreDiff = block(averaged, W / 2 - 14, H / 2 - 16) != block(middle, W / 2 - 14, H / 2 - 16);
    EXPECT_EQ(cv::countNonZero(centreDiff.reshape(1)), 0);
    const cv::Mat cornerDiff = block(averaged, 0, 0) != block(middle, 0, 0);
    EXPECT_GT(cv::countNonZero(cornerDiff.reshape(1)), 0);
}

TEST(SampledMotion, FewerSamplesForLessTravelAndHalfSizeForMore) {
    auto plan = [](double travel) {
        std::vector<PictureMotion> motions;
        for (int i = 0; i < samples; ++i)
            motions.push_back({cv::Matx33d{1, 0, travel * i / (samples - 1), 0, 1, 0, 0, 0, 1}, true});
        return SampledMotion::plan(motions, W, H);
    };
    EXPECT_EQ(plan(0.3).samples, 1);
    EXPECT_EQ(plan(3).samples, 3);
    EXPECT_EQ(plan(3).step, 1);
    EXPECT_EQ(plan(12).step, 1);
    EXPECT_EQ(plan(12).samples, 9);
    EXPECT_EQ(plan(60).step, 2);
    EXPECT_EQ(plan(60).samples, 20);
    EXPECT_EQ(plan(500).samples, samples) << "never more than given";
}

TEST(SampledMotion, AShrunkenPictureAtHalfSizeReadsAHalvedSource) {
    std::vector<PictureMotion> motions;
    for (int i = 0; i < samples; ++i) motions.push_back({scaled(0.5 - 0.05 * i / (samples - 1)), true});
    EXPECT_TRUE(SampledMotion::plan(motions, W, H).halfSource);
    EXPECT_EQ(SampledMotion::plan(motions, W, H, false).step, 1) << "a source of odd size is read at full size";
    std::vector<PictureMotion> enlarged;
    for (int i = 0; i < samples; ++i) enlarged.push_back({scaled(1.2 + 0.15 * i / (samples - 1)), false});
    EXPECT_EQ(SampledMotion::plan(enlarged, W, H).step, 2);
    EXPECT_FALSE(SampledMotion::plan(enlarged, W, H).halfSource);
}

// One sample (the motion drawn as it stands): every pixel against OpenCV's bilinear warp, so a
// fault in the arithmetic of the taps or weights shows even where an average would hide it.
// The taps are weighted in 1/64 of a pixel vertically and 1/256 horizontally (OpenCV: 1/32 on
// both) and a perspective is divided exactly every 16 pixels only, so a hard edge may differ by
// a few levels; the mean stays well under one.
TEST(SampledMotion, OneSampleWithinAFewLevelsOfOpenCVsWarpAtEveryPixel) {
    struct Case {
        const char* name;
        cv::Matx33d map;
        bool tiled;
        bool clamped = false;
    };
    const std::vector<Case> cases{
        {"a third of a pixel across and down", {1, 0, 0.33, 0, 1, 0.71, 0, 0, 1}, false},
        {"enlarged", scaled(1.37), false},
        {"shrunk, tiled", scaled(0.61), true},
        {"shrunk, transparent around", scaled(0.61), false},
        {"turned, tiled", turnedAndScaled(0.4, 1.1), true},
        {"turned the other way, shrunk", turnedAndScaled(-2.5, 0.8), true},
        {"moved past the left edge, tiled", {1, 0, -700.4, 0, 1, 1300.6, 0, 0, 1}, true},
        {"card turning", turnedCard(80), false},
        {"moved past the top left, edge continued", {1.2, 0, 40.3, 0, 1.2, 25.8, 0, 0, 1}, false, true},
        {"shrunk, edge continued", scaled(0.61), false, true},
        {"card turning, edge continued", turnedCard(80), false, true},
    };
    const Frame src = testPicture();
    const cv::Mat srcMat(H, W, CV_8UC4, src.data(), std::size_t(src.stride()));
    SampledMotion motion;
    const Frame out = Frame::allocate(W, H);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PictureMotion> one{{c.map, c.tiled, c.clamped}};
        motion.average(src, out, one);
        cv::Mat want;
        reference(srcMat, one).convertTo(want, CV_8UC4);
        const cv::Mat got(H, W, CV_8UC4, out.data(), std::size_t(out.stride()));
        cv::Mat diff;
        cv::absdiff(got, want, diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        const cv::Scalar mean = cv::mean(diff);
        EXPECT_LE(worst, 8) << "largest difference";
        for (int ch = 0; ch < 4; ++ch) EXPECT_LE(mean[ch], 0.5) << "channel " << ch;
    }
}

// Laid over a backdrop, the average is the plain average composited over it, to the byte, and
// the backdrop stays as it was wherever the card cannot reach. One object draws a run of
// averages of unlike extents (wide, narrow, tiled over the whole frame) so that what one leaves
// in its buffers cannot show in the next.
// A perspective map is the same map at any overall scale of its matrix (the turn of a card
// comes so scaled from one side of its anchor and not from the other): the plan is the same.
TEST(SampledMotion, APerspectiveMatrixsScaleLeavesThePlanAlone) {
    for (auto card : {narrowCard, narrowCardOnTheRight, +[](double s) { return turnedCard(60 + 40 * s); }}) {
        std::vector<PictureMotion> motions;
        for (int i = 0; i < samples; ++i) motions.push_back({card(double(i) / (samples - 1))});
        const SampledMotion::Plan plain = SampledMotion::plan(motions, W, H);
        for (double k : {0.05, 0.5, 3.0, 40.0}) {
            std::vector<PictureMotion> scaledMotions = motions;
            for (PictureMotion& m : scaledMotions) m.map = m.map * k;
            const SampledMotion::Plan p = SampledMotion::plan(scaledMotions, W, H);
            EXPECT_EQ(p.step, plain.step) << k;
            EXPECT_EQ(p.samples, plain.samples) << k;
            EXPECT_EQ(p.halfSource, plain.halfSource) << k;
            EXPECT_EQ(p.sharp, plain.sharp) << k;
        }
    }
}

TEST(SampledMotion, LaidOverABackdropItIsThePlainAverageCompositedOverIt) {
    struct Case {
        const char* name;
        std::function<cv::Matx33d(double)> map;
        bool tiled;
        bool over;
    };
    const std::vector<Case> cases{
        {"narrow card", narrowCard, false, true},
        {"card turning", [](double s) { return turnedCard(60 + 40 * s); }, false, true},
        {"narrow card after a wide one", narrowCard, false, true},
        {"narrow card on the right", narrowCardOnTheRight, false, true},
        {"spin, tiled, written", [](double s) { return turnedAndScaled(0.3 + 0.12 * s, 1.3); }, true, false},
        {"narrow card after the whole frame", narrowCard, false, true},
        {"card turning slowly", [](double s) { return turnedCard(60 + 4 * s); }, false, true},
    };
    const Frame src = testPicture();
    Frame backdrop = Frame::allocate(W, H);
    cv::Mat backdropMat(H, W, CV_8UC4, backdrop.data(), std::size_t(backdrop.stride()));
    cv::flip(cv::Mat(H, W, CV_8UC4, src.data(), std::size_t(src.stride())), backdropMat, -1);
    SampledMotion motion;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PictureMotion> motions;
        for (int i = 0; i < samples; ++i) motions.push_back({c.map(double(i) / (samples - 1)), c.tiled});
        const Frame got = backdrop.clone();
        if (!c.over) {
            motion.average(src, got, motions);
            continue;
        }
        motion.averageOver(src, got, motions);
        // The plain average of a fresh object, composited.
        SampledMotion fresh;
        const Frame card = Frame::allocate(W, H), want = backdrop.clone();
        fresh.average(src, card, motions);
        image::composite(card, want, {0, 0});
        const cv::Mat gotMat(H, W, CV_8UC4, got.data(), std::size_t(got.stride()));
        const cv::Mat wantMat(H, W, CV_8UC4, want.data(), std::size_t(want.stride()));
        EXPECT_EQ(cv::countNonZero(cv::Mat(gotMat != wantMat).reshape(1)), 0);
        // The card leaves most of the frame to the backdrop.
        EXPECT_GT(cv::countNonZero(cv::Mat(gotMat == backdropMat).reshape(1)), W * H);
    }
    // The cases reach both ways a card is drawn: at full size and at half size. A card always
    // reads the source itself, however narrow it is turned.
    std::vector<PictureMotion> narrow, wide, slow;
    for (int i = 0; i < samples; ++i) {
        const double s = double(i) / (samples - 1);
        narrow.push_back({narrowCard(s)}), wide.push_back({turnedCard(60 + 40 * s)}), slow.push_back({turnedCard(60 + 4 * s)});
    }
    const SampledMotion::Plan narrowPlan = SampledMotion::plan(narrow, W, H);
    EXPECT_EQ(narrowPlan.step, 2);
    EXPECT_FALSE(narrowPlan.halfSource);
    EXPECT_EQ(SampledMotion::plan(wide, W, H).step, 2);
    EXPECT_EQ(SampledMotion::plan(slow, W, H).step, 1);
}
