/*
 * Checks how timed zoom, layout and scene regions are stacked into timeline rows, and how much
 * free time a new effect gets at a given moment. Both tests are table-driven: small builders make
 * regions from a start and an end in seconds, a loop feeds each case to the code under test, and
 * the case name is appended to failures. The cases share no mutable state, so their order does not
 * matter.
 */
#include "ui/editor/EffectKind.h"
#include "ui/editor/EffectPacking.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {

// Positional initialisation, so the values must follow the field order of ZoomRegion.
ZoomRegion zoom(double start, double end) { return {Uuid::create(), start, end, 1.6, {0.5, 0.5}, std::nullopt}; }
LayoutRegion fullscreen(double start, double end) {
    LayoutRegion r;
    r.id = Uuid::create(), r.start = start, r.end = end;
    return r;
}
SceneRegion scene(double start, double end) {
    SceneRegion r;
    r.id = Uuid::create(), r.start = start, r.end = end;
    return r;
}

using Kind = EffectPacking::Item::Kind;

}  // namespace

TEST(EffectPacking, RowsByStartWithScenesAndStretchesFirst) {
    struct Expect {
        Kind kind;
        // Position in the input list of the item's own kind, not in the packed result: with zooms
        // starting at 4 and 0, index 1 comes out first.
        int index;
        int row;
    };
    struct Case {
        const char* name;
        std::vector<ZoomRegion> zooms;
        std::vector<LayoutRegion> layouts;
        std::vector<SceneRegion> scenes;
        int rows;
        std::vector<Expect> items;
    };
    // An item takes the lowest row that is free at its start. With a scene at 0-2 and a stretch at
    // 0-1, the scene gets row 0 and the stretch row 1; a zoom at 5 then finds both free and
    // returns to row 0.
    const Case cases[] = {
        {"nothing", {}, {}, {}, 0, {}},
        {"a scene and two overlapping zooms",
         {zoom(0, 2), zoom(1, 3)},
         {},
         {scene(0, 4)},
         3,
         {{Kind::scene, 0, 0}, {Kind::zoom, 0, 1}, {Kind::zoom, 1, 2}}},
        {"touching zooms share a row", {zoom(0, 2), zoom(2, 3)}, {}, {}, 1, {{Kind::zoom, 0, 0}, {Kind::zoom, 1, 0}}},
        {"within 0.1 ms shares", {zoom(0, 2), zoom(1.99995, 3)}, {}, {}, 1, {{Kind::zoom, 0, 0}, {Kind::zoom, 1, 0}}},
        {"1 ms earlier does not", {zoom(0, 2), zoom(1.999, 3)}, {}, {}, 2, {{Kind::zoom, 0, 0}, {Kind::zoom, 1, 1}}},
        {"a stretch before a zoom at the same start",
         {zoom(1, 2)},
         {fullscreen(1, 3)},
         {},
         2,
         {{Kind::layout, 0, 0}, {Kind::zoom, 0, 1}}},
        {"scene before stretch at the same start, lower rows reused",
         {zoom(5, 6)},
         {fullscreen(0, 1)},
         {scene(0, 2)},
         2,
         {{Kind::scene, 0, 0}, {Kind::layout, 0, 1}, {Kind::zoom, 0, 0}}},
        {"sorted by start whatever the list order", {zoom(4, 5), zoom(0, 1)}, {}, {}, 1, {{Kind::zoom, 1, 0}, {Kind::zoom, 0, 0}}},
    };
    for (const Case& c : cases) {
        const EffectPacking p(c.zooms, c.layouts, c.scenes);
        EXPECT_EQ(p.rows, c.rows) << c.name;
        // Must be fatal, since the loop below indexes p.items by the expected size. It ends the
        // whole test, so later cases do not run.
        ASSERT_EQ(p.items.size(), c.items.size()) << c.name;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(p.items[i].kind, c.items[i].kind) << c.name << " item " << i;
            EXPECT_EQ(p.items[i].index, c.items[i].index) << c.name << " item " << i;
            EXPECT_EQ(p.items[i].row, c.items[i].row) << c.name << " item " << i;
        }
    }
}

TEST(EffectKinds, SlotsAndRawValues) {
    // All three families occupy 6-7, so the same times probe whichever list a kind checks.
    const std::vector<ZoomRegion> zooms{zoom(6, 7)};
    const std::vector<LayoutRegion> layouts{fullscreen(6, 7)};
    const std::vector<SceneRegion> scenes{scene(6, 7)};
    struct Case {
        const char* name;
        EffectKind kind;
        double t;
        std::optional<EffectSlot> slot;
    } cases[] = {
        {"zoom before the next keeps 0.05 s clear", EffectKind::zoom, 5, EffectSlot{5, 5.95}},
        {"zoom too short before the next", EffectKind::zoom, 5.5, std::nullopt},
        {"zoom at most 2 s", EffectKind::zoom, 1, EffectSlot{1, 3}},
        {"zoom inside one", EffectKind::zoom, 6.5, std::nullopt},
        {"zoom exactly at a start", EffectKind::zoom, 6, std::nullopt},
        {"zoom exactly at an end", EffectKind::zoom, 7, std::nullopt},
        {"zoom near the end of the video", EffectKind::zoom, 9.5, std::nullopt},
        {"fullscreen at most 3 s", EffectKind::fullscreen, 1, EffectSlot{1, 4}},
        {"fullscreen keeps clear of the next", EffectKind::fullscreen, 5, EffectSlot{5, 5.95}},
        {"layout ends at the next start", EffectKind::layout, 5, EffectSlot{5, 6}},
        {"layout at most 4 s", EffectKind::layout, 1, EffectSlot{1, 5}},
        {"transition has none", EffectKind::transition, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last argument is the video length: at 9.5 only 0.5 s remains, too short for a zoom.
        const auto s = EffectKinds::slot(c.kind, c.t, zooms, layouts, scenes, 10);
        // Once this holds, a slot in s means c.slot can be dereferenced too.
        ASSERT_EQ(s.has_value(), c.slot.has_value()) << c.name;
        if (s) {
            // Tolerates rounding in computed bounds such as 6 - 0.05.
            EXPECT_DOUBLE_EQ(s->start, c.slot->start) << c.name;
            EXPECT_DOUBLE_EQ(s->end, c.slot->end) << c.name;
        }
    }
    // A zoom slot ignores the other families.
    EXPECT_TRUE(EffectKinds::slot(EffectKind::zoom, 6.5, {}, layouts, scenes, 10).has_value());

    for (EffectKind k : {EffectKind::zoom, EffectKind::fullscreen, EffectKind::layout, EffectKind::transition})
        EXPECT_EQ(EffectKinds::fromRawValue(EffectKinds::rawValue(k)), k);
    // Matching is case-sensitive, and the drag text below is not accepted as a raw value either.
    EXPECT_EQ(EffectKinds::fromRawValue(QStringLiteral("Zoom")), std::nullopt);
    EXPECT_EQ(EffectKinds::fromRawValue(EffectKinds::dragText(EffectKind::zoom)), std::nullopt);
    EXPECT_EQ(EffectKinds::dragText(EffectKind::transition), QStringLiteral("tessary.effect.transition"));
}
