/*
 * Checks the fullscreen regions of a recording: how far the layout has moved into one at a given
 * time, which region applies when two overlap, and how a region reads and writes as JSON. The
 * state function gives the region with its progress from 0 to 1, or nothing outside all regions.
 * Optional fields are written only when set.
 */
#include "document/LayoutRegion.h"

#include <gtest/gtest.h>

#include <array>

using namespace tessary;

namespace {
LayoutRegion region(double start, double end, FullscreenTarget target = FullscreenTarget::screen,
                    std::optional<double> transition = std::nullopt) {
    LayoutRegion r{Uuid::create(), start, end, target};
    r.transition = transition;
    return r;
}
}  // namespace

TEST(LayoutMath, RampsAndHolds) {
    // The default ramp lasts 0.5 seconds with a cubic ease: at 2.125 a quarter has passed, and 4 ×
    // 0.25³ is 0.0625. A ramp takes at most half the region, so a transition of 1 in a region one
    // second long is complete at 2.5. Ramps of 0 or -2 act as 0.01, so 0.005 gives 0.5. The end
    // itself still belongs to the region.
    struct Case {
        LayoutRegion r;
        double t;
        std::optional<double> progress;
    } cases[] = {
        {region(2, 6), 2, 0.0},
        {region(2, 6), 2.25, 0.5},
        {region(2, 6), 2.125, 0.0625},
        {region(2, 6), 4, 1.0},
        {region(2, 6), 6, 0.0},
        {region(2, 6), 6.01, std::nullopt},
        {region(2, 3, FullscreenTarget::camera, 1), 2.5, 1.0},
        {region(2, 3, FullscreenTarget::camera, 1), 2.75, 0.5},
        {region(3, 3), 3, 0.0},
        {region(3, 3), 3.001, std::nullopt},
        {region(0, 10, FullscreenTarget::screen, 0), 0.01, 1.0},
        {region(0, 10, FullscreenTarget::screen, -2), 0.005, 0.5},
    };
    for (const auto& c : cases) {
        const std::array list{c.r};
        auto s = LayoutMath::state(c.t, list);
        ASSERT_EQ(s.has_value(), c.progress.has_value()) << c.t;
        if (s) {
            EXPECT_NEAR(s->progress, *c.progress, 1e-9) << c.t;
            EXPECT_EQ(s->region, c.r);
        }
    }
}

TEST(LayoutMath, FirstOverlappingRegionWins) {
    // At 4 both regions apply and list order decides; at 6 only the second one does.
    const std::array list{region(1, 5), region(3, 8, FullscreenTarget::camera)};
    EXPECT_EQ(LayoutMath::state(4, list)->region.id, list[0].id);
    EXPECT_EQ(LayoutMath::state(6, list)->region.id, list[1].id);
}

TEST(LayoutRegion, JsonWritesOnlyWhatIsSet) {
    const std::string id = Uuid::create().toString();
    const Json in = {{"id", id}, {"start", 1}, {"end", 2}, {"target", "camera"}};
    auto r = decodeJson<LayoutRegion>(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, FullscreenTarget::camera);
    EXPECT_FALSE(r->transition || r->focus || r->zoom || r->follow);
    // The whole numbers read above come back as 1.0 and 2.0, because the times are held as
    // doubles.
    EXPECT_EQ(encodeJson(*r)->dump(), R"({"id":")" + id + R"(","start":1.0,"end":2.0,"target":"camera"})");

    LayoutRegion full = *r;
    full.transition = 0.4;
    full.focus = Point{0.2, 0.8};
    full.zoom = 1.5;
    // False is a set value here and must not be mistaken for unset.
    full.follow = false;
    EXPECT_EQ(*decodeJson<LayoutRegion>(*encodeJson(full)), full);

    Json bad = in;
    bad["target"] = "both";
    EXPECT_FALSE(decodeJson<LayoutRegion>(bad));
    bad = in;
    bad["focus"] = 0.5;
    EXPECT_FALSE(decodeJson<LayoutRegion>(bad));
    ASSERT_EQ(allFullscreenTargets().size(), 2u);
    EXPECT_EQ(rawValue(allFullscreenTargets()[0]), "screen");
}
