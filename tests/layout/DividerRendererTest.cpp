#include "layout/DividerRenderer.h"

#include "layout/FrameEffectsPixels.h"

#if defined(TESSARY_HEAP_COUNTER)
#include "support/HeapCounter.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tessary;
using namespace tessary::test;

namespace {

Frame black(int w, int h) {
    Frame f = Frame::allocate(w, h);
    image::fill(f, Color::black());
    return f;
}

// The rows of column x whose pixel differs from black.
std::pair<int, int> touchedRows(const Frame& f, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < f.height(); ++y) {
        if (at(f, x, y) != Bgra{0, 0, 0, 255}) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {first, last};
}

}  // namespace

TEST(DividerRenderer, LineThicknessScalesWithWidthAndKeepsOnePixel) {
    struct Case {
        int width, height;
        double thickness;
        int first, last;
    } cases[] = {
        {1080, 1920, 6, 957, 962},    // 6 pixels centred on the seam, 960 above the bottom
        {2160, 3840, 6, 1914, 1925},  // twice as wide: twice as thick
        {1080, 1920, 0.1, 960, 960},  // never thinner than one pixel
    };
    DividerRenderer renderer;
    for (const auto& c : cases) {
        Frame f = black(c.width, c.height);
        DividerSettings d;
        d.style = DividerStyle::line;
        d.lineThickness = c.thickness;
        renderer.draw(d, 0.5, f);
        EXPECT_EQ(touchedRows(f, c.width / 3), std::make_pair(c.first, c.last)) << c.width << " " << c.thickness;
        EXPECT_EQ(at(f, 0, c.first), (Bgra{255, 255, 255, 255}));
    }
}

TEST(DividerRenderer, ShadowDepthAndDarkness) {
    // On a transparent frame the shadow's alpha is read directly: darkest at the seam, fading
    // out over its depth below it.
    struct Case {
        std::optional<double> opacity;
        int seamAlpha;
    } cases[] = {
        {std::nullopt, 172},  // 0.5 × 0.35 + 0.5 = 0.675
        {1.4, 255},           // clamped to 1
        {-0.2, 0},            // clamped to 0
    };
    DividerRenderer renderer;
    for (const auto& c : cases) {
        Frame f = Frame::allocate(1080, 1920);
        DividerSettings d;
        d.style = DividerStyle::shadow;
        d.shadowOpacity = c.opacity;
        renderer.draw(d, 0.5, f);
        EXPECT_NEAR(at(f, 500, 960)[3], c.seamAlpha, 2);
        EXPECT_EQ(at(f, 500, 959)[3], 0) << "nothing above the seam";
        EXPECT_EQ(at(f, 500, 960 + 141)[3], 0) << "140 pixels deep";
        if (c.seamAlpha > 0) {
            EXPECT_NEAR(at(f, 500, 960 + 70)[3], c.seamAlpha / 2.0, 3) << "half way down, half as dark";
        }
    }
}

TEST(DividerRenderer, LabelBandAndCentredText) {
    DividerRenderer renderer;
    Frame f = Frame::allocate(1080, 1920);
    DividerSettings d;
    d.style = DividerStyle::label;
    d.labelText = "  Before  ";
    d.labelBackground = {0, 0, 0, 1};
    renderer.draw(d, 0.5, f);
    // A band 112 pixels tall centred on the seam.
    EXPECT_EQ(at(f, 5, 904)[3], 255);
    EXPECT_EQ(at(f, 5, 1015)[3], 255);
    EXPECT_EQ(at(f, 5, 903)[3], 0);
    EXPECT_EQ(at(f, 5, 1016)[3], 0);
    // White text inside it, as far from the left edge as from the right.
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int y = 904; y <= 1015; ++y)
        for (int x = 0; x < 1080; ++x)
            if (at(f, x, y)[2] > 128) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left, 1079 - right, 6);
    EXPECT_NEAR((top + bottom) / 2.0, 960, 12);
}

TEST(DividerRenderer, LabelShrinksInStepsDownToItsFloor) {
    DividerRenderer renderer;
    const std::string shortText = "Hi";
    const std::string longText(400, 'W');
    const std::string mediumText(40, 'W');
    // Fits at 50; shrinks in steps of 3; stops at 17 (the next step, 14, is not allowed).
    EXPECT_EQ(DividerRenderer::fittedSize(shortText, 50, 1000), 50);
    EXPECT_EQ(DividerRenderer::fittedSize(longText, 50, 1000), 17);
    const double medium = DividerRenderer::fittedSize(mediumText, 50, 1000);
    EXPECT_LT(medium, 50);
    EXPECT_GT(medium, 17);
    EXPECT_EQ(std::fmod(50 - medium, 3), 0);

    // On the drawn pictures: the medium text is shrunk to fit the width; the long one stops at
    // the floor's height and is drawn whole, wider than the limit.
    const Frame mediumPicture = renderer.label(mediumText, {1, 1, 1, 1}, 50, 1000);
    ASSERT_TRUE(mediumPicture);
    EXPECT_LE(mediumPicture.width(), 1000 + 4);
    const Frame longPicture = renderer.label(longText, {1, 1, 1, 1}, 50, 1000);
    const Frame floorPicture = renderer.label("W", {1, 1, 1, 1}, 17, 1000);
    ASSERT_TRUE(longPicture && floorPicture);
    EXPECT_EQ(longPicture.height(), floorPicture.height());
    EXPECT_GT(longPicture.width(), 1000);
}

TEST(DividerRenderer, SameLabelIsMadeOnce) {
    DividerRenderer renderer;
    const Frame first = renderer.label("After", {1, 1, 1, 1}, 50, 1000);
    const Frame again = renderer.label("After", {1, 1, 1, 1}, 50, 1000);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.sharesMemoryWith(again));
    const Frame other = renderer.label("After", {1, 0, 0, 1}, 50, 1000);
    EXPECT_FALSE(first.sharesMemoryWith(other));
}

TEST(DividerRenderer, NothingDrawnForEmptyLabelsOrBadSeams) {
    struct Case {
        const char* name;
        DividerStyle style;
        const char* text;
        double seam;
    } cases[] = {
        {"line breaks only", DividerStyle::label, "\n\n", 0.5},
        {"none", DividerStyle::none, "x", 0.5},
        {"seam not a number", DividerStyle::line, "", std::nan("")},
        {"infinite seam", DividerStyle::shadow, "", double(INFINITY)},
    };
    DividerRenderer renderer;
    for (const auto& c : cases) {
        Frame f = black(108, 192);
        const Frame before = f.clone();
        DividerSettings d;
        d.style = c.style;
        d.labelText = c.text;
        renderer.draw(d, c.seam, f);
        EXPECT_TRUE(samePixels(f, before)) << c.name;
    }
}

// Drawn on every edited frame, the line and the shadow allocate nothing: the first frame and
// every later one work on the frame's own rows.
TEST(DividerRenderer, LineAndShadowAllocateNothingPerFrame) {
#if !defined(TESSARY_HEAP_COUNTER)
    GTEST_SKIP() << "the heap is not counted in this build";
#else
    struct Case {
        const char* name;
        DividerStyle style;
        double seam;
        RGBA lineColor;
    } cases[] = {
        {"line", DividerStyle::line, 0.5, {1, 1, 1, 1}},
        {"translucent line", DividerStyle::line, 0.5, {1, 0, 0, 0.5}},
        {"line between rows", DividerStyle::line, 0.3337, {1, 1, 1, 1}},
        {"shadow", DividerStyle::shadow, 0.5, {1, 1, 1, 1}},
        {"shadow between rows", DividerStyle::shadow, 0.3337, {1, 1, 1, 1}},
    };
    DividerRenderer renderer;
    Frame f = black(1080, 1920);
    for (const Case& c : cases) {
        DividerSettings d;
        d.style = c.style;
        d.lineColor = c.lineColor;
        const long long before = bench::heapAllocations();
        for (int i = 0; i < 5; ++i) renderer.draw(d, c.seam, f);
        EXPECT_EQ(bench::heapAllocations() - before, 0) << c.name;
    }
#endif
}
