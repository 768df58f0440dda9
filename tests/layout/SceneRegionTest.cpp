/*
 * Checks how a scene region is written to JSON and read back. Required fields are always written,
 * optional ones only when set, and both in a fixed order. Reading is strict about known fields and
 * lenient about unknown ones.
 */
#include "layout/SceneRegion.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {
// Keys in the order the object holds them. The tests rely on Json keeping insertion order; sorted
// keys would put "end" before "id".
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (auto& [key, value] : j.items()) out.push_back(key);
    return out;
}
}  // namespace

TEST(SceneRegion, RequiredFieldsOnlyRoundTripWithExactlyFourKeys) {
    const SceneRegion region{Uuid::create(), 1, 4.5, SceneKind::presenter};
    auto j = encodeJson(region);
    ASSERT_TRUE(j);
    EXPECT_EQ(keys(*j), (std::vector<std::string>{"id", "start", "end", "kind"}));
    auto back = decodeJson<SceneRegion>(*j);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, region);
    EXPECT_EQ(keys(*encodeJson(*back)), keys(*j));
}

TEST(SceneRegion, EveryOptionalFieldRoundTripsInFieldOrder) {
    SceneRegion region{Uuid::create(), 0, 2, SceneKind::tilt};
    region.transition = 0.8;
    region.corner = BubbleCorner::topLeft;
    region.size = 0.3;
    region.cameraFirst = true;
    region.framed = false;
    // The one value here whose JSON name differs from its C++ name, since auto is a keyword.
    region.ratio = SplitRatio::automatic;
    region.slide = 0.5;
    region.tilt = TiltDirection::back;
    region.strength = 0.9;
    region.drift = false;
    auto j = encodeJson(region);
    ASSERT_TRUE(j);
    EXPECT_EQ(keys(*j), (std::vector<std::string>{"id", "start", "end", "kind", "transition", "corner", "size",
                                                  "cameraFirst", "framed", "ratio", "slide", "tilt", "strength", "drift"}));
    EXPECT_EQ((*j)["ratio"], "auto");
    EXPECT_EQ(*decodeJson<SceneRegion>(*j), region);

    // Unset is a third state beside true and false, and must not compare equal to false. A null in
    // the JSON reads as unset.
    SceneRegion drifting = region;
    drifting.drift = std::nullopt;
    EXPECT_NE(drifting, region);
    Json nulls = *j;
    nulls["drift"] = nullptr;
    EXPECT_EQ(*decodeJson<SceneRegion>(nulls), drifting);
}

// A bad value in an optional field fails the whole region too, instead of being dropped. Names are
// case-sensitive, and types are not converted: 1 is no boolean and "0" no number.
TEST(SceneRegion, BadValuesFailTheRegion) {
    const Json good = *encodeJson(SceneRegion{Uuid::create(), 0, 2, SceneKind::split});
    struct Case {
        const char* key;
        Json value;
    } bad[] = {
        {"kind", "Split"}, {"kind", "stage"}, {"tilt", "up"}, {"corner", "middle"}, {"ratio", "quarter"},
        {"size", "big"},   {"drift", 1},      {"start", "0"}, {"id", "nope"},
    };
    for (const auto& c : bad) {
        Json j = good;
        j[c.key] = c.value;
        EXPECT_FALSE(decodeJson<SceneRegion>(j)) << c.key << " " << c.value.dump();
    }
    for (const char* key : {"id", "start", "end", "kind"}) {
        Json j = good;
        j.erase(key);
        EXPECT_FALSE(decodeJson<SceneRegion>(j)) << key;
    }
    Json extra = good;
    extra["future"] = 3;
    EXPECT_TRUE(decodeJson<SceneRegion>(extra));
}

TEST(SceneKind, CasesInOrder) {
    // The size and the fixed position make adding or moving a kind fail here.
    ASSERT_EQ(allSceneKinds().size(), 8u);
    EXPECT_EQ(allSceneKinds()[4], SceneKind::presenter);
    EXPECT_EQ(allTiltDirections().back(), TiltDirection::showcase);
    EXPECT_EQ(enumFromName<SceneKind>("overlap"), SceneKind::overlap);
}
