#include "layout/TransitionKind.h"
#include "layout/TransitionRenderer.h"

#include "layout/FrameEffectsPixels.h"

#if defined(TESSARY_HEAP_COUNTER)
#include "support/HeapCounter.h"
#endif

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

using namespace tessary;
using namespace tessary::test;

namespace {

PlacedTransition placed(TransitionKind kind, CutTransition::Place place, double time, double length) {
    PlacedTransition p;
    p.kind = kind;
    p.place = place;
    p.time = time;
    p.length = length;
    return p;
}

PlacedTransition cutAt(TransitionKind kind, double time = 5, double length = 0.7) {
    return placed(kind, CutTransition::Place::cut, time, length);
}

Frame uniform(int w, int h, Color c) {
    Frame f = Frame::allocate(w, h);
    image::fill(f, c);
    return f;
}

// Left half red, right half blue.
Frame halves(int w, int h) {
    Frame f = uniform(w, h, {0, 0, 1, 1});
    image::fillRect(f, Rect(0, 0, w / 2, h), Color{1, 0, 0, 1});
    return f;
}

}  // namespace

TEST(TransitionRenderer, EveryKindDrawsAtMidProgressAndLeavesTheEdgesAlone) {
    TransitionRenderer renderer;
    const Frame picture = patternFrame(216, 384);
    for (TransitionKind kind : allTransitionKinds()) {
        const PlacedTransition t = cutAt(kind);
        // Half way in, before and after the cut: the picture changes.
        for (double x : {-0.5, 0.5}) {
            Frame f = picture.clone();
            renderer.draw(f, t, x, 5 + x * 0.35);
            EXPECT_FALSE(samePixels(f, picture)) << rawValue(kind) << " x " << x;
        }
        // Strength at or below 0.002, a progress that is not a number, or a tiny picture: unchanged.
        for (double x : {0.999, -0.9985, std::nan(""), double(INFINITY)}) {
            Frame f = picture.clone();
            renderer.draw(f, t, x, 5);
            EXPECT_TRUE(samePixels(f, picture)) << rawValue(kind) << " x " << x;
        }
        for (int side : {1, 2}) {
            Frame tiny = patternFrame(side, 40);
            const Frame before = tiny.clone();
            renderer.draw(tiny, t, 0, 5);
            EXPECT_TRUE(samePixels(tiny, before)) << rawValue(kind) << " " << side << " pixels wide";
        }
        // A window without length is never active.
        Frame f = picture.clone();
        const PlacedTransition empty = cutAt(kind, 5, 0);
        EXPECT_FALSE(renderer.apply(f, 5, std::span(&empty, 1)));
        EXPECT_TRUE(samePixels(f, picture));
    }
}

TEST(TransitionRenderer, WhipAtTheStartShowsTheWrappedPictureShifted) {
    // At the first frame of a start whip the picture is moved right by 0.85 of its width and
    // wraps round, blurred along the motion: red now covers [0.85, 1) and [0, 0.35) of the
    // width, blue [0.35, 0.85). Unmoved, 0.35 would lie deep in the red half.
    const int W = 1080, H = 64;
    TransitionRenderer renderer;
    Frame f = halves(W, H);
    const PlacedTransition whip = placed(TransitionKind::whip, CutTransition::Place::start, 0, 1);
    ASSERT_TRUE(renderer.apply(f, 0, std::span(&whip, 1)));
    EXPECT_EQ(at(f, int(0.1 * W), 30), (Bgra{0, 0, 255, 255})) << "middle of the wrapped red";
    EXPECT_EQ(at(f, int(0.6 * W), 30), (Bgra{255, 0, 0, 255})) << "middle of the blue";
    const Bgra edge = at(f, int(0.35 * W), 30);
    EXPECT_NEAR(edge[0], 128, 4) << "the moved edge is half red, half blue";
    EXPECT_NEAR(edge[2], 128, 4);
    const Bgra wrapped = at(f, int(0.85 * W), 30);
    EXPECT_NEAR(wrapped[0], 128, 4) << "the wrapped edge";
}

TEST(TransitionRenderer, StartFadeOverOneSecond) {
    const Frame picture = uniform(40, 40, {1, 1, 1, 1});
    const PlacedTransition fade = placed(TransitionKind::fade, CutTransition::Place::start, 0, 1);
    struct Case {
        double t;
        bool active;
        int value;
    } cases[] = {
        {0, true, 0},      // black
        {0.5, true, 102},  // black at alpha 0.6 over white
        {1, false, 255},   // the plain picture
    };
    TransitionRenderer renderer;
    for (const auto& c : cases) {
        Frame f = picture.clone();
        EXPECT_EQ(renderer.apply(f, c.t, std::span(&fade, 1)), c.active) << c.t;
        EXPECT_NEAR(at(f, 20, 20)[1], c.value, 1) << c.t;
        EXPECT_EQ(at(f, 20, 20)[3], 255);
    }
}

TEST(TransitionRenderer, OnlyTheFirstActiveTransitionIsDrawn) {
    const Frame picture = patternFrame(64, 64);
    const std::vector<PlacedTransition> both{cutAt(TransitionKind::fade, 5, 1), cutAt(TransitionKind::flash, 5, 1)};
    TransitionRenderer renderer;
    Frame f = picture.clone();
    ASSERT_TRUE(renderer.apply(f, 5.2, both));
    Frame fadeOnly = picture.clone();
    renderer.draw(fadeOnly, both[0], 0.4, 5.2);
    EXPECT_TRUE(samePixels(f, fadeOnly));
}

TEST(TransitionRenderer, KaleidoscopeIsAbsentThenComplete) {
    // Every wedge of the kaleidoscope is a mirror of one 30° wedge right of the centre, so once
    // complete the whole frame shows the blue half; at strength 0.15 or less it is gone.
    const Frame picture = halves(200, 300);
    TransitionRenderer renderer;
    for (double x : {-0.85, 0.86, 0.95}) {
        Frame f = picture.clone();
        renderer.draw(f, cutAt(TransitionKind::kaleido), x, 5);
        EXPECT_TRUE(samePixels(f, picture)) << x;
    }
    for (double x : {-0.35, 0.35, 0.1, 0.0}) {
        Frame f = picture.clone();
        renderer.draw(f, cutAt(TransitionKind::kaleido), x, 5);
        for (Point p : {Point{10, 10}, Point{20, 280}, Point{60, 150}, Point{190, 290}})
            EXPECT_EQ(at(f, int(p.x), int(p.y)), (Bgra{255, 0, 0, 255})) << x << " at " << p.x << "," << p.y;
    }
}

TEST(TransitionRenderer, GlitchIsTheSameForOneMomentAndChangesWithIt) {
    const Frame picture = patternFrame(270, 480);
    TransitionRenderer renderer;
    const PlacedTransition glitch = cutAt(TransitionKind::glitch);
    auto render = [&](double moment) {
        Frame f = picture.clone();
        renderer.draw(f, glitch, -0.3, moment);
        return f;
    };
    const Frame first = render(5.01);
    EXPECT_TRUE(samePixels(first, render(5.01)));
    EXPECT_TRUE(samePixels(first, render(5.02))) << "the same 24th of a second";
    EXPECT_FALSE(samePixels(first, render(5.01 + 1.0 / 24)));
    // A moment before zero or not a number uses the first pattern.
    EXPECT_TRUE(samePixels(render(-3), render(std::nan(""))));
}

TEST(TransitionRenderer, GlitchGeneratorWrapsAt64Bits) {
    EXPECT_EQ(TransitionRenderer::step(0), 1442695040888963407ULL);
    EXPECT_EQ(TransitionRenderer::step(~0ULL), 1442695040888963407ULL - 6364136223846793005ULL);
    EXPECT_DOUBLE_EQ(TransitionRenderer::draw01(std::uint64_t(12345) << 33), 0.2345);
}

TEST(TransitionRenderer, PixelsOnlyWhereTheSquaresAreLargeEnough) {
    const Frame picture = patternFrame(1080, 1080);
    TransitionRenderer renderer;
    // 110 × u² ≤ 1.5 near the window's edges: untouched.
    Frame edge = picture.clone();
    renderer.draw(edge, cutAt(TransitionKind::pixels), 0.89, 5);
    EXPECT_TRUE(samePixels(edge, picture));
    // Half way: squares of 27.5 pixels through the centre, one colour each.
    Frame mid = picture.clone();
    renderer.draw(mid, cutAt(TransitionKind::pixels), 0.5, 5);
    EXPECT_EQ(at(mid, 541, 541), at(mid, 566, 566));
    EXPECT_NE(at(mid, 539, 541), at(mid, 541, 541)) << "a square boundary runs through the centre";
}

TEST(TransitionRenderer, SlicesAtFullStrengthShowOnlyTheDarkBackdrop) {
    const Frame picture = uniform(216, 384, {200 / 255.0, 200 / 255.0, 200 / 255.0, 1});
    TransitionRenderer renderer;
    Frame f = picture.clone();
    renderer.draw(f, cutAt(TransitionKind::slices), 0, 5);
    for (Point p : {Point{5, 5}, Point{108, 192}, Point{210, 380}})
        EXPECT_NEAR(at(f, int(p.x), int(p.y))[1], 44, 1);  // 22 % of 200
}

TEST(TransitionRenderer, FlashExposesInLinearLight) {
    // Mid grey, 0.3 of the way in: 0.9 stops brighter in linear light (sRGB 128 → 171), then
    // white at alpha 1.15 × 0.3^1.8 over it. Brightening the sRGB value itself would give 239.
    // A half-transparent picture is exposed on its own colour, then washed like any other.
    const double white = 1.15 * std::pow(0.3, 1.8);
    struct Case {
        double alpha;
    } cases[] = {{1.0}, {128 / 255.0}};
    TransitionRenderer renderer;
    for (const auto& c : cases) {
        const Frame picture = uniform(64, 64, {128 / 255.0, 128 / 255.0, 128 / 255.0, c.alpha});
        Frame f = picture.clone();
        renderer.draw(f, cutAt(TransitionKind::flash), 0.7, 5);
        EXPECT_NEAR(at(f, 32, 32)[1], 171 * c.alpha * (1 - white) + 255 * white, 2) << c.alpha;
        EXPECT_NEAR(at(f, 32, 32)[3], 255 * c.alpha * (1 - white) + 255 * white, 1) << c.alpha;
    }
}

TEST(TransitionRenderer, TiledKindsNeverUncoverEmptySpace) {
    // Moved, turned or shrunk, a tiled picture repeats without end: no pixel of the frame is
    // left transparent, whichever way and however far it moves.
    const Frame picture = patternFrame(216, 384);
    TransitionRenderer renderer;
    for (TransitionKind kind : {TransitionKind::whip, TransitionKind::lift, TransitionKind::spin, TransitionKind::pull}) {
        for (double x : {-0.9, -0.5, -0.05, 0.0, 0.3, 0.8}) {
            Frame f = picture.clone();
            renderer.draw(f, cutAt(kind), x, 5);
            int holes = 0;
            for (int y = 0; y < f.height(); ++y)
                for (int i = 0; i < f.width(); ++i) holes += at(f, i, y)[3] != 255;
            EXPECT_EQ(holes, 0) << rawValue(kind) << " x " << x;
        }
    }
}

// The turning kinds' corner map against OpenCV's solved perspective transform.
TEST(TransitionRenderer, RectangleToQuadMatchesTheSolvedPerspective) {
    const double W = 1080, H = 1920;
    const std::vector<std::array<Point, 4>> quads{
        {Point{0, 0}, Point{W, 0}, Point{W, H}, Point{0, H}},                              // unchanged
        {Point{30, 10}, Point{W + 30, 40}, Point{W, H + 40}, Point{0, H + 10}},            // a parallelogram
        {Point{120, 40}, Point{W - 60, 200}, Point{W - 60, H - 200}, Point{120, H - 40}},  // a flip
        {Point{300, 500}, Point{W - 300, 500}, Point{W, H - 100}, Point{0, H - 100}},      // a tumble
    };
    for (const auto& q : quads) {
        const cv::Point2f from[] = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
        const cv::Point2f to[] = {{float(q[0].x), float(q[0].y)},
                                  {float(q[1].x), float(q[1].y)},
                                  {float(q[2].x), float(q[2].y)},
                                  {float(q[3].x), float(q[3].y)}};
        const cv::Matx33d want(cv::getPerspectiveTransform(from, to));
        const cv::Matx33d got = TransitionRenderer::rectangleToQuad(W, H, q);
        for (double y = 0; y <= H; y += H / 4)
            for (double x = 0; x <= W; x += W / 4) {
                const cv::Vec3d a = want * cv::Vec3d(x, y, 1), b = got * cv::Vec3d(x, y, 1);
                EXPECT_NEAR(a[0] / a[2], b[0] / b[2], 0.01) << x << ", " << y;
                EXPECT_NEAR(a[1] / a[2], b[1] / b[2], 0.01) << x << ", " << y;
            }
    }
}

// The turning kinds' dark backdrop (seen alone once the slices have left) against OpenCV's
// Gaussian blur of sigma 50 at full size, edges repeated, at 22 %. The blur is worked on blocks
// of 25 pixels, which beat against the test picture's 32-pixel bands: up to 8 levels apart
// there (image::gaussianBlur, the same method, differs alike), under a level on average.
TEST(TransitionRenderer, DarkBackdropMatchesAFullSizeGaussianBlur) {
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{1000, 707}}) {
        const Frame picture = test::patternFrame(w, h);
        TransitionRenderer renderer;
        Frame f = picture.clone();
        renderer.draw(f, cutAt(TransitionKind::slices), 0, 5);
        const double k = std::min(w, h) / 1080.0;
        const cv::Mat src(h, w, CV_8UC4, picture.data(), std::size_t(picture.stride()));
        cv::Mat blurred, want;
        cv::GaussianBlur(src, blurred, cv::Size(0, 0), 50 * k, 50 * k, cv::BORDER_REPLICATE);
        blurred.convertTo(want, CV_32FC4);
        want = want.mul(cv::Scalar(0.22, 0.22, 0.22, 1));
        cv::Mat got;
        cv::Mat(h, w, CV_8UC4, f.data(), std::size_t(f.stride())).convertTo(got, CV_32FC4);
        const cv::Mat diff = cv::abs(got - want);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, 8) << w << " x " << h;
        const cv::Scalar mean = cv::mean(diff);
        for (int c = 0; c < 4; ++c) EXPECT_LE(mean[c], 0.7) << w << " x " << h << " channel " << c;
    }
}

namespace {

// One kind at one progress, and what it should draw: OpenCV's own warp and filters (bilinear
// and Gaussian at full size, edges repeated) on the same picture. The renderer works in its
// own buffers with 8-bit bilinear weights (OpenCV's are 5-bit) and blurs wide Gaussians on
// blocks, so it may differ by a few levels at the picture's sharp edges, by less than a level
// on average.
struct ReferenceCase {
    const char* name;
    TransitionKind kind;
    double x;
    double worst, mean;  // the largest difference allowed, and the mean per channel
    cv::Mat (*reference)(const cv::Mat& src, double x);
};

// Draws the case's kind over a copy of the picture and compares it with OpenCV's reference.
void expectWithinStatedLevels(const Frame& picture, TransitionRenderer& renderer, const ReferenceCase& c) {
    SCOPED_TRACE(::testing::Message() << c.name << ", " << picture.width() << " x " << picture.height());
    const cv::Mat src(picture.height(), picture.width(), CV_8UC4, picture.data(), std::size_t(picture.stride()));
    Frame f = picture.clone();
    renderer.draw(f, cutAt(c.kind), c.x, 5);
    cv::Mat want, got;
    c.reference(src, c.x).convertTo(want, CV_32FC4);
    cv::Mat(f.height(), f.width(), CV_8UC4, f.data(), std::size_t(f.stride())).convertTo(got, CV_32FC4);
    const cv::Mat diff = cv::abs(got - want);
    double worst = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    EXPECT_LE(worst, c.worst);
    const cv::Scalar mean = cv::mean(diff);
    for (int ch = 0; ch < 4; ++ch) EXPECT_LE(mean[ch], c.mean) << "channel " << ch;
}

cv::Mat scaledAboutTheCentre(const cv::Mat& src, double sx, double sy, int border) {
    const double cx = src.cols / 2.0, cy = src.rows / 2.0;
    const cv::Matx23d map(sx, 0, cx * (1 - sx), 0, sy, cy * (1 - sy));
    cv::Mat out;
    cv::warpAffine(src, out, map, src.size(), cv::INTER_LINEAR, border);
    return out;
}

cv::Mat blurredThenScaled(const cv::Mat& src, double x) {
    // The blur kind: a Gaussian of 60 u^1.7 (at a 1080-pixel short side), then 1 + 0.12 u² larger.
    const double u = 1 - std::abs(x), k = std::min(src.cols, src.rows) / 1080.0;
    cv::Mat blurred;
    const double sigma = k * 60 * std::pow(u, 1.7);
    cv::GaussianBlur(src, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return scaledAboutTheCentre(blurred, 1 + 0.12 * u * u, 1 + 0.12 * u * u, cv::BORDER_REPLICATE);
}

cv::Mat stretchedAcross(const cv::Mat& src, double x) {
    // The stretch kind: 16 u³ + 1 times wider about the centre, then a box blur across of
    // 160 u³ pixels a side (at a 1080-pixel short side) where u³ > 0.01; edges repeated.
    const double u = 1 - std::abs(x), u3 = u * u * u, k = std::min(src.cols, src.rows) / 1080.0;
    cv::Mat wide = scaledAboutTheCentre(src, 16 * u3 + 1, 1, cv::BORDER_REPLICATE);
    if (u3 <= 0.01) return wide;
    const int r = int(std::lround(160 * k * u3));
    cv::Mat out;
    cv::blur(wide, out, cv::Size(2 * r + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    return out;
}

cv::Mat shiftedTiled(const cv::Mat& src, double x) {
    // Whip near the window's edge, where it moves too little to blur: 0.85 W u³ to the side,
    // the picture repeating.
    const double u = 1 - std::abs(x), c = (x < 0 ? -1 : 1) * u * u * u;
    const cv::Matx23d map(1, 0, 0.85 * src.cols * c, 0, 1, 0);
    cv::Mat out;
    cv::warpAffine(src, out, map, src.size(), cv::INTER_LINEAR, cv::BORDER_WRAP);
    return out;
}

// A picture read at every pixel's source point (given in double precision from the pixel's
// offset dx, dy from the frame's centre), by OpenCV's remap: bilinear, edges repeated.
template <class SourcePoint>
cv::Mat remappedBy(const cv::Mat& src, SourcePoint point) {
    cv::Mat mapX(src.size(), CV_32F), mapY(src.size(), CV_32F);
    for (int y = 0; y < src.rows; ++y)
        for (int x = 0; x < src.cols; ++x) {
            const double dx = x + 0.5 - src.cols / 2.0, dy = y + 0.5 - src.rows / 2.0;
            const auto [sx, sy] = point(dx, dy);
            mapX.at<float>(y, x) = float(src.cols / 2.0 - 0.5 + sx);
            mapY.at<float>(y, x) = float(src.rows / 2.0 - 0.5 + sy);
        }
    cv::Mat out;
    cv::remap(src, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat twirledThenBlurred(const cv::Mat& src, double x) {
    // The twirl: scaled 1 + 0.5 u³ about the centre, turned by -7 u³ (the sign of x) times
    // 1 - r / R at distance r of the unscaled picture, R = (0.75 u + 0.35) of its longer side; then
    // a Gaussian of 10 u² (at a 1080-pixel short side) times the scale.
    const double u = 1 - std::abs(x), u3 = u * u * u, k = std::min(src.cols, src.rows) / 1080.0;
    const double zoom = 1 + 0.5 * u3, angle = -7 * (x < 0 ? -1 : 1) * u3;
    const double R = (0.75 * u + 0.35) * std::max(src.cols, src.rows);
    const cv::Mat twisted = remappedBy(src, [&](double dx, double dy) {
        const double px = dx / zoom, py = dy / zoom;
        const double turn = angle * std::max(0.0, 1 - std::hypot(px, py) / R);
        return std::pair{px * std::cos(turn) - py * std::sin(turn), px * std::sin(turn) + py * std::cos(turn)};
    });
    cv::Mat out;
    const double sigma = 10 * k * u * u * zoom;
    cv::GaussianBlur(twisted, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    return out;
}

cv::Mat kaleidoscoped(const cv::Mat& src, double x) {
    // Strong enough (u >= 0.65) to show the whole kaleidoscope: every angle around the centre,
    // taken from the wedges' start at -1.6 x, folds back and forth into the first wedge of 30°.
    const double wedge = CV_PI / 6, start = -1.6 * x;
    return remappedBy(src, [&](double dx, double dy) {
        const double phase = std::fmod(std::fmod(std::atan2(dy, dx) - start, 2 * wedge) + 2 * wedge, 2 * wedge);
        const double folded = start + (phase < wedge ? phase : 2 * wedge - phase), r = std::hypot(dx, dy);
        return std::pair{r * std::cos(folded), r * std::sin(folded)};
    });
}

}  // namespace

// The lookups through per-pixel maps (twirl, kaleidoscope) sample with 8-bit weights, the
// full-size Gaussian rounds each of its passes to a level, and wider Gaussians (sigma 4 and
// more) are worked on 2 × 2 blocks or larger: a level or two at sharp edges, and tens of levels
// in the very corner of a strongly twisted picture, where a block stands for the pixels past
// the corner; under 0.6 of a level on average. The kaleidoscope's angles come from a table of
// OpenCV's fast ones, a tenth of a pixel off at the far corners. Three sizes: the wedges and
// twists at 1080 x 1920, the same at half size (a narrower blur), and a picture whose rows
// are no whole number of vector widths.
TEST(TransitionRenderer, MappedKindsMatchOpenCvWithinTheStatedLevels) {
    const ReferenceCase cases[] = {
        {"twirl at half strength", TransitionKind::twirl, -0.5, 6, 0.6, twirledThenBlurred},
        {"twirl turned the other way, stronger", TransitionKind::twirl, 0.3, 40, 0.6, twirledThenBlurred},
        {"twirl near full strength", TransitionKind::twirl, -0.15, 40, 0.6, twirledThenBlurred},
        {"kaleidoscope", TransitionKind::kaleido, -0.3, 24, 0.2, kaleidoscoped},
        {"kaleidoscope turned the other way", TransitionKind::kaleido, 0.2, 24, 0.2, kaleidoscoped},
    };
    for (auto [w, h] : {std::pair{1080, 1920}, std::pair{540, 960}, std::pair{203, 117}}) {
        const Frame picture = patternFrame(w, h);
        TransitionRenderer renderer;
        for (const ReferenceCase& c : cases) expectWithinStatedLevels(picture, renderer, c);
    }
}

TEST(TransitionRenderer, WarpedAndBlurredKindsMatchOpenCvWithinTheStatedLevels) {
    const ReferenceCase cases[] = {
        {"blur, blocks", TransitionKind::blur, -0.5, 8, 1, blurredThenScaled},
        {"blur, full size", TransitionKind::blur, -0.85, 3, 0.5, blurredThenScaled},
        {"stretch, warp only", TransitionKind::stretch, -0.85, 4, 0.5, stretchedAcross},
        {"stretch, box blur", TransitionKind::stretch, -0.5, 4, 0.5, stretchedAcross},
        {"whip, warp only", TransitionKind::whip, -0.93, 4, 0.5, shiftedTiled},
    };
    const Frame picture = patternFrame(540, 960);
    TransitionRenderer renderer;
    for (const ReferenceCase& c : cases) expectWithinStatedLevels(picture, renderer, c);
}

// Drawn again on a frame of the size it has settled on, no kind allocates: pictures, maps,
// sums and helper threads are all kept from the frames before.
TEST(TransitionRenderer, EveryKindAllocatesNothingOnceTheSizeHasSettled) {
#if !defined(TESSARY_HEAP_COUNTER)
    GTEST_SKIP() << "the heap is not counted in this build";
#else
    const Frame picture = patternFrame(360, 640);
    for (TransitionKind kind : allTransitionKinds())
        for (double x : {-0.85, -0.5, -0.15, 0.0, 0.3}) {
            TransitionRenderer renderer;
            Frame f = picture.clone();
            const PlacedTransition t = cutAt(kind);
            // Two frames first, then frames at later moments: kinds whose pattern changes with
            // the moment (the glitch's shifts and bands) must not grow their buffers either.
            for (int i = 0; i < 2; ++i) renderer.draw(f, t, x, 5 + x * 0.35);
            const long long before = bench::heapAllocations();
            for (int i = 0; i < 12; ++i) renderer.draw(f, t, x, 5 + x * 0.35 + i / 24.0);
            EXPECT_EQ(bench::heapAllocations() - before, 0) << rawValue(kind) << " x " << x;
        }
#endif
}

namespace {

void preparedRendererCase(const Frame& picture) {
    std::vector<PlacedTransition> list;
    for (TransitionKind kind : allTransitionKinds()) list.push_back(cutAt(kind));
    TransitionRenderer prepared;
    int steps = 0;
    while (prepared.prepare(list, picture.width(), picture.height())) ++steps;
    EXPECT_EQ(steps, int(list.size()));
    EXPECT_FALSE(prepared.prepare(list, picture.width(), picture.height()));

    const double step = 1 / (30 * 0.35);  // one frame of a 0.7 s cut window
    for (const PlacedTransition& t : list) {
        {
            TransitionRenderer fresh;
            Frame a = picture.clone(), b = picture.clone();
            fresh.draw(a, t, -0.3, 5);
            prepared.draw(b, t, -0.3, 5);
            EXPECT_TRUE(samePixels(a, b)) << rawValue(t.kind);
        }
#if defined(TESSARY_HEAP_COUNTER)
        Frame f = picture.clone();
        for (double x = -1 + step / 2; x < 1; x += step) {
            const long long before = bench::heapAllocations();
            prepared.draw(f, t, x, 5 + x * 0.35);
            const long long allocations = bench::heapAllocations() - before;
            EXPECT_EQ(allocations, 0) << rawValue(t.kind) << " x " << x;
            if (allocations != 0) break;
        }
#endif
    }
}

}  // namespace

// A renderer readied for a list of kinds draws each of them through its whole window (frame by
// frame at 30 a second, both sides of the anchor) without allocating, and draws exactly what a
// fresh renderer draws. Readying is done one kind a call and ends by saying so.
TEST(TransitionRenderer, APreparedRendererDrawsEveryKindThroughItsWindowAsAFreshOneWithoutAllocating) {
    for (const auto& [width, height] : {std::pair{360, 640}, std::pair{960, 540}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        preparedRendererCase(patternFrame(width, height));
    }
}

// At full size and full strength the glitch's shifts reach their widest (the colour split's
// 48 pixels and the bands' 220), and still nothing is allocated once the size has settled.
TEST(TransitionRenderer, GlitchAtFullStrengthOnAFullSizeFrameAllocatesNothing) {
#if !defined(TESSARY_HEAP_COUNTER)
    GTEST_SKIP() << "the heap is not counted in this build";
#else
    struct Case {
        int width, height;
        double x;
    } cases[] = {{1080, 1920, 0.0}, {1920, 1080, 0.0}, {1080, 1920, -0.1}};
    for (const Case& c : cases) {
        const Frame picture = patternFrame(c.width, c.height);
        TransitionRenderer renderer;
        Frame f = picture.clone();
        const PlacedTransition t = cutAt(TransitionKind::glitch);
        for (int i = 0; i < 2; ++i) renderer.draw(f, t, c.x, 5);
        const long long before = bench::heapAllocations();
        for (int i = 0; i < 6; ++i) renderer.draw(f, t, c.x, 5 + i / 24.0);
        EXPECT_EQ(bench::heapAllocations() - before, 0) << c.width << " x " << c.height << " at " << c.x;
    }
#endif
}
