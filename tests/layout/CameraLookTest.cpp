/*
 * Paints small synthetic frames, runs camera looks and look thumbnails over them, and checks the
 * pixels. Where nothing may change the comparison is exact; where an adjustment must act, the
 * limits are loose and mostly fix its direction, not its strength. applied() renders into a fresh
 * frame, so the source stays available for comparison.
 */
#include "layout/CameraLook.h"
#include "layout/LookThumbnails.h"
#include "layout/NamedLook.h"

#include "platform/image/FramePool.h"
#include "support/PixelCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using namespace tessary;

namespace {

using test::at;
using test::Bgra;
using test::samePixels;

// Writes through a const Frame: the const does not protect the pixels. Values must lie within 0 to
// 255, as the casts would wrap others.
void set(const Frame& f, int x, int y, int r, int g, int b) {
    std::uint8_t* p = f.pixel(x, y);
    // Bytes run blue, green, red, alpha, and the channel numbers passed to meanChannel follow this
    // order.
    p[0] = std::uint8_t(b);
    p[1] = std::uint8_t(g);
    p[2] = std::uint8_t(r);
    p[3] = 255;
}

Frame solid(int w, int h, int r, int g, int b) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set(f, x, y, r, g, b);
    return f;
}

// Colour bars over a vertical ramp: every hue and lightness a look touches.
Frame pattern(int w = 160, int h = 120) {
    Frame f = Frame::allocate(w, h);
    const int bars[6][3] = {{220, 40, 40}, {40, 200, 60}, {50, 70, 230}, {230, 210, 60}, {200, 120, 170}, {128, 128, 128}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Six equal bars by integer division: at the default width of 160, column 5 falls in
            // the red bar and column 90 in the yellow one, where tests below read.
            const int* c = bars[x * 6 / w];
            // Runs from 0.3 in the top row to 1 in the bottom row; h must be at least 2.
            const double shade = 0.3 + 0.7 * y / (h - 1);
            set(f, x, y, int(c[0] * shade), int(c[1] * shade), int(c[2] * shade));
        }
    return f;
}

double meanChannel(const Frame& f, int channel, Rect area = {}) {
    // An empty area stands for the whole frame.
    if (area.isEmpty()) area = f.bounds();
    double sum = 0;
    int n = 0;
    for (int y = int(area.minY()); y < int(area.maxY()); ++y)
        for (int x = int(area.minX()); x < int(area.maxX()); ++x, ++n) sum += f.pixel(x, y)[channel];
    return sum / n;
}

double meanLuma(const Frame& f, Rect area = {}) {
    // The Rec. 709 weights, blue first; they add up to 1, so luma stays on the 0 to 255 scale.
    return 0.0722 * meanChannel(f, 0, area) + 0.7152 * meanChannel(f, 1, area) + 0.2126 * meanChannel(f, 2, area);
}

Frame applied(const CameraLook& look, const Frame& src) {
    Frame out = Frame::allocate(src.width(), src.height());
    look.apply(src, out, src.bounds());
    return out;
}

}  // namespace

TEST(CameraLookPicture, NeutralLooksLeaveThePictureUntouched) {
    auto pool = FramePool::create("test");
    const Frame src = pattern();
    // A deep copy is needed, because src is handed over as its own target below.
    const Frame before = src.clone();
    // The last value, 0.0005, is small enough that the look leaves the picture alone despite the
    // strong amounts before it.
    CameraLook faded{0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, true, 0.0005};
    for (const CameraLook& look : {CameraLook(), faded}) {
        Frame out = look.apply(src, src.bounds(), *pool);
        EXPECT_EQ(out.data(), src.data());   // the very input
        look.apply(src, src, src.bounds());  // in place: nothing changes
        EXPECT_TRUE(samePixels(src, before));
        EXPECT_TRUE(samePixels(applied(look, src), before));
    }
    // A negative amount is not neutral, but every step skips it: the copy is exact.
    CameraLook negativeSharpness;
    negativeSharpness.sharpness = -0.5;
    ASSERT_FALSE(negativeSharpness.isNeutral());
    EXPECT_TRUE(samePixels(applied(negativeSharpness, src), before));
    // A look that is not neutral gives a separate frame, even when its pixels come out equal.
    EXPECT_NE(negativeSharpness.apply(src, src.bounds(), *pool).data(), src.data());
}

TEST(CameraLookPicture, EachAdjustmentMovesThePictureTheWayItSays) {
    const Frame src = pattern();
    // The channels start out equal, so any gap between red and blue comes from the warmth.
    const Frame grey = solid(120, 90, 128, 128, 128);

    CameraLook mono;
    mono.mono = true;
    mono.warmth = 0.8;      // skipped while mono
    mono.saturation = 0.8;  // skipped while mono
    const Frame m = applied(mono, src);
    for (int y = 0; y < m.height(); y += 7)
        for (int x = 0; x < m.width(); x += 7) {
            Bgra p = at(m, x, y);
            // One level of difference is allowed for rounding.
            ASSERT_LE(std::abs(p.r - p.g), 1) << x << "," << y;
            ASSERT_LE(std::abs(p.g - p.b), 1) << x << "," << y;
        }
    CameraLook halfMono = mono;
    halfMono.intensity = 0.5;
    // This pixel is in the red bar, where red and blue are about 160 apart before the look.
    Bgra red = at(applied(halfMono, src), 5, 100);
    EXPECT_GT(red.r - red.b, 20);  // half strength keeps some colour

    CameraLook warm;
    warm.warmth = 0.6;
    EXPECT_GT(meanChannel(applied(warm, grey), 2), meanChannel(applied(warm, grey), 0) + 10);
    warm.warmth = -0.6;
    EXPECT_LT(meanChannel(applied(warm, grey), 2), meanChannel(applied(warm, grey), 0) - 10);

    CameraLook light;
    light.brightness = 0.6;
    EXPECT_GT(meanLuma(applied(light, src)), meanLuma(src) + 10);
    light.brightness = -0.6;
    EXPECT_LT(meanLuma(applied(light, src)), meanLuma(src) - 10);

    CameraLook contrast;
    contrast.contrast = 1;
    const Frame c = applied(contrast, src);
    // Column 90 is yellow: its green is about 63 in the top row and 210 in the bottom row, one on
    // either side of middle grey.
    EXPECT_LT(at(c, 90, 0).g, at(src, 90, 0).g - 5);      // darks darker
    EXPECT_GT(at(c, 90, 119).g, at(src, 90, 119).g + 5);  // lights lighter

    CameraLook vivid;
    vivid.saturation = 1;
    // Red and blue start exactly 40 apart, so 40 separates a stronger colour from a duller one.
    const Frame v = applied(vivid, solid(8, 8, 150, 120, 110));
    EXPECT_GT(at(v, 4, 4).r - at(v, 4, 4).b, 40);
    vivid.saturation = -1;
    const Frame dull = applied(vivid, solid(8, 8, 150, 120, 110));
    EXPECT_LT(at(dull, 4, 4).r - at(dull, 4, 4).b, 40);

    CameraLook vignette;
    vignette.vignette = 1;
    const Frame vg = applied(vignette, grey);
    EXPECT_LT(at(vg, 0, 0).g, 110);
    // The exact centre must keep its value while the corner darkens.
    EXPECT_EQ(at(vg, 60, 45).g, 128);
}

TEST(CameraLookPicture, SmoothingCalmsNoiseAndSharpeningCrispsEdgesWithoutDarkBorders) {
    // The fixed seed repeats the same noise on every run.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 4);
    Frame noisy = Frame::allocate(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            // With a deviation of 4, even the lowest channel, around 110, stays far from 0 and
            // 255, so no value wraps in set().
            const int v = int(std::lround(150 + noise(rng)));
            set(noisy, x, y, v, v - 20, v - 40);
        }
    // Variance of the green channel as the mean of squares less the square of the mean; 10 pixels
    // at each side are left out to keep borders from counting.
    auto variance = [](const Frame& f) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int y = 10; y < f.height() - 10; ++y)
            for (int x = 10; x < f.width() - 10; ++x, ++n) {
                const double v = f.pixel(x, y)[1];
                sum += v;
                sq += v * v;
            }
        return sq / n - (sum / n) * (sum / n);
    };
    CameraLook smooth;
    smooth.smoothing = 1;
    const Frame smoothed = applied(smooth, noisy);
    EXPECT_LT(variance(smoothed), variance(noisy) / 2);
    // The mean must hold as well, or darkening the picture could pass for smoothing.
    EXPECT_NEAR(meanChannel(smoothed, 1), meanChannel(noisy, 1), 2);
    // Edges are extended before blurring: the border keeps the picture's level.
    const Frame flat = solid(100, 80, 90, 160, 200);
    const Frame flatSmoothed = applied(smooth, flat);
    EXPECT_TRUE(samePixels(flatSmoothed, flat));

    Frame edge = Frame::allocate(100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) set(edge, x, y, x < 50 ? 80 : 170, x < 50 ? 80 : 170, x < 50 ? 80 : 170);
    CameraLook sharp;
    sharp.sharpness = 1;
    // The region's height sets the radius: a full-height 1080 region sharpens over 1.5 pixels.
    Frame sharpened = Frame::allocate(100, 80);
    // The region is larger than the frame on purpose; only the 100 by 80 overlap exists to be
    // written.
    sharp.apply(edge, sharpened, Rect(0, 0, 1920, 1080));
    // Sharpening overshoots on both sides of the step between columns 49 and 50: below 80 on the
    // dark side, above 170 on the light one.
    EXPECT_LT(at(sharpened, 49, 40).g, 80);
    EXPECT_GT(at(sharpened, 50, 40).g, 170);
    EXPECT_EQ(at(sharpened, 5, 0).g, 80);  // far from the edge nothing changes, border included
    EXPECT_EQ(at(sharpened, 99, 79).g, 170);
}

TEST(CameraLookPicture, BuiltInLooksRunInPlaceAndKeepTheSize) {
    const Frame src = pattern(320, 180);
    for (const NamedLook& named : NamedLook::builtIns()) {
        Frame inPlace = src.clone();
        // Source and target are one frame here, so a step that read neighbours it had already
        // overwritten would differ from the copy.
        named.look.apply(inPlace, inPlace, inPlace.bounds());
        const Frame copied = applied(named.look, src);
        EXPECT_TRUE(samePixels(inPlace, copied)) << named.name;
        EXPECT_EQ(copied.width(), 320);
        EXPECT_EQ(copied.height(), 180);
        // A neutral look may be among the built-in ones and is not expected to change anything.
        if (!named.look.isNeutral()) {
            EXPECT_FALSE(samePixels(copied, src)) << named.name;
        }
    }
}

TEST(LookThumbnails, BaseIsTheMiddlePortraitCutAndRenderKeepsItsSize) {
    // Landscape still: only the middle 864 columns are green.
    Frame wide = Frame::allocate(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) set(wide, x, y, x < 528 || x >= 1392 ? 255 : 0, x < 528 || x >= 1392 ? 0 : 255, 0);
    Frame base = LookThumbnails::base(wide, 160);
    // The cut is 4:5: a height of 1080 gives 864 columns, 528 to 1391, and scaled to 160 high it
    // is 128 wide.
    ASSERT_EQ(base.width(), 128);
    ASSERT_EQ(base.height(), 160);
    // The outermost columns would show red if the cut were off centre; the limits leave room for
    // blending while scaling.
    for (int x : {0, 64, 127}) EXPECT_GT(at(base, x, 80).g, 240) << x;
    for (int x : {0, 64, 127}) EXPECT_LT(at(base, x, 80).r, 15) << x;

    // Portrait still: a 1080 × 1350 cut centred vertically.
    Frame tall = Frame::allocate(1080, 1920);
    for (int y = 0; y < 1920; ++y)
        for (int x = 0; x < 1080; ++x) set(tall, x, y, y < 285 || y >= 1635 ? 255 : 0, y < 285 || y >= 1635 ? 0 : 255, 0);
    base = LookThumbnails::base(tall, 160);
    ASSERT_EQ(base.width(), 128);
    // Rows 285 to 1634 are green, so the top and bottom rows test the vertical centring.
    for (int y : {0, 80, 159}) EXPECT_GT(at(base, 64, y).g, 240) << y;

    QImage neutral = LookThumbnails::render(CameraLook(), base);
    ASSERT_EQ(neutral.size(), QSize(128, 160));
    EXPECT_EQ(qGreen(neutral.pixel(64, 80)), at(base, 64, 80).g);
    CameraLook mono;
    mono.mono = true;
    QImage grey = LookThumbnails::render(mono, base);
    EXPECT_EQ(qRed(grey.pixel(64, 80)), qGreen(grey.pixel(64, 80)));
    // A null frame gives a null result from both functions, not a blank picture.
    EXPECT_TRUE(LookThumbnails::render(mono, Frame()).isNull());
    EXPECT_TRUE(LookThumbnails::base(Frame(), 160).isNull());
}
