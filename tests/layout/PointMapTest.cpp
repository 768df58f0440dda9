/*
 * Checks how a point given as a fraction of the frame follows a screen that moves from one
 * placement to another, and by what factor sizes change with it. Empty placements must still give
 * finite numbers.
 */
#include "layout/PointMap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {

Placement placed(double x, double y, double w, double h) {
    Placement p;
    p.origin = {x, y};
    p.size = {w, h};
    return p;
}

}  // namespace

TEST(PointMap, MovesPositionsAndSizeWithTheScreen) {
    struct Case {
        const char* name;
        // In order: the screen's placement before and after, the frame the input is measured in,
        // and the output frame, which is the same one when left empty.
        PointMap map;
        Point in, out;
        double size;
    } cases[] = {
        {"top half grown to the whole frame",
         {placed(0, 0, 1080, 960), placed(0, 0, 1080, 1920), {1080, 1920}, {}},
         {0.5, 0.25},
         {0.5, 0.5},
         1},
        {"landscape screen onto a larger frame",
         {placed(0, 0, 1920, 1080), placed(160, 90, 960, 540), {1920, 1080}, Size{1280, 720}},
         {0.5, 0.5},
         {0.5, 0.5},
         0.75},
        {"screen shrunk into a corner",
         {placed(0, 0, 1080, 1920), placed(540, 960, 540, 960), {1080, 1920}, {}},
         {0, 0},
         {0.5, 0.5},
         0.5},
    };
    // Second case: the middle of 1920 x 1080 lands at 160 + 480 = 640 of 1280, again 0.5. The
    // width halves, but against a frame 1.5 times narrower, so the size factor is 0.5 x 1.5 =
    // 0.75.
    for (const auto& c : cases) {
        const Point p = c.map.map(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-12) << c.name;
        EXPECT_NEAR(p.y, c.out.y, 1e-12) << c.name;
        EXPECT_NEAR(c.map.sizeFactor(), c.size, 1e-12) << c.name;
    }
}

TEST(PointMap, EmptyPlacementsStayFinite) {
    // Both the first placement and the frame have zero size, so an unguarded division by either
    // would give infinity or NaN.
    const PointMap empty{placed(10, 10, 0, 0), placed(0, 0, 100, 100), {0, 0}, {}};
    const Point p = empty.map({0.5, 0.5});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(empty.sizeFactor()));
    EXPECT_TRUE(isFinite(empty.recordedArea()));
}
