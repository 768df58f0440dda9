/*
 * Checks where the screen card and the cameras stand at each moment of a scene timeline, on a 1920
 * × 1080 canvas. The DesktopGeometry tests take one resting arrangement, from the style alone or
 * from a single region, and compare it with worked numbers. The SceneMath tests then use such
 * arrangements as the expected ends of a morph: at a time t the result must be the base, a
 * region's own arrangement, or a blend weighted by the eased ramp. Those ends are computed and not
 * written out, so the tests with fixed numbers are what tie them to real positions.
 */
#include "layout/DesktopGeometry.h"
#include "layout/SceneMath.h"
#include "layout/SceneRegion.h"
#include "support/RectNear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessary {
namespace {

constexpr Size canvas{1920, 1080};
constexpr Size content{1920, 1080};
// The camera picture's width over its height; the screen card takes its shape from content. The
// cutout test passes 0.75 instead, which makes the person 505.44 × 0.75 = 379.08 wide.
constexpr double aspect = 16.0 / 9.0;

// Leaves the optional fields unset, so a region used as it comes shows the defaults of its kind.
// Tests set corner, size, slide and the rest on the result.
SceneRegion region(SceneKind kind, double start, double end) {
    SceneRegion r;
    r.id = Uuid::create();
    r.kind = kind;
    r.start = start;
    r.end = end;
    return r;
}

// The arrangement at time t with ramps, neighbours and drift applied. The two helpers below give
// the resting arrangements it moves between.
DesktopGeometry at(double t, const std::vector<SceneRegion>& scenes, const DesktopStyle& style = {}) {
    return SceneMath::geometry(t, scenes, style, canvas, content, aspect);
}

DesktopGeometry base(const DesktopStyle& style = {}) { return DesktopGeometry::base(style, canvas, content, aspect); }
DesktopGeometry scene(const SceneRegion& r, const DesktopStyle& style = {}) {
    return DesktopGeometry::scene(r, style, canvas, content, aspect);
}

using test::expectRectNear;

TEST(DesktopGeometry, BaseOfTheDefaultStyle) {
    const DesktopGeometry g = base();
    EXPECT_EQ(g.screen, Rect(134, 75, 1652, 930));
    EXPECT_EQ(g.screenRadius, 18);
    EXPECT_EQ(g.screenAlpha, 1);
    EXPECT_EQ(g.screenShadow, 1);
    EXPECT_FALSE(g.inset);
    EXPECT_FALSE(g.zoomsScreenOnly);
    EXPECT_TRUE(g.tilt.isNone());
    ASSERT_EQ(g.cameras.size(), 1u);
    const CameraPlacement& c = g.cameras[0];
    // The bubble is 0.26 × 1080 = 280.8 wide and stands 43.2 from the edges, so it spans 1596 to
    // 1876.8. Rounding outward to whole pixels gives 1596 to 1877, a width of 281, and the radius
    // is half of that rounded width.
    EXPECT_EQ(c.rect, Rect(1596, 756, 281, 281));
    EXPECT_EQ(c.radius, 140.5);
    EXPECT_EQ(c.shadow, 1);
    EXPECT_TRUE(c.hidesInSilence);
    EXPECT_FALSE(c.cutout);

    DesktopStyle noShadow;
    // Above zero, yet small enough to count as no shadow at all.
    noShadow.shadowAmount = 0.01;
    noShadow.showsCamera = false;
    const DesktopGeometry plain = base(noShadow);
    EXPECT_EQ(plain.screenShadow, 0);
    EXPECT_TRUE(plain.cameras.empty());
}

TEST(DesktopGeometry, BaseSplitAndCutoutCameras) {
    DesktopStyle split;
    split.cameraLayout = CameraLayout::split;
    // A split without padding runs to the canvas edges, so it overrides this and also drops radius
    // and shadow; the padded case below brings all three back. The canvas divides 70 to 30: 1920 ×
    // 0.7 = 1344 for the screen.
    split.inset = true;
    const DesktopGeometry unpadded = base(split);
    EXPECT_EQ(unpadded.screen, Rect(0, 0, 1344, 1080));
    EXPECT_EQ(unpadded.screenRadius, 0);
    EXPECT_EQ(unpadded.screenShadow, 0);
    EXPECT_FALSE(unpadded.inset);
    EXPECT_TRUE(unpadded.zoomsScreenOnly);
    ASSERT_EQ(unpadded.cameras.size(), 1u);
    EXPECT_EQ(unpadded.cameras[0].rect, Rect(1344, 0, 576, 1080));
    EXPECT_FALSE(unpadded.cameras[0].hidesInSilence);

    split.splitPadded = true;
    const DesktopGeometry padded = base(split);
    EXPECT_TRUE(padded.inset);
    EXPECT_EQ(padded.screenRadius, 18);
    EXPECT_EQ(padded.cameras[0].radius, 18);
    EXPECT_EQ(padded.cameras[0].shadow, 1);

    DesktopStyle cutout;
    cutout.cameraLayout = CameraLayout::cutout;
    cutout.corner = BubbleCorner::bottomLeft;
    const DesktopGeometry person = DesktopGeometry::base(cutout, canvas, content, 0.75);
    ASSERT_EQ(person.cameras.size(), 1u);
    // h = 1080 × min(1.8 × 0.26, 0.95) = 505.44, w = 379.08, standing on the bottom edge.
    EXPECT_EQ(person.cameras[0].rect, Rect(0, 574, 380, 506));
    EXPECT_TRUE(person.cameras[0].cutout);
    EXPECT_EQ(person.cameras[0].radius, 0);
    EXPECT_EQ(person.cameras[0].shadow, 0);
}

TEST(DesktopGeometry, SceneKinds) {
    DesktopStyle style;
    style.inset = true;
    // bubble: bottom left without a corner, the region's size.
    SceneRegion bubble = region(SceneKind::bubble, 0, 5);
    bubble.size = 0.2;
    const DesktopGeometry b = scene(bubble, style);
    ASSERT_EQ(b.cameras.size(), 1u);
    // 0.2 × 1080 = 216, but a square starting at 43.2 ends at 259.2. Rounded outward it covers 43
    // to 260, hence 217.
    EXPECT_EQ(b.cameras[0].rect, Rect(43, 820, 217, 217));

    // camera: the card keeps its rectangle at opacity 0; framed by default.
    SceneRegion camera = region(SceneKind::camera, 0, 5);
    const DesktopGeometry c = scene(camera, style);
    // With the same rectangle as the base, a morph into this scene fades the card in place instead
    // of moving it.
    EXPECT_EQ(c.screen, base(style).screen);
    EXPECT_EQ(c.screenAlpha, 0);
    ASSERT_EQ(c.cameras.size(), 1u);
    // The margin is 0.07 × 1080 = 75.6 on each side, leaving 1920 - 151.2 = 1768.8. This rectangle
    // is not rounded to whole pixels, so it is compared with a tolerance.
    expectRectNear(c.cameras[0].rect, Rect(75.6, 75.6, 1768.8, 928.8));
    EXPECT_EQ(c.cameras[0].radius, 18);
    camera.framed = false;
    EXPECT_EQ(scene(camera, style).cameras[0].rect, Rect(0, 0, 1920, 1080));

    // screen: no camera at all, even for a split style.
    DesktopStyle splitStyle = style;
    splitStyle.cameraLayout = CameraLayout::split;
    const DesktopGeometry s = scene(region(SceneKind::screen, 0, 5), splitStyle);
    EXPECT_TRUE(s.cameras.empty());
    EXPECT_EQ(s.screen, Rect(134, 75, 1652, 930));

    // split: padded unless said otherwise.
    const DesktopGeometry sp = scene(region(SceneKind::split, 0, 5), style);
    expectRectNear(sp.screen, Rect(75.6, 75.6, 1212, 928.8));
    EXPECT_TRUE(sp.zoomsScreenOnly);

    // cards: side by side, equally tall, screen first by default.
    const DesktopGeometry cards = scene(region(SceneKind::cards, 0, 5), style);
    ASSERT_EQ(cards.cameras.size(), 1u);
    EXPECT_EQ(cards.screen.height(), cards.cameras[0].rect.height());
    EXPECT_LT(cards.screen.maxX(), cards.cameras[0].rect.minX());
    EXPECT_TRUE(cards.inset);

    // overlap: the card shrinks to 0.86 and the presenter stands at the right.
    const DesktopGeometry overlap = scene(region(SceneKind::overlap, 0, 5), style);
    EXPECT_EQ(overlap.screen, Rect(75, 140, 1422, 800));
    ASSERT_EQ(overlap.cameras.size(), 1u);
    EXPECT_EQ(overlap.cameras[0].rect, Rect(1409, 432, 490, 627));
    EXPECT_EQ(overlap.cameras[0].shadow, 1);
    EXPECT_EQ(overlap.cameras[0].radius, 27);
}

TEST(DesktopGeometry, PresenterSlide) {
    struct Case {
        std::optional<BubbleCorner> corner;
        std::optional<double> slide;
        double zoom, shift;
    };
    // At zoom 1.3 the frame shows 1 / 1.3 = 0.769 of the picture's width. Half of the hidden rest,
    // 0.115, is the furthest the picture can shift before its edge would come into view.
    const double s = (1 - 1 / 1.3) / 2;
    // A left corner shifts negatively, a right one or none positively, and top leaves the picture
    // as it is. The zoom is 1 + 0.3 × slide, so 0.5 gives 1.15. An unset slide counts as 1, 2 is
    // held to 1, and 0.005 is too small to count.
    const Case cases[] = {
        {BubbleCorner::top, std::nullopt, 1, 0},
        {BubbleCorner::bottomRight, 0.0, 1, 0},
        {BubbleCorner::bottomLeft, std::nullopt, 1.3, -s},
        {std::nullopt, std::nullopt, 1.3, s},
        {BubbleCorner::right, 2.0, 1.3, s},
        {BubbleCorner::left, 0.5, 1.15, -(1 - 1 / 1.15) / 2},
        {BubbleCorner::bottomLeft, 0.005, 1, 0},
    };
    for (const Case& c : cases) {
        SceneRegion r = region(SceneKind::presenter, 0, 5);
        r.corner = c.corner;
        r.slide = c.slide;
        const DesktopGeometry g = scene(r);
        ASSERT_EQ(g.cameras.size(), 1u);
        EXPECT_NEAR(g.cameras[0].zoom, c.zoom, 1e-12);
        EXPECT_NEAR(g.cameras[0].shift, c.shift, 1e-12);
        EXPECT_EQ(g.cameras[0].above, 0);
        EXPECT_EQ(g.cameras[0].rect, Rect(0, 0, 1920, 1080));
    }
    EXPECT_NEAR(scene(region(SceneKind::presenter, 0, 5)).cameras[0].shift, 0.1153846, 1e-7);
    // Card at the bottom right: width 0.48 × 1920 = 921.6, height 518.4, margin 48.6.
    EXPECT_EQ(scene(region(SceneKind::presenter, 0, 5)).screen, Rect(949, 513, 923, 519));
}

// Strength multiplies a direction's full turn and its loss of scale. Unset it is 0.6, so the first
// case shrinks to 1 - 0.14 × 0.6 = 0.916. Other values are held between 0.2 and 1: 5 gives the
// full 44, and 0 still turns by -34 × 0.2 = -6.8.
TEST(DesktopGeometry, TiltTable) {
    SceneRegion r = region(SceneKind::tilt, 0, 5);
    EXPECT_EQ(scene(r).tilt, (Tilt{-28 * 0.6, 26 * 0.6, 7 * 0.6, 1 - 0.14 * 0.6}));
    r.tilt = TiltDirection::back;
    r.strength = 5;
    EXPECT_EQ(scene(r).tilt, (Tilt{0, 44, 0, 1 - 0.04}));
    r.tilt = TiltDirection::left;
    r.strength = 0;
    EXPECT_EQ(scene(r).tilt, (Tilt{-34 * 0.2, 3 * 0.2, 0, 1 - 0.1 * 0.2}));
}

TEST(SceneMath, OutsideEveryRegionTheBaseShows) {
    const DesktopGeometry b = base();
    EXPECT_EQ(at(3, {}), b);
    const std::vector<SceneRegion> scenes = {region(SceneKind::camera, 1, 2)};
    EXPECT_EQ(at(0.99, scenes), b);
    EXPECT_EQ(at(2.01, scenes), b);
    // At the end itself the exit weight is 0.
    EXPECT_EQ(at(2, scenes), b);
    // The middle of a one-second region must show its full arrangement. The default ramp of 0.6 s
    // would still be under way after 0.5 s, so it has to be shortened to fit half the region.
    EXPECT_EQ(at(1.5, scenes), scene(scenes[0]));
}

TEST(SceneMath, Ramps) {
    SceneRegion shortRegion = region(SceneKind::screen, 0, 0.08);
    // The floor of 0.05 s holds even though half of this region is only 0.04 s.
    EXPECT_DOUBLE_EQ(SceneMath::ramp(shortRegion), 0.05);
    SceneRegion longRegion = region(SceneKind::screen, 0, 4);
    longRegion.transition = 2;
    EXPECT_DOUBLE_EQ(SceneMath::ramp(longRegion), 2);
    longRegion.transition = 0;
    EXPECT_DOUBLE_EQ(SceneMath::ramp(longRegion), 0.05);
    longRegion.transition.reset();
    EXPECT_DOUBLE_EQ(SceneMath::ramp(longRegion), 0.6);

    EXPECT_EQ(SceneMath::ease(-1), 0);
    // The curve is cubic and slow at both ends: a quarter of the way in, the weight is only
    // 0.0625. Input outside 0 to 1 is held to that range.
    EXPECT_EQ(SceneMath::ease(0.25), 4 * 0.25 * 0.25 * 0.25);
    EXPECT_EQ(SceneMath::ease(0.5), 0.5);
    EXPECT_EQ(SceneMath::ease(2), 1);
}

TEST(SceneMath, NeighbouringRegionsMorphDirectlyWithinTheSlack) {
    const DesktopGeometry b = base();
    // Both gaps count as touching; the 0.06 s further down does not.
    for (double gap : {0.0, 0.04}) {
        SCOPED_TRACE(gap);
        std::vector<SceneRegion> scenes = {region(SceneKind::camera, 0, 2), region(SceneKind::screen, 2 + gap, 4)};
        const DesktopGeometry first = scene(scenes[0]);
        // No exit morph of the first region: its arrangement holds to its end.
        EXPECT_EQ(at(1.9, scenes), first);
        // The second morphs from the first arrangement.
        const double q = 0.6, t = 2 + gap + 0.1;
        // The ramp is measured from the second region's own start, not from the first one's end,
        // so the gap takes nothing from it.
        EXPECT_EQ(at(t, scenes), DesktopGeometry::blend(first, scene(scenes[1]), SceneMath::ease((t - scenes[1].start) / q)));
        if (gap > 0) {
            // The gap itself is not bridged: no region covers 2.02, so the base shows there for a
            // moment.
            EXPECT_EQ(at(2 + gap / 2, scenes), b);
        }
    }
    // 0.06 s apart: each morphs to and from the base.
    std::vector<SceneRegion> apart = {region(SceneKind::camera, 0, 2), region(SceneKind::screen, 2.06, 4)};
    // Leaving is the entry run backwards, with the weight taken from the time left: 0.1 / 0.6 =
    // 0.167, eased to about 0.019. The base already dominates a tenth of a second before the end.
    EXPECT_EQ(at(1.9, apart), DesktopGeometry::blend(b, scene(apart[0]), SceneMath::ease((2 - 1.9) / 0.6)));
    EXPECT_EQ(at(2.16, apart), DesktopGeometry::blend(b, scene(apart[1]), SceneMath::ease((2.16 - 2.06) / 0.6)));
}

TEST(SceneMath, CameraSceneFadesTheCardWhileTheCameraGrowsFromAGhost) {
    DesktopStyle style;
    style.showsCamera = false;
    const std::vector<SceneRegion> scenes = {region(SceneKind::screen, 0, 2), region(SceneKind::camera, 2, 4)};
    // 0.3 s into a 0.6 s ramp is a progress of 0.5, which the easing leaves at 0.5.
    const DesktopGeometry mid = at(2.3, scenes, style);
    EXPECT_NEAR(mid.screenAlpha, 0.5, 1e-9);
    EXPECT_EQ(mid.screen, base(style).screen);
    ASSERT_EQ(mid.cameras.size(), 1u);
    const CameraPlacement full = scene(scenes[1], style).cameras[0];
    const CameraPlacement halfway = DesktopGeometry::blend(base(style), scene(scenes[1], style), 0.5).cameras[0];
    EXPECT_NEAR(mid.cameras[0].alpha, 0.5, 1e-9);
    expectRectNear(mid.cameras[0].rect, halfway.rect, 1e-6);
    EXPECT_FALSE(mid.cameras[0].hidesInSilence);
    // With no camera to morph from, the ghost is a smaller, transparent copy of the arriving one.
    // Half way between 0.76 and 1 of the full width is 0.88.
    EXPECT_NEAR(mid.cameras[0].rect.width(), full.rect.width() * 0.88, 1e-6);
}

TEST(SceneMath, CutoutAndBubbleCrossFade) {
    DesktopStyle style;
    style.cameraLayout = CameraLayout::cutout;
    SceneRegion bubble = region(SceneKind::bubble, 0, 2);
    SceneRegion tilt = region(SceneKind::tilt, 2, 4);
    tilt.drift = false;
    const std::vector<SceneRegion> scenes = {bubble, tilt};
    // The tilt scene keeps the style's cutout camera. A bubble and a cutout cannot be morphed into
    // each other, so both are present during the ramp, the leaving one first, and their alphas sum
    // to 1.
    const DesktopGeometry during = at(2.3, scenes, style);
    ASSERT_EQ(during.cameras.size(), 2u);
    EXPECT_FALSE(during.cameras[0].cutout);
    EXPECT_TRUE(during.cameras[1].cutout);
    EXPECT_NEAR(during.cameras[0].alpha + during.cameras[1].alpha, 1, 1e-12);
    EXPECT_EQ(at(1, scenes, style).cameras.size(), 1u);
    EXPECT_EQ(at(3, scenes, style).cameras.size(), 1u);
    EXPECT_TRUE(at(3, scenes, style).cameras[0].cutout);
}

TEST(DesktopGeometry, BlendEndsAndSwitches) {
    DesktopGeometry a = base();
    DesktopGeometry b = scene(region(SceneKind::split, 0, 1));
    a.inset = false;
    b.inset = true;
    // Weights this close to an end return that end exactly, and weights below 0 are held to it, so
    // a finished morph compares equal to the resting arrangement.
    EXPECT_EQ(DesktopGeometry::blend(a, b, 0.0004), a);
    EXPECT_EQ(DesktopGeometry::blend(a, b, 0.9996), b);
    EXPECT_EQ(DesktopGeometry::blend(a, b, -3), a);
    const DesktopGeometry half = DesktopGeometry::blend(a, b, 0.5);
    // Flags have no middle value, so they switch at 0.5 while the rectangles move evenly.
    EXPECT_TRUE(half.inset);
    EXPECT_TRUE(half.zoomsScreenOnly);
    EXPECT_FALSE(DesktopGeometry::blend(a, b, 0.49).inset);
    expectRectNear(half.screen, Rect((a.screen.x() + b.screen.x()) / 2, (a.screen.y() + b.screen.y()) / 2,
                                     (a.screen.width() + b.screen.width()) / 2, (a.screen.height() + b.screen.height()) / 2));
}

TEST(SceneMath, TiltDriftStartsAtZero) {
    SceneRegion r = region(SceneKind::tilt, 1, 10);
    const std::vector<SceneRegion> scenes = {r};
    const Tilt still = scene(r).tilt;
    // Inside the region, past its entry ramp: the drift moves the card.
    const DesktopGeometry later = at(3, scenes);
    // The amplitude is 1.08, and d is the time since the region's start, 3 - 1. Yaw gains 1.6 ×
    // 1.08 × sin(1.6), about 1.73. Pitch has a phase of 1.3, so sin(1.3) is subtracted to make its
    // drift zero at the start too.
    const double a = 0.6 * 0.8 + 0.6, d = 2;
    EXPECT_NEAR(later.tilt.yaw, still.yaw + 1.6 * a * std::sin(0.8 * d), 1e-12);
    EXPECT_NEAR(later.tilt.pitch, still.pitch + 1.1 * a * (std::sin(0.55 * d + 1.3) - std::sin(1.3)), 1e-12);
    EXPECT_NEAR(later.tilt.roll, still.roll + 0.4 * a * std::sin(0.4 * d), 1e-12);
    r.drift = false;
    // A new list is needed because scenes holds a copy of r made before drift was turned off.
    EXPECT_EQ(at(3, {r}).tilt, still);
}

TEST(DesktopGeometry, TurnedPoints) {
    DesktopGeometry g = base();
    const Point p{0.3, 0.7};
    EXPECT_EQ(g.turned(p, canvas), p);
    // A tilt this slight counts as none, and the point comes back exactly, without rounding
    // errors.
    g.tilt = Tilt{0.005, 0, 0, 1.0004};
    EXPECT_EQ(g.turned(p, canvas), p);
    g.tilt = Tilt{0, 0, 0, 0.99};
    const Point scaled = g.turned(p, canvas);
    EXPECT_NE(scaled, p);
    // A pure scale about the card's centre (960, 540).
    EXPECT_NEAR(scaled.x * 1920, 960 + (0.3 * 1920 - 960) * 0.99, 1e-9);
    // A canvas without width gives nothing to scale by, so the point is returned unturned despite
    // the tilt.
    EXPECT_EQ(g.turned(p, {0, 1080}), p);
    g.tilt = Tilt{30, 0, 0, 1};
    EXPECT_NE(g.turned(p, canvas), p);
    // Yaw turns about the vertical axis through the card's centre, so the centre keeps its height.
    EXPECT_EQ(g.turned({0.5, 0.5}, canvas).y, 0.5);
}

TEST(Tilt, ProjectionClampsTheDepth) {
    // A point turned 90° in yaw sits at depth D + x; far to the left of the centre it would go
    // behind the eye, but it is seen as at 0.2 × D.
    const Tilt t{-90, 0, 0, 1};
    const double D = 100;
    const Point q = t.project({1000, 10}, {0, 0}, D);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    EXPECT_NEAR(q.y, 10 * 5, 1e-9);  // f = D / (0.2 D) = 5
    // Without a tilt the centre must cancel out, which a centre away from the origin shows.
    const Point none = Tilt{}.project({12, -7}, {3, 4}, D);
    EXPECT_NEAR(none.x, 12, 1e-12);
    EXPECT_NEAR(none.y, -7, 1e-12);
}

}  // namespace
}  // namespace tessary
