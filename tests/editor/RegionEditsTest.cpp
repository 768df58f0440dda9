// The region transforms of an edit document, without a model: where a new region fits, what a
// change or a removal leaves, and that the lists stay sorted and absent when empty.
#include "editor/RegionEdits.h"

#include "document/LayoutRegion.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tessary;

namespace {

// Each call creates a fresh id, so two regions with the same times are still different regions to
// the transforms.
ZoomRegion zoomAt(double start, double end) {
    ZoomRegion z;
    z.id = Uuid::create();
    z.start = start;
    z.end = end;
    z.scale = 1.6;
    return z;
}

// An empty list leaves zooms absent instead of storing an empty vector, because the two compare
// unequal and the transforms keep an edit without regions in the absent form.
EditDocument withZooms(std::vector<ZoomRegion> zooms) {
    EditDocument d(10);
    if (!zooms.empty()) d.zooms = std::move(zooms);
    return d;
}

}  // namespace

// The cases pin down the limits from both sides. A zoom lasts at most 2 seconds (1 to 3) and keeps
// 0.05 free before its neighbour or the end of the recording, so one at 1 before a region at 2
// ends at 1.95. From 1.4 only 0.55 would remain and it is refused; from 1.3 the 0.65 is enough. A
// region's end counts as occupied.
TEST(RegionEdits, AddFitsTheRegionBeforeItsNeighbourOrTheEnd) {
    using Outcome = RegionEdits::Added::Outcome;
    struct Case {
        const char* what;
        std::vector<ZoomRegion> zooms;
        double t;
        // The limits are passed apart from the list, so the scene and fullscreen limits can be
        // tried on the zoom list as well.
        RegionEdits::Room room;
        Outcome outcome;
        double end;  // of the added region
    };
    const Case cases[] = {
        {"empty edit: the longest", {}, 1, RegionEdits::zoomRoom, Outcome::added, 3},
        {"stops a gap before the next", {zoomAt(2, 3)}, 1, RegionEdits::zoomRoom, Outcome::added, 1.95},
        {"stops at the end of the recording", {}, 9, RegionEdits::zoomRoom, Outcome::added, 9.95},
        {"a scene needs no gap", {}, 9, RegionEdits::sceneRoom, Outcome::added, 10},
        {"inside a region: nothing", {zoomAt(2, 3)}, 2.5, RegionEdits::zoomRoom, Outcome::occupied, 0},
        {"on a region's end: nothing", {zoomAt(2, 3)}, 3, RegionEdits::zoomRoom, Outcome::occupied, 0},
        {"too little room for a zoom", {zoomAt(2, 3)}, 1.4, RegionEdits::zoomRoom, Outcome::noRoom, 0},
        {"room enough for a zoom", {zoomAt(2, 3)}, 1.3, RegionEdits::zoomRoom, Outcome::added, 1.95},
        {"too little for a fullscreen", {}, 9.3, RegionEdits::fullscreenRoom, Outcome::noRoom, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditDocument before = withZooms(c.zooms);
        ZoomRegion region;
        region.scale = 1.6;
        // The member pointer picks the list to work on. The 10.0 is the recording's duration and
        // has to match the one given to the document in withZooms.
        const auto added = RegionEdits::add(before, &EditDocument::zooms, region, c.t, 10.0, c.room);
        EXPECT_EQ(added.outcome, c.outcome);
        // A refused region hands back the document unchanged. The loop must go on to the next case
        // here, since zooms may be absent and is dereferenced below.
        if (c.outcome != Outcome::added) {
            EXPECT_EQ(added.document, before);
            continue;
        }
        ASSERT_TRUE(added.document.zooms);
        const auto& zooms = *added.document.zooms;
        ASSERT_EQ(zooms.size(), c.zooms.size() + 1);
        EXPECT_TRUE(std::is_sorted(zooms.begin(), zooms.end(), [](auto& a, auto& b) { return a.start < b.start; }));
        // Looked up by the returned id, because sorting decides the position: a region added at 1
        // lands in front of the one at 2.
        auto it = std::find_if(zooms.begin(), zooms.end(), [&](const ZoomRegion& z) { return z.id == added.id; });
        ASSERT_NE(it, zooms.end());
        EXPECT_DOUBLE_EQ(it->start, c.t);
        // The end comes from subtracting the gap, so it is compared with a tolerance, while the
        // start must be exactly the time asked for.
        EXPECT_NEAR(it->end, c.end, 1e-9);
        EXPECT_DOUBLE_EQ(it->scale, 1.6) << "the other fields as given";
    }
}

TEST(RegionEdits, ChangeAndRemoveKeepTheListSortedAndAbsentWhenEmpty) {
    const ZoomRegion a = zoomAt(1, 2), b = zoomAt(4, 5);
    const EditDocument d = withZooms({a, b});

    // The copy keeps the id of a, which is how change() finds the region to replace. Moving it
    // from 1 to 6 puts it behind b, so the list has to be sorted again.
    ZoomRegion moved = a;
    moved.start = 6;
    moved.end = 7;
    auto changed = RegionEdits::change(d, &EditDocument::zooms, moved);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed->zooms, (std::vector<ZoomRegion>{b, moved})) << "sorted by start";

    // Same times as a but another id: matching goes by id alone, and without a match change()
    // returns nothing.
    ZoomRegion unknown = zoomAt(1, 2);
    EXPECT_FALSE(RegionEdits::change(d, &EditDocument::zooms, unknown)) << "no region of that id";
    ZoomRegion endless = a;
    endless.end = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(RegionEdits::change(d, &EditDocument::zooms, endless)) << "times must be finite";

    // Unlike change(), remove() has no failure result: an unknown id gives back an equal document.
    EXPECT_EQ(RegionEdits::remove(d, &EditDocument::zooms, unknown.id), d) << "an unknown id changes nothing";
    // The transforms return a new document and leave the one passed in as it was, so d can serve
    // every check here.
    const EditDocument one = RegionEdits::remove(d, &EditDocument::zooms, a.id);
    EXPECT_EQ(*one.zooms, std::vector<ZoomRegion>{b});
    EXPECT_FALSE(RegionEdits::remove(one, &EditDocument::zooms, b.id).zooms) << "an empty list is stored absent";

    // The same transforms serve every region list.
    EditDocument scenes(10);
    SceneRegion scene;
    const auto added = RegionEdits::add(scenes, &EditDocument::scenes, scene, 2, 10.0, RegionEdits::sceneRoom);
    ASSERT_EQ(added.outcome, RegionEdits::Added::Outcome::added);
    EXPECT_FALSE(RegionEdits::remove(added.document, &EditDocument::scenes, added.id).scenes);
    LayoutRegion layout;
    // Starts again from the document without regions, since the scene was added only to the
    // returned copy.
    EXPECT_EQ(RegionEdits::add(scenes, &EditDocument::fullscreens, layout, 2, 10.0, RegionEdits::fullscreenRoom).outcome,
              RegionEdits::Added::Outcome::added);
}
