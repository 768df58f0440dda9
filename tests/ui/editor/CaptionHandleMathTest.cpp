// The caption handles' maths by tables: moving with the middle snap and the edge clamps, sizing
// by a corner with its dead zone and clamps.
#include "ui/editor/CaptionHandleMath.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

TEST(CaptionHandleMath, MovingSnapsToTheMiddleAndStaysInsideTheFrame) {
    const Size overlay{400, 800};
    struct Case {
        const char* name;
        Point start;
        double dx, dy;
        Point centre;
    };
    const Case cases[] = {
        {"no move", {0.3, 0.66}, 0, 0, {0.3, 0.66}},
        {"plain move", {0.3, 0.66}, 40, -80, {0.4, 0.56}},
        // 0.5 + 7/400 = 0.5175 is within 2 % of the width: snaps; 0.5 + 8/400 = 0.52 does not.
        {"snaps near the middle", {0.5, 0.5}, 7, 0, {0.5, 0.5}},
        {"just outside the snap", {0.5, 0.5}, 8, 0, {0.52, 0.5}},
        {"from the left into the snap", {0.2, 0.5}, 115, 0, {0.5, 0.5}},
        // The vertical never snaps.
        {"vertical middle", {0.3, 0.49}, 0, 4, {0.3, 0.495}},
        {"far right and down", {0.5, 0.5}, 4000, 8000, {0.95, 0.95}},
        {"far left and up", {0.5, 0.5}, -4000, -8000, {0.05, 0.05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point p = CaptionHandleMath::moved(c.start, c.dx, c.dy, overlay);
        EXPECT_NEAR(p.x, c.centre.x, 1e-9);
        EXPECT_NEAR(p.y, c.centre.y, 1e-9);
    }
}

// The new size is the start size times the ratio of the two distances from the anchor: 1.2 * 30 /
// 60 = 0.6. The result is held between 0.5 and 2.5, so 1.5 * 120 / 60 = 3 becomes 2.5. A drag that
// starts 4 points or less from the anchor gives no size, as so small a divisor would make the
// scale jump; 5 points is enough.
TEST(CaptionHandleMath, ACornerScalesByItsDistanceFromTheAnchor) {
    const Point anchor{200, 500};
    struct Case {
        const char* name;
        double start;
        Point from, to;
        std::optional<double> size;
    };
    const Case cases[] = {
        {"twice as far", 1.0, {260, 500}, {320, 500}, 2.0},
        {"half as far", 1.2, {200, 560}, {200, 530}, 0.6},
        {"diagonal", 1.0, {230, 540}, {260, 580}, 2.0},  // 50 -> 100
        {"grows past the largest", 1.5, {260, 500}, {320, 500}, 2.5},
        {"shrinks past the smallest", 1.0, {300, 500}, {210, 500}, 0.5},
        {"starts on the anchor", 1.0, {203, 500}, {320, 500}, std::nullopt},
        {"starts at the dead zone's edge", 1.0, {204, 500}, {208, 500}, std::nullopt},
        {"just past the dead zone", 1.0, {200, 505}, {200, 510}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = CaptionHandleMath::scaled(c.start, c.from, c.to, anchor);
        // ASSERT leaves the test on a mismatch, so both optionals hold a value when they are read
        // below.
        ASSERT_EQ(size.has_value(), c.size.has_value());
        if (size) {
            EXPECT_NEAR(*size, *c.size, 1e-9);
        }
    }
}

// Corners count left to right, then top to bottom. The anchor mixes two sources: x is 0.4 * 400 =
// 160 from the captions' position, where the box's own middle is 200, and y is 400 + 80 / 2 = 440
// from the box.
TEST(CaptionHandleMath, TheBoxAndItsCornersInPoints) {
    const Size overlay{400, 800};
    const Rect box = CaptionHandleMath::boxInPoints({0.25, 0.5, 0.5, 0.1}, overlay);
    EXPECT_EQ(box, (Rect{100, 400, 200, 80}));
    EXPECT_EQ(CaptionHandleMath::corner(box, 0), (Point{100, 400}));
    EXPECT_EQ(CaptionHandleMath::corner(box, 1), (Point{300, 400}));
    EXPECT_EQ(CaptionHandleMath::corner(box, 2), (Point{100, 480}));
    EXPECT_EQ(CaptionHandleMath::corner(box, 3), (Point{300, 480}));
    // The anchor: the captions' horizontal middle (not the box's) and the box's vertical middle.
    EXPECT_EQ(CaptionHandleMath::anchor({0.4, 0.5}, box, overlay), (Point{160, 440}));
}

}  // namespace
}  // namespace tessary
