#include "layout/MotionBlur.h"
#include "layout/ZoomMath.h"
#include "layout/ZoomRegion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace tessary;

namespace {
ZoomRegion zoom(double start, double end, double scale = 1.6, Point focus = {0.3, 0.7}) {
    return ZoomRegion{Uuid::create(), start, end, scale, focus, std::nullopt};
}
}  // namespace

TEST(ZoomRegion, JsonWritesFollowOnlyWhenSetAndReadsNullAsAbsent) {
    ZoomRegion z = zoom(1, 5);
    auto j = encodeJson(z);
    ASSERT_TRUE(j);
    EXPECT_FALSE(j->contains("follow"));
    EXPECT_EQ((std::vector<std::string>{"id", "start", "end", "scale", "focus"}), [&] {
        std::vector<std::string> k;
        for (auto& [key, v] : j->items()) k.push_back(key);
        return k;
    }());
    EXPECT_EQ(*decodeJson<ZoomRegion>(*j), z);

    (*j)["follow"] = nullptr;
    EXPECT_EQ(*decodeJson<ZoomRegion>(*j), z);
    z.follow = false;
    EXPECT_EQ(*decodeJson<ZoomRegion>(*encodeJson(z)), z);
    EXPECT_NE(zoom(1, 5), zoom(1, 5));  // fresh identities differ
}

TEST(ZoomRegion, MissingOrMistypedRequiredKeysFail) {
    const Json good = *encodeJson(zoom(1, 5));
    for (const char* key : {"id", "start", "end", "scale", "focus"}) {
        Json j = good;
        j.erase(key);
        EXPECT_FALSE(decodeJson<ZoomRegion>(j)) << key;
    }
    Json j = good;
    j["focus"] = Json::array({0.5});
    EXPECT_FALSE(decodeJson<ZoomRegion>(j));
    j = good;
    j["follow"] = "yes";
    EXPECT_FALSE(decodeJson<ZoomRegion>(j));
}

TEST(ZoomMath, StateEasesInAndOutAndTakesTheFirstRegion) {
    const std::array zooms{zoom(0, 4), zoom(3, 8, 3.0)};
    struct Case {
        double t;
        double scale;
    } cases[] = {
        {0, 1}, {0.3, 1.3}, {0.6, 1.6}, {2, 1.6}, {4, 1}, {3.7, 1.3}, {3.5, 1 + 0.6 * 100.0 / 108},
    };
    for (auto c : cases) {
        auto s = ZoomMath::state(c.t, zooms);
        ASSERT_TRUE(s) << c.t;
        EXPECT_NEAR(s->scale, c.scale, 1e-12) << c.t;
        EXPECT_EQ(s->zoom.id, zooms[0].id) << c.t;
        EXPECT_EQ(s->focus, (Point{0.3, 0.7}));
    }
    auto later = ZoomMath::state(6, zooms);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->zoom.id, zooms[1].id);
    EXPECT_DOUBLE_EQ(later->scale, 3.0);
    EXPECT_FALSE(ZoomMath::state(8.01, zooms));
    EXPECT_FALSE(ZoomMath::state(std::nan(""), zooms));

    // A one-second zoom touches its full factor only at its midpoint.
    const std::array shortZoom{zoom(0, 1)};
    EXPECT_DOUBLE_EQ(ZoomMath::state(0.5, shortZoom)->scale, 1.6);
    EXPECT_LT(ZoomMath::state(0.45, shortZoom)->scale, 1.6);
}

TEST(ZoomMath, ZeroLengthRegionGivesAFiniteFactorOfOne) {
    const std::array zooms{zoom(2, 2)};
    auto s = ZoomMath::state(2, zooms);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scale, 1);
}

TEST(ZoomMath, ClampedFocusAreaAndMovement) {
    EXPECT_EQ(ZoomMath::clampedFocus({0.1, 0.95}, 2), (Point{0.25, 0.75}));
    EXPECT_EQ(ZoomMath::clampedFocus({0.1, 0.95}, 1), (Point{0.5, 0.5}));
    EXPECT_EQ(ZoomMath::zoomedArea({0.5, 0.5}, 2), (Rect{0.25, 0.25, 0.5, 0.5}));
    EXPECT_EQ(ZoomMath::zoomedArea({0.1, 0.1}, 0.5), (Rect{0, 0, 1, 1}));

    EXPECT_EQ(ZoomMath::movement(std::nullopt, std::nullopt), 0);
    EXPECT_NEAR(ZoomMath::movement(std::nullopt, ZoomView{2, {0.5, 0.5}}), std::sqrt(0.5), 1e-12);
    EXPECT_EQ(ZoomMath::movement(std::nullopt, ZoomView{1.0005, {0.2, 0.2}}), 0);
    EXPECT_NEAR(ZoomMath::movement(ZoomView{2, {0.25, 0.5}}, ZoomView{2, {0.75, 0.5}}), 1.0, 1e-12);
}

TEST(MotionBlur, SampleCounts) {
    struct Case {
        double movement;
        int samples;
    } cases[] = {
        {0, 1},
        {1.49, 1},
        {1.5, 3},
        {12, 3},
        {12.01, 4},
        {12.5, 4},
        {108, 27},
        {500, 28},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 28},
    };
    for (auto c : cases) EXPECT_EQ(MotionBlur::samples(c.movement), c.samples) << c.movement;
}

TEST(MotionBlur, SampleTimesSpreadEvenlyIntoTheCallersBuffer) {
    std::array<double, MotionBlur::maxSamples> out{};
    ASSERT_EQ(MotionBlur::times(10, 0.045, 3, out), 3);
    EXPECT_DOUBLE_EQ(out[0], 9.955);
    EXPECT_DOUBLE_EQ(out[1], 10);
    EXPECT_DOUBLE_EQ(out[2], 10.045);
    for (int count : {0, 1}) {
        ASSERT_EQ(MotionBlur::times(10, 0.045, count, out), 1);
        EXPECT_EQ(out[0], 10);
    }
    std::array<double, 2> small{};
    EXPECT_EQ(MotionBlur::times(10, 1, 5, small), 2);
    EXPECT_DOUBLE_EQ(small[1], 9.5);
}
