#include "capture/CursorRenderer.h"
#include "support/TimeScale.h"

#include "platform/cursors/SystemCursors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace tessary {
namespace {

struct Bgra {
    int b, g, r, a;
};

Bgra pixelAt(const Frame& frame, int x, int y) {
    const std::uint8_t* p = frame.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

CursorRenderer::Picture pictureOf(CursorRenderer& cursors, CursorStyle style, CursorKind kind) {
    auto picture = cursors.picture(style, kind);
    EXPECT_TRUE(picture.has_value());
    return picture.value_or(CursorRenderer::Picture{});
}

TEST(CursorRendererTest, DrawnMarksHaveTheirSizesAndHotSpots) {
    CursorRenderer cursors;
    struct Case {
        CursorStyle style;
        int width, height;
        Point hotSpot;
    };
    const Case cases[] = {
        {CursorStyle::bold, 160, 224, {4.5, 4.5}},     {CursorStyle::dark, 160, 224, {4.5, 4.5}},
        {CursorStyle::accent, 160, 224, {4.5, 4.5}},   {CursorStyle::cartoon, 160, 224, {4.5, 4.5}},
        {CursorStyle::tailless, 168, 208, {4.5, 4.5}}, {CursorStyle::soft, 197, 261, {6.8, 6.8}},
        {CursorStyle::outline, 160, 224, {4.5, 4.5}},  {CursorStyle::pixel, 158, 218, {3.625, 3.625}},
        {CursorStyle::crosshair, 208, 208, {13, 13}},  {CursorStyle::dot, 176, 176, {11, 11}},
        {CursorStyle::bead, 152, 152, {9.5, 9.5}},     {CursorStyle::spotlight, 336, 336, {21, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        const auto picture = pictureOf(cursors, c.style, CursorKind::arrow);
        EXPECT_EQ(picture.image.width(), c.width);
        EXPECT_EQ(picture.image.height(), c.height);
        EXPECT_NEAR(picture.hotSpot.x, c.hotSpot.x, 1e-9);
        EXPECT_NEAR(picture.hotSpot.y, c.hotSpot.y, 1e-9);
        EXPECT_NEAR(picture.size.width * 8, c.width, 8);
    }
}

TEST(CursorRendererTest, TwoToneArrowHasBodyEdgeAndShadowBelow) {
    CursorRenderer cursors;
    const auto bold = pictureOf(cursors, CursorStyle::bold, CursorKind::arrow);
    // Inside the body (2 points right of the left edge, 10 points down from the tip): white.
    const Bgra body = pixelAt(bold.image, (4 + 2) * 8, (4 + 10) * 8);
    EXPECT_EQ(body.a, 255);
    EXPECT_GT(body.r, 250);
    // On the left edge line: black.
    const Bgra edge = pixelAt(bold.image, 3 * 8 + 4, (4 + 8) * 8);
    EXPECT_GT(edge.a, 200);
    EXPECT_LT(edge.r, 40);
    // Just below the tail, outside the shape: a soft black shadow (the shadow falls downward).
    const Bgra below = pixelAt(bold.image, int((4 + 7.9) * 8), int((4 + 19.2 + 1.6) * 8));
    EXPECT_GT(below.a, 10);
    EXPECT_LT(below.a, 200);
    EXPECT_EQ(below.r, 0);
    // Above the tip there is far less shadow than below the tail.
    const Bgra above = pixelAt(bold.image, 4 * 8, 8);
    EXPECT_LT(above.a, below.a);

    const auto accent = pictureOf(cursors, CursorStyle::accent, CursorKind::arrow);
    const Bgra purple = pixelAt(accent.image, (4 + 2) * 8, (4 + 10) * 8);
    EXPECT_NEAR(purple.r, 0.45 * 255, 3);
    EXPECT_NEAR(purple.g, 0.40 * 255, 3);
    EXPECT_NEAR(purple.b, 255, 2);

    const auto dark = pictureOf(cursors, CursorStyle::dark, CursorKind::arrow);
    EXPECT_LT(pixelAt(dark.image, (4 + 2) * 8, (4 + 10) * 8).r, 10);
}

TEST(CursorRendererTest, PixelArrowIsDrawnCellByCellWithoutSmoothing) {
    CursorRenderer cursors;
    const auto pixel = pictureOf(cursors, CursorStyle::pixel, CursorKind::arrow);
    auto cell = [&](int column, int row) {
        return pixelAt(pixel.image, int((3 + 1.25 * column) * 8) + 5, int((3 + 1.25 * row) * 8) + 5);
    };
    const Bgra black = cell(0, 0);
    EXPECT_EQ(black.a, 255);
    EXPECT_EQ(black.r, 0);
    const Bgra white = cell(1, 2);
    EXPECT_EQ(white.a, 255);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(cell(3, 12).a, 0);  // "XoX.XooX": the fourth cell is clear
    EXPECT_EQ(cell(5, 0).a, 0);   // past the end of the row "X"
}

TEST(CursorRendererTest, KindsFollowTheStyleTable) {
    CursorRenderer cursors;
    const auto iBeam = systemCursorImage(SystemCursorShape::iBeam);
    ASSERT_TRUE(iBeam.has_value()) << "the cursor theme must provide an I-beam";
    // The text picture of bold is the system I-beam with the system's hot spot.
    const auto boldText = pictureOf(cursors, CursorStyle::bold, CursorKind::text);
    EXPECT_EQ(boldText.size, iBeam->size);
    EXPECT_EQ(boldText.hotSpot, iBeam->hotSpot);
    EXPECT_FALSE(boldText.image.sharesMemoryWith(pictureOf(cursors, CursorStyle::bold, CursorKind::arrow).image));

    // Marks are the same picture for every kind.
    const auto crossArrow = pictureOf(cursors, CursorStyle::crosshair, CursorKind::arrow);
    EXPECT_TRUE(pictureOf(cursors, CursorStyle::crosshair, CursorKind::hand).image.sharesMemoryWith(crossArrow.image));
    EXPECT_TRUE(pictureOf(cursors, CursorStyle::crosshair, CursorKind::text).image.sharesMemoryWith(crossArrow.image));

    // The hand of cartoon is the yellow cartoon hand, the same as every kind of cartoonHand.
    const auto cartoonHand = pictureOf(cursors, CursorStyle::cartoon, CursorKind::hand);
    EXPECT_FALSE(cartoonHand.image.sharesMemoryWith(pictureOf(cursors, CursorStyle::cartoon, CursorKind::arrow).image));
    const auto handStyle = pictureOf(cursors, CursorStyle::cartoonHand, CursorKind::text);
    EXPECT_EQ(handStyle.size, cartoonHand.size);
    EXPECT_EQ(handStyle.hotSpot, cartoonHand.hotSpot);
    // Its hot spot lies on the ink or fill of the fingertip, near the top.
    const Bgra tip = pixelAt(cartoonHand.image, int(cartoonHand.hotSpot.x * 8), int(cartoonHand.hotSpot.y * 8));
    EXPECT_GT(tip.a, 220);
    EXPECT_LT(cartoonHand.hotSpot.y, cartoonHand.size.height / 2);
    const Bgra centre = pixelAt(cartoonHand.image, int(cartoonHand.size.width * 8 * 0.6),
                                int(cartoonHand.size.height * 8 * 0.7));
    EXPECT_EQ(centre.a, 255);
    EXPECT_GT(centre.r, 240);  // cartoon fill (1.00, 0.80, 0.26)
    EXPECT_NEAR(centre.g, 204, 4);

    // The system styles: the macOS arrow is the theme's arrow; every kind of "hand" is the
    // theme's pointing hand.
    const auto arrow = systemCursorImage(SystemCursorShape::arrow);
    const auto pointing = systemCursorImage(SystemCursorShape::pointingHand);
    ASSERT_TRUE(arrow && pointing);
    EXPECT_EQ(pictureOf(cursors, CursorStyle::macOS, CursorKind::arrow).hotSpot, arrow->hotSpot);
    EXPECT_EQ(pictureOf(cursors, CursorStyle::hand, CursorKind::arrow).hotSpot, pointing->hotSpot);
    EXPECT_EQ(pictureOf(cursors, CursorStyle::hand, CursorKind::text).size, pointing->size);
}

TEST(CursorRendererTest, StylesAreDrawnOnceAndLookupsAreStable) {
    CursorRenderer cursors;
    cursors.prepare(CursorStyle::bead);
    const auto first = pictureOf(cursors, CursorStyle::bead, CursorKind::arrow);
    cursors.prepare(CursorStyle::bead);
    const auto second = pictureOf(cursors, CursorStyle::bead, CursorKind::arrow);
    EXPECT_TRUE(first.image.sharesMemoryWith(second.image));
}

TEST(CursorRendererTest, EachOwnerHasItsOwnPictures) {
    std::optional<CursorRenderer::Picture> kept;
    {
        CursorRenderer one;
        CursorRenderer two;
        const auto a = pictureOf(one, CursorStyle::dot, CursorKind::arrow);
        const auto b = pictureOf(two, CursorStyle::dot, CursorKind::arrow);
        EXPECT_FALSE(a.image.sharesMemoryWith(b.image)) << "no picture is shared behind the owners' backs";
        kept = a;
    }
    // A picture handed out stays whole after its renderer is gone.
    ASSERT_TRUE(kept && kept->image);
    EXPECT_GT(pixelAt(kept->image, kept->image.width() / 2, kept->image.height() / 2).a, 0);
}

TEST(CursorRendererTest, FirstLookupOnAWorkerDrawsThereWithoutTheGuiThread) {
    CursorRenderer cursors;
    // The GUI thread blocks here and runs no events: a renderer that waited for it would hang.
    auto lookups = [&] {
        std::optional<CursorRenderer::Picture> last;
        for (int i = 0; i < 50; ++i) last = cursors.picture(CursorStyle::spotlight, CursorKind::hand);
        return last;
    };
    auto one = std::async(std::launch::async, lookups);
    auto two = std::async(std::launch::async, lookups);
    ASSERT_EQ(one.wait_for(tessary::test::scaled(std::chrono::milliseconds(20000))), std::future_status::ready);
    ASSERT_EQ(two.wait_for(tessary::test::scaled(std::chrono::milliseconds(20000))), std::future_status::ready);
    const auto a = one.get(), b = two.get();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->image.sharesMemoryWith(b->image));
}

TEST(CursorRendererTest, MissingSystemCursorsFallBackToTheArrowOrNothing) {
    CursorRenderer cursors;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process whose cursor theme search path is empty: no system pointer exists.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QByteArray path = empty.path().toUtf8();
    EXPECT_EXIT(
        {
            setenv("XCURSOR_PATH", path.constData(), 1);
            setenv("XCURSOR_THEME", "no-such-theme", 1);
            const auto text = cursors.picture(CursorStyle::bold, CursorKind::text);
            const auto arrow = cursors.picture(CursorStyle::bold, CursorKind::arrow);
            const bool textIsArrow = text && arrow && text->image.sharesMemoryWith(arrow->image);
            const bool systemMissing = !cursors.picture(CursorStyle::macOS, CursorKind::arrow) &&
                                       !cursors.picture(CursorStyle::hand, CursorKind::hand);
            std::exit(textIsArrow && systemMissing ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CursorRendererTest, ClickEffectsAreADiscAndARing) {
    CursorRenderer cursors;
    cursors.prepare(CursorStyle::dot);
    const auto effects = cursors.effects();
    ASSERT_TRUE(effects.has_value());
    ASSERT_EQ(effects->disc.width(), 256);
    ASSERT_EQ(effects->ring.height(), 256);
    // Disc: translucent dark centre, light rim at radius 120.
    const Bgra centre = pixelAt(effects->disc, 128, 128);
    EXPECT_NEAR(centre.a, 0.28 * 255, 2);
    EXPECT_NEAR(centre.r, 0.1 * 0.28 * 255, 2);
    const Bgra rim = pixelAt(effects->disc, 128 + 120, 128);
    EXPECT_GT(rim.a, 200);
    EXPECT_GT(rim.r, 200);
    // Ring: clear centre, purple band at radius 116 with a white core, purple at its outer part.
    EXPECT_EQ(pixelAt(effects->ring, 128, 128).a, 0);
    const Bgra core = pixelAt(effects->ring, 128 + 116, 128);
    EXPECT_GT(core.r, 220);
    const Bgra band = pixelAt(effects->ring, 128 + 116 + 6, 128);
    EXPECT_EQ(band.a, 255);
    EXPECT_NEAR(band.r, 0.45 * 255, 3);
    EXPECT_NEAR(band.b, 255, 2);
}

TEST(CursorRendererTest, PlacementPutsTheHotSpotOnTheAnchorAndFadingScalesAlpha) {
    CursorRenderer cursors;
    const auto bold = pictureOf(cursors, CursorStyle::bold, CursorKind::arrow);
    const Rect at = bold.placement({500, 300}, 2);  // 2 destination pixels per pointer point
    EXPECT_DOUBLE_EQ(at.x(), 500 - 2 * 4.5);
    EXPECT_DOUBLE_EQ(at.y(), 300 - 2 * 4.5);
    EXPECT_DOUBLE_EQ(at.width(), 40);
    EXPECT_DOUBLE_EQ(at.height(), 56);

    Frame half = Frame::allocate(bold.image.width(), bold.image.height());
    CursorRenderer::faded(bold.image, 0.5, half);
    const Bgra before = pixelAt(bold.image, (4 + 2) * 8, (4 + 10) * 8);
    const Bgra after = pixelAt(half, (4 + 2) * 8, (4 + 10) * 8);
    EXPECT_NEAR(after.a, before.a / 2.0, 1);
    EXPECT_NEAR(after.r, before.r / 2.0, 1);
    // The cached picture itself is untouched.
    EXPECT_EQ(pixelAt(bold.image, (4 + 2) * 8, (4 + 10) * 8).a, 255);
}

}  // namespace
}  // namespace tessary
