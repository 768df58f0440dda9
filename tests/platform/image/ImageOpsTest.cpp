#include "platform/image/ImageOps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>

using namespace tessary;

namespace {

using Px = std::array<int, 4>;  // B, G, R, A as stored (premultiplied)

Px at(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void put(const Frame& f, int x, int y, Px v) {
    std::uint8_t* p = f.pixel(x, y);
    for (int c = 0; c < 4; ++c) p[c] = std::uint8_t(v[c]);
}

Frame filled(int w, int h, Px v) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(f, x, y, v);
    return f;
}

// A grey ramp along x: value = x * step (opaque).
Frame rampX(int w, int h, double step) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = int(std::lround(x * step));
            put(f, x, y, {v, v, v, 255});
        }
    return f;
}

int maxDifference(Px a, Px b) {
    int m = 0;
    for (int c = 0; c < 4; ++c) m = std::max(m, std::abs(a[c] - b[c]));
    return m;
}

}  // namespace

TEST(ImageOps, SourceOverMatchesTheFormula) {
    struct Case {
        Px s, d;
        double opacity;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {10, 20, 30, 40}, 1},          // transparent source keeps dst
        {{255, 128, 0, 255}, {10, 20, 30, 40}, 1},    // opaque source replaces
        {{64, 32, 0, 128}, {200, 100, 50, 255}, 1},   // half-transparent over opaque
        {{64, 32, 0, 128}, {0, 0, 0, 0}, 1},          // over nothing
        {{1, 2, 3, 4}, {250, 251, 252, 255}, 1},      // faint source
        {{255, 255, 255, 255}, {0, 0, 0, 255}, 0.5},  // opacity halves an opaque source
        {{100, 50, 25, 200}, {30, 60, 90, 120}, 0.3},
        {{127, 127, 127, 127}, {255, 0, 255, 255}, 0.999},
        {{90, 80, 70, 90}, {255, 255, 255, 255}, 0.01},
        {{255, 255, 255, 255}, {9, 9, 9, 9}, 0},  // opacity 0 keeps dst
    };
    for (const Case& c : cases) {
        Frame src = filled(3, 2, c.s);
        Frame dst = filled(3, 2, c.d);
        image::composite(src, dst, {0, 0}, c.opacity);
        Px want;
        for (int i = 0; i < 4; ++i)
            want[i] = int(std::lround(c.s[i] * c.opacity + c.d[i] * (1 - c.s[3] / 255.0 * c.opacity)));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_LE(maxDifference(at(dst, x, y), want), 1) << "opacity " << c.opacity;

        // A colour fill over the same destination follows the same formula at full opacity.
        if (c.opacity == 1 && c.s[3] > 0) {
            Frame d2 = filled(3, 2, c.d);
            const double a = c.s[3] / 255.0;
            image::fillRect(d2, d2.bounds(), Color{c.s[2] / 255.0 / a, c.s[1] / 255.0 / a, c.s[0] / 255.0 / a, a},
                            BlendMode::over);
            EXPECT_LE(maxDifference(at(d2, 1, 1), want), 1);
        }
    }
}

TEST(ImageOps, CompositeClipsAndRoundsItsOffset) {
    Frame src = filled(4, 4, {255, 0, 0, 255});
    Frame dst = filled(6, 6, {0, 0, 0, 255});
    image::composite(src, dst, {3.4, -2.2});  // lands at (3, -2): pixels x 3..5, y 0..1
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 3 && y <= 1;
            EXPECT_EQ(at(dst, x, y)[0], inside ? 255 : 0) << x << "," << y;
        }
    // Copy mode replaces, even with transparent source pixels.
    image::composite(filled(2, 2, {0, 0, 0, 0}), dst, {0, 0}, 1, BlendMode::copy);
    EXPECT_EQ(at(dst, 1, 1), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(dst, 2, 2), (Px{0, 0, 0, 255}));
}

TEST(ImageOps, TopLeftRectanglesLandOnTheirPixels) {
    const Px background{0, 0, 0, 255};
    const Rect r{2, 3, 4, 5};
    auto expectOnly = [&](const Frame& f, Px inside) {
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                EXPECT_EQ(at(f, x, y), r.contains({x + 0.5, y + 0.5}) ? inside : background) << x << "," << y;
    };
    Frame filledRect = filled(10, 10, background);
    image::fillRect(filledRect, r, Color{1, 0, 0, 1});
    expectOnly(filledRect, {0, 0, 255, 255});

    Frame drawn = filled(10, 10, background);
    image::drawScaled(filled(2, 2, {0, 255, 0, 255}), drawn, r);
    expectOnly(drawn, {0, 255, 0, 255});

    Frame shrunk = filled(10, 10, background);
    image::drawScaled(filled(64, 80, {0, 255, 0, 255}), shrunk, r);  // an area-reduced draw
    expectOnly(shrunk, {0, 255, 0, 255});

    // A view is a top-left window onto the same pixels.
    Frame viewed = filled(10, 10, background);
    image::fill(viewed.view(r), Color{1, 0, 0, 1});
    expectOnly(viewed, {0, 0, 255, 255});
}

TEST(ImageOps, FractionalRectanglesAreHonoured) {
    // A fill's fractional edge pixels get their share of the colour.
    Frame f = filled(5, 1, {0, 0, 0, 255});
    image::fillRect(f, {1.5, 0, 2, 1}, Color::white());
    EXPECT_EQ(at(f, 0, 0)[0], 0);
    EXPECT_NEAR(at(f, 1, 0)[0], 128, 2);
    EXPECT_EQ(at(f, 2, 0)[0], 255);
    EXPECT_NEAR(at(f, 3, 0)[0], 128, 2);
    EXPECT_EQ(at(f, 4, 0)[0], 0);

    // A scaled draw covers the pixels whose centres lie inside the rectangle.
    for (auto [x, w, firstCovered, lastCovered] : {std::tuple{1.4, 2.2, 1, 3}, std::tuple{1.6, 1.8, 2, 2}}) {
        Frame line = filled(6, 1, {0, 0, 0, 255});
        image::drawScaled(filled(2, 1, {255, 255, 255, 255}), line, {x, 0, w, 1});
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(at(line, i, 0)[0], i >= firstCovered && i <= lastCovered ? 255 : 0) << x << " " << i;
    }

    // Same scale, shifted by a quarter pixel: every sample is interpolated at that shift.
    Frame ramp = rampX(100, 3, 2);
    Frame shifted = filled(120, 3, {0, 0, 0, 255});
    image::drawScaled(ramp, shifted, {10.25, 0, 100, 3});
    for (int x = 20; x < 100; x += 7) EXPECT_NEAR(at(shifted, x, 1)[0], 2 * (x - 10.25), 1.01) << x;

    // Downscaling by exactly four averages blocks of four.
    Frame wide = rampX(256, 8, 1);
    Frame quarter = Frame::allocate(64, 2);
    image::drawScaled(wide, quarter, {0, 0, 64, 2}, 1, BlendMode::copy);
    for (int x = 0; x < 64; x += 5) EXPECT_NEAR(at(quarter, x, 0)[0], 4 * x + 1.5, 1) << x;

    // Downscaling by 2.56 (area by two, then bilinear) keeps the mapping of pixel centres.
    Frame odd = Frame::allocate(100, 2);
    image::drawScaled(wide, odd, {0, 0, 100, 2}, 1, BlendMode::copy);
    for (int x = 2; x < 98; x += 5) EXPECT_NEAR(at(odd, x, 0)[0], (x + 0.5) * 2.56 - 0.5, 1.5) << x;

    // A source rectangle picks its part: the right half of the ramp, upscaled twice.
    Frame part = Frame::allocate(100, 2);
    image::drawScaled(rampX(100, 4, 2), Rect{50, 0, 50, 4}, part, {0, 0, 100, 2}, 1, BlendMode::copy);
    for (int x = 4; x < 96; x += 9) EXPECT_NEAR(at(part, x, 0)[0], 2 * (50 + (x + 0.5) / 2 - 0.5), 1.5) << x;
}

TEST(ImageOps, StrongDownscaleCoversTheWholeDestination) {
    // 1350 rows reduce by 8 to 168 whole blocks and a partial one: the last destination rows
    // must still be drawn.
    const Frame src = filled(1080, 1350, {0, 255, 0, 255});
    Frame dst = filled(128, 160, {0, 0, 255, 255});
    image::drawScaled(src, dst, dst.bounds(), 1, BlendMode::copy);
    for (int y : {0, 80, 158, 159})
        for (int x : {0, 127}) EXPECT_EQ(at(dst, x, y), (Px{0, 255, 0, 255})) << x << "," << y;
}

TEST(ImageOps, ScaledDrawBlendsWithOpacityAndCopies) {
    Frame dst = filled(4, 4, {200, 200, 200, 255});
    image::drawScaled(filled(2, 2, {0, 0, 255, 255}), dst, {0, 0, 4, 4}, 0.25);
    EXPECT_LE(maxDifference(at(dst, 1, 1), {150, 150, 214, 255}), 2);

    Frame replaced = filled(4, 4, {200, 200, 200, 255});
    image::drawScaled(filled(2, 2, {0, 0, 255, 255}), replaced, {0, 0, 2, 4}, 0.5, BlendMode::copy);
    EXPECT_LE(maxDifference(at(replaced, 0, 0), {0, 0, 128, 128}), 1);
    EXPECT_EQ(at(replaced, 3, 0), (Px{200, 200, 200, 255}));
}

TEST(ImageOps, MirrorAndFlip) {
    Frame src = Frame::allocate(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) put(src, x, y, {x, y, 10 * x + y, 255});
    Frame mirrored = Frame::allocate(3, 2);
    image::mirrorHorizontally(src, mirrored);
    Frame flipped = Frame::allocate(3, 2);
    image::flipVertically(src, flipped);
    Frame inPlace = src.clone();
    image::mirrorHorizontally(inPlace, inPlace);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(at(mirrored, x, y), at(src, 2 - x, y));
            EXPECT_EQ(at(inPlace, x, y), at(src, 2 - x, y));
            EXPECT_EQ(at(flipped, x, y), at(src, x, 1 - y));
        }

    // A mirrored scaled draw puts the source's left edge on the rectangle's right edge.
    Frame ramp = rampX(50, 2, 5);  // 0 ... 245
    Frame out = filled(60, 2, {0, 0, 0, 255});
    image::drawScaledMirrored(ramp, ramp.bounds(), out, {5, 0, 50, 2});
    for (int x = 5; x < 55; ++x) EXPECT_NEAR(at(out, x, 0)[0], 5 * (54 - x), 1) << x;
    EXPECT_EQ(at(out, 4, 0)[0], 0);
    EXPECT_EQ(at(out, 55, 0)[0], 0);
}

TEST(ImageOps, BlurOfAFlatPictureStaysFlatToTheEdges) {
    const Px colour{40, 90, 160, 200};
    for (double sigma : {0.8, 3.0, 5.0, 20.0, 45.0}) {
        for (auto [w, h] : {std::pair{101, 77}, std::pair{64, 64}, std::pair{7, 300}}) {
            Frame src = filled(w, h, colour);
            Frame dst = Frame::allocate(w, h);
            image::gaussianBlur(src, dst, sigma);
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) worst = std::max(worst, maxDifference(at(dst, x, y), colour));
            EXPECT_EQ(worst, 0) << "sigma " << sigma << " size " << w << "x" << h;
        }
    }
}

TEST(ImageOps, BlurSpreadsAStepBySigma) {
    // Blurring a black-to-white step: at one sigma past the edge the value is Φ(1) ≈ 84 % of
    // the step, at one sigma before it 16 %. Holds for the full-size and the downscaled blur.
    for (double sigma : {2.0, 6.0, 20.0}) {
        const int w = 400, edge = 200;
        Frame src = Frame::allocate(w, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < w; ++x) put(src, x, y, x < edge ? Px{0, 0, 0, 255} : Px{255, 255, 255, 255});
        image::gaussianBlur(src, src, sigma);  // in place
        auto value = [&](double x) {
            const int i = int(std::floor(x - 0.5));
            const double t = x - 0.5 - i;
            return (at(src, i, 4)[0] * (1 - t) + at(src, i + 1, 4)[0] * t) / 255.0;
        };
        EXPECT_NEAR(value(edge + sigma), 0.841, 0.04) << sigma;
        EXPECT_NEAR(value(edge - sigma), 0.159, 0.04) << sigma;
        EXPECT_NEAR(value(edge), 0.5, 0.04) << sigma;
        EXPECT_EQ(at(src, 0, 0)[0], 0);
        EXPECT_EQ(at(src, w - 1, 7)[0], 255);
    }
}

TEST(ImageOps, ColourMatrixWorksOnStraightColours) {
    struct Case {
        const char* name;
        ColorMatrix matrix;
        Px in, want;  // premultiplied B, G, R, A
    };
    ColorMatrix swapRB;
    swapRB.m = {{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 0}}};
    ColorMatrix brighter;  // +0.2 on every colour channel
    brighter.m = {{{1, 0, 0, 0, 0.2}, {0, 1, 0, 0, 0.2}, {0, 0, 1, 0, 0.2}, {0, 0, 0, 1, 0}}};
    ColorMatrix halfAlpha;
    halfAlpha.m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5, 0}}};
    const Case cases[] = {
        {"identity keeps a translucent pixel", ColorMatrix::identity(), {20, 40, 60, 128}, {20, 40, 60, 128}},
        {"swap red and blue", swapRB, {10, 20, 200, 255}, {200, 20, 10, 255}},
        // straight (0, 0, 1) at alpha 0.5 brightened by 0.2 -> (0.2, 0.2, 1) at 0.5
        {"offset applies before premultiplying", brighter, {128, 0, 0, 128}, {128, 26, 26, 128}},
        {"alpha scales the colour too", halfAlpha, {255, 255, 255, 255}, {128, 128, 128, 128}},
        {"clamped", brighter, {255, 255, 255, 255}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Frame f = filled(2, 2, c.in);
        image::applyColorMatrix(f, f, c.matrix);
        EXPECT_LE(maxDifference(at(f, 1, 1), c.want), 1) << c.name;
    }
    // Composition: swap then brighten equals one combined matrix.
    Frame a = filled(1, 1, {10, 20, 200, 255}), b = a.clone();
    image::applyColorMatrix(a, a, swapRB);
    image::applyColorMatrix(a, a, brighter);
    image::applyColorMatrix(b, b, swapRB.then(brighter));
    EXPECT_LE(maxDifference(at(a, 0, 0), at(b, 0, 0)), 1);
}

TEST(ImageOps, CurvesMapEachChannel) {
    ChannelCurves curves = ChannelCurves::identity();
    for (int i = 0; i < 256; ++i) curves.r[i] = std::uint8_t(255 - i);
    Frame f = filled(2, 1, {10, 20, 30, 255});
    put(f, 1, 0, {0, 0, 0, 0});
    image::applyCurves(f, f, curves);
    EXPECT_EQ(at(f, 0, 0), (Px{10, 20, 225, 255}));
    EXPECT_EQ(at(f, 1, 0)[3], 0);  // alpha untouched, stays premultiplied
    EXPECT_EQ(at(f, 1, 0)[2], 0);
}

TEST(ImageOps, WarpsPlaceTheSourceThroughTheMap) {
    Frame src = filled(4, 4, {0, 0, 255, 255});
    Frame dst = filled(12, 12, {0, 0, 0, 255});
    image::warpAffine(src, dst, AffineTransform::scale(2, 2).then(AffineTransform::translation(3, 2)));
    EXPECT_EQ(at(dst, 4, 3)[2], 255);
    EXPECT_EQ(at(dst, 10, 9)[2], 255);
    EXPECT_EQ(at(dst, 2, 2)[2], 0);
    EXPECT_EQ(at(dst, 11, 10)[2], 0);

    // A quarter turn about the origin, then moved back into view: (x, y) -> (4 - y, x).
    Frame ramp = rampX(4, 4, 60);
    Frame turned = filled(4, 4, {0, 0, 0, 255});
    image::warpAffine(ramp, turned, AffineTransform::rotation(M_PI / 2).then(AffineTransform::translation(4, 0)),
                      BlendMode::copy);
    for (int y = 0; y < 4; ++y) EXPECT_NEAR(at(turned, 1, y)[0], 60 * y, 1) << y;

    // A perspective onto the source's own corners is the identity.
    Frame same = filled(4, 4, {0, 0, 0, 255});
    image::warpPerspective(ramp, same, {Point{0, 0}, Point{4, 0}, Point{4, 4}, Point{0, 4}}, BlendMode::copy);
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(at(same, x, 2)[0], 60 * x, 1) << x;
}

TEST(ImageOps, GradientsAndRoundedShapes) {
    Frame g = Frame::allocate(101, 3);
    image::linearGradient(g, {0.5, 0}, Color::black(), {100.5, 0}, Color::white());
    EXPECT_NEAR(at(g, 0, 1)[0], 0, 1);
    EXPECT_NEAR(at(g, 50, 1)[0], 128, 2);
    EXPECT_NEAR(at(g, 100, 1)[0], 255, 1);

    Frame r = Frame::allocate(41, 41);
    image::radialGradient(r, {20.5, 20.5}, 5, Color::white(), 15, Color::clear());
    EXPECT_EQ(at(r, 20, 20), (Px{255, 255, 255, 255}));
    EXPECT_EQ(at(r, 23, 20), (Px{255, 255, 255, 255}));
    EXPECT_NEAR(at(r, 30, 20)[3], 128, 4);
    EXPECT_EQ(at(r, 0, 0)[3], 0);

    Frame card = filled(40, 30, {50, 60, 70, 255});
    image::clipToRoundedRect(card, {0, 0, 40, 30}, 10);
    EXPECT_EQ(at(card, 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(card, 39, 29), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(card, 20, 15), (Px{50, 60, 70, 255}));
    EXPECT_EQ(at(card, 20, 0), (Px{50, 60, 70, 255}));
    EXPECT_EQ(at(card, 0, 15), (Px{50, 60, 70, 255}));

    Frame mask = filled(40, 30, {9, 9, 9, 9});
    image::roundedRectMask(mask, {10, 5, 20, 20}, 10);  // a circle
    EXPECT_EQ(at(mask, 20, 15), (Px{255, 255, 255, 255}));
    EXPECT_EQ(at(mask, 11, 6), (Px{0, 0, 0, 0}));
    EXPECT_EQ(at(mask, 5, 15), (Px{0, 0, 0, 0}));
}

TEST(ImageOps, MaskBlendDissolveAndFade) {
    Frame a = filled(2, 1, {200, 100, 0, 255});
    Frame b = filled(2, 1, {0, 100, 200, 255});
    Frame mask = filled(2, 1, {255, 255, 255, 255});
    put(mask, 1, 0, {0, 0, 0, 0});
    Frame out = Frame::allocate(2, 1);
    image::blendWithMask(a, b, mask, out);
    EXPECT_EQ(at(out, 0, 0), at(a, 0, 0));
    EXPECT_EQ(at(out, 1, 0), at(b, 0, 0));

    image::crossDissolve(a, b, 0.25, out);
    EXPECT_LE(maxDifference(at(out, 0, 0), {150, 100, 50, 255}), 1);

    image::multiplyOpacity(a, 0.5);
    EXPECT_LE(maxDifference(at(a, 0, 0), {100, 50, 0, 128}), 1);
}

TEST(ImageOps, DropShadowDarkensAroundTheShape) {
    Frame dst = filled(120, 120, {255, 255, 255, 255});
    image::dropShadow(dst, {30, 30, 40, 40}, 8, 6, {0, 10}, Color{0, 0, 0, 0.5});
    EXPECT_NEAR(at(dst, 50, 60)[0], 128, 3);            // under the shape's middle: half black
    EXPECT_EQ(at(dst, 50, 5)[0], 255);                  // far above: untouched
    EXPECT_LT(at(dst, 50, 84)[0], at(dst, 50, 95)[0]);  // fades out below
    EXPECT_GT(at(dst, 50, 84)[0], 128);
    // A shadow cut by the frame's edge is the same blur of the whole shape, not of its
    // visible part.
    Frame edge = filled(40, 40, {255, 255, 255, 255});
    image::dropShadow(edge, {-20, 10, 40, 20}, 0, 4, {0, 0}, Color::black());
    Frame whole = filled(80, 40, {255, 255, 255, 255});
    image::dropShadow(whole, {20, 10, 40, 20}, 0, 4, {0, 0}, Color::black());
    for (int x = 0; x < 40; x += 3)
        for (int y = 0; y < 40; y += 3) EXPECT_LE(maxDifference(at(edge, x, y), at(whole, x + 40, y)), 1) << x << "," << y;
}

TEST(ImageOps, NullAndMismatchedFramesDoNothing) {
    Frame null;
    Frame f = filled(3, 3, {1, 2, 3, 4});
    image::composite(null, f, {0, 0});
    image::drawScaled(f, null, {0, 0, 3, 3});
    image::gaussianBlur(f, Frame::allocate(4, 4), 3);
    image::copy(f, Frame::allocate(2, 2));
    image::fill(null, Color::white());
    EXPECT_EQ(at(f, 1, 1), (Px{1, 2, 3, 4}));
}

// A scaled draw onto whole-pixel rectangles and one a ten-thousandth of a pixel off must draw
// the same picture (a faster whole-pixel path must not shift or reweigh anything): compared
// side by side, plain and mirrored, opaque and translucent, over a destination that shows
// through, and with a copy at partial opacity.
TEST(ImageOps, WholePixelScaledDrawMatchesTheFractionalPath) {
    Frame src = Frame::allocate(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int a = (x + y) % 3 == 0 ? 255 : 160 + x;  // used only for the translucent case
            put(src, x, y, {(x * 6) % 256 * a / 255, (y * 8) % 256 * a / 255, (x * y) % 256 * a / 255, a});
        }
    Frame opaqueSrc = src.clone();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            Px p = at(src, x, y);
            put(opaqueSrc, x, y, {p[0], p[1], p[2], 255});
        }
    const Rect part{5, 3, 30, 24};
    struct Case {
        const char* name;
        Rect dstRect;
        double opacity;
        BlendMode mode;
    };
    const Case cases[] = {
        {"upscale", {7, 4, 40, 32}, 1, BlendMode::over},
        {"downscale", {3, 2, 21, 17}, 1, BlendMode::over},
        {"faded over", {7, 4, 40, 32}, 0.6, BlendMode::over},
        {"faded copy", {7, 4, 40, 32}, 0.6, BlendMode::copy},
    };
    for (const Case& c : cases) {
        for (const Frame* picture : {&opaqueSrc, &src}) {
            for (const bool mirrored : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (picture == &src ? " translucent" : " opaque") << (mirrored ? " mirrored" : ""));
                Frame whole = filled(60, 50, {30, 60, 90, 255});
                Frame general = whole.clone();
                Rect nudged = c.dstRect;
                nudged.origin.x += 1e-4;
                if (mirrored) {
                    image::drawScaledMirrored(*picture, part, whole, c.dstRect, c.opacity, c.mode);
                    image::drawScaledMirrored(*picture, part, general, nudged, c.opacity, c.mode);
                } else {
                    image::drawScaled(*picture, part, whole, c.dstRect, c.opacity, c.mode);
                    image::drawScaled(*picture, part, general, nudged, c.opacity, c.mode);
                }
                int worst = 0;
                for (int y = 0; y < 50; ++y)
                    for (int x = 0; x < 60; ++x)
                        for (int ch = 0; ch < 4; ++ch)
                            worst = std::max(worst, std::abs(at(whole, x, y)[ch] - at(general, x, y)[ch]));
                EXPECT_LE(worst, 2);
                // The covered pixels are exactly the rectangle's.
                const Px outside = {30, 60, 90, 255};
                EXPECT_EQ(at(whole, int(c.dstRect.x()) - 1, int(c.dstRect.y())), outside);
                EXPECT_EQ(at(whole, int(c.dstRect.maxX()), int(c.dstRect.maxY()) - 1), outside);
                EXPECT_NE(at(whole, int(c.dstRect.maxX()) - 1, int(c.dstRect.maxY()) - 1), outside);
            }
        }
    }
}
