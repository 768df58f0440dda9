/*
 * Checks where transitions may sit in an edit and which window of output time they get. Spots and
 * anchors are in source time, whereas placed windows are in output time, after removed clips are
 * skipped and speeds applied. A cut transition names the segment it leads into, so its placement
 * depends on that segment's id still being in the document. Pruning brings the stored list back in
 * line with the spots after an edit.
 */
#include "document/EditDocument.h"
#include "support/EditSegments.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {
using Place = CutTransition::Place;

using test::seg;

// cutDocument(): [0, 4] kept, [4, 6] removed, [6, 10] kept at 2x; the third is X.
using test::cutDocument;

// Each call makes a new id, so two transitions with equal settings still differ. Without a
// duration the document picks the default length, 0.7 s.
CutTransition transition(Place place, std::optional<Uuid> into = std::nullopt, std::optional<double> duration = std::nullopt) {
    return CutTransition{Uuid::create(), place, into, TransitionKind::zoom, duration};
}
}  // namespace

TEST(TransitionPlacement, SpotsInTimelineOrder) {
    const EditDocument d = cutDocument();
    const Uuid x = d.segments[2].id;
    // The removed clip gets no spot of its own: the jump from 4 to 6 is one cut, anchored at 6
    // where X starts.
    EXPECT_EQ(d.transitionSpots(), (std::vector<TransitionSpot>{
                                       {Place::start, std::nullopt, 0}, {Place::cut, x, 6}, {Place::end, std::nullopt, 10}}));
    EditDocument single;
    single.segments = {seg(0, 3)};
    EXPECT_EQ(single.transitionSpots().size(), 2u);
    EditDocument none;
    none.segments = {seg(0, 3, 1, true)};
    EXPECT_TRUE(none.transitionSpots().empty());
}

TEST(TransitionPlacement, PlacedWindows) {
    // Output runs 4 s for the first clip plus 4 / 2 = 2 s for X. The cut therefore plays at 4 and
    // the end is at 6, though their source times are 6 and 10.
    const EditDocument d = cutDocument();
    const Uuid x = d.segments[2].id;
    struct Case {
        const char* what;
        CutTransition t;
        std::optional<PlacedTransition> placed;
    } cases[] = {
        {"cut, default length", transition(Place::cut, x), PlacedTransition{TransitionKind::zoom, Place::cut, 4, 0.7}},
        {"cut, long wish clamped to 2", transition(Place::cut, x, 5), PlacedTransition{TransitionKind::zoom, Place::cut, 4, 2}},
        {"cut, short wish raised to 0.3", transition(Place::cut, x, 0.1),
         PlacedTransition{TransitionKind::zoom, Place::cut, 4, 0.3}},
        {"start", transition(Place::start, std::nullopt, 1.2), PlacedTransition{TransitionKind::zoom, Place::start, 0, 1.2}},
        {"end", transition(Place::end), PlacedTransition{TransitionKind::zoom, Place::end, 6, 0.7}},
        {"cut into the first segment", transition(Place::cut, d.segments[0].id), std::nullopt},
        {"cut into no segment", transition(Place::cut, Uuid::create()), std::nullopt},
        {"cut without into", transition(Place::cut), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(d.placed(c.t), c.placed) << c.what;
}

TEST(TransitionPlacement, WindowsStayInsideShortEditsAndAwayFromTheEnds) {
    EditDocument half;
    // The whole edit is shorter than the default 0.7 s and the 1 s wish, so both windows shrink to
    // its 0.5 s.
    half.segments = {seg(0, 0.5)};
    EXPECT_EQ(half.placed(transition(Place::start))->length, 0.5);
    EXPECT_EQ(half.placed(transition(Place::end, std::nullopt, 1))->length, 0.5);

    // Cuts at 0.05 s, 0.3 s and 9.95 s of a 10 s edit.
    for (double cut : {0.05, 0.3, 9.95}) {
        EditDocument d;
        d.segments = {seg(0, cut), seg(cut, 10)};
        auto p = d.placed(transition(Place::cut, d.segments[1].id));
        // A cut window is centred on its cut, so it can be at most twice the distance to the
        // nearer end. At 0.3 that cuts 0.7 down to 0.6; at 0.05 and 9.95 only 0.1 is left, below
        // the 0.3 minimum, and nothing is placed.
        if (cut == 0.3) {
            ASSERT_TRUE(p);
            EXPECT_DOUBLE_EQ(p->length, 0.6);
            EXPECT_DOUBLE_EQ(p->time, 0.3);
        } else {
            EXPECT_FALSE(p) << cut;
        }
    }
    // A 2 s wish at a cut 0.6 s in plays 1.2 s; a 3 s wish is clamped first.
    EditDocument d;
    d.segments = {seg(0, 0.6), seg(0.6, 10)};
    EXPECT_DOUBLE_EQ(d.placed(transition(Place::cut, d.segments[1].id, 2))->length, 1.2);
    EXPECT_DOUBLE_EQ(d.placed(transition(Place::cut, d.segments[1].id, 3))->length, 1.2);
}

TEST(TransitionPlacement, PlacedListAndPruning) {
    EditDocument d = cutDocument();
    const Uuid x = d.segments[2].id;
    const CutTransition first = transition(Place::cut, x);
    const CutTransition second = transition(Place::cut, x, 1);
    const CutTransition stray = transition(Place::start, x);
    const CutTransition orphan = transition(Place::cut, d.segments[0].id);
    const CutTransition end = transition(Place::end);
    d.transitions = std::vector{first, second, stray, orphan, end};
    EXPECT_EQ(d.placedTransitions().size(), 4u);  // the stray start still places; the orphan does not

    d.pruneTransitions();
    // The second transition repeats an occupied spot, the stray start carries a target that the
    // start spot lacks, and the orphan leads into the first segment, which has no cut before it.
    EXPECT_EQ(d.transitions, (std::vector{first, end}));
    EXPECT_EQ(d.placedTransitions().size(), 2u);

    // Joining X into the segment before it removes its cut spot.
    d.transitions = std::vector{first};
    // The index names the segment before the cut. The document itself joins a removed segment with
    // a kept 2x one here; ClipEdits::removeCut is the one that refuses such pairs.
    ASSERT_TRUE(d.removeCut(1));
    d.pruneTransitions();
    // A list pruned to nothing becomes absent rather than empty.
    EXPECT_FALSE(d.transitions);
    EXPECT_TRUE(d.placedTransitions().empty());
}

TEST(TransitionPlacement, SourceTimesOfAnchors) {
    const EditDocument d = cutDocument();
    EXPECT_EQ(d.sourceTime(transition(Place::start)), 0);
    EXPECT_EQ(d.sourceTime(transition(Place::end)), 10);
    EXPECT_EQ(d.sourceTime(transition(Place::cut, d.segments[2].id)), 6);
    EXPECT_EQ(d.sourceTime(transition(Place::cut, d.segments[1].id)), 4);  // a removed target still anchors
    EXPECT_FALSE(d.sourceTime(transition(Place::cut, d.segments[0].id)));
    EditDocument removed;
    removed.segments = {seg(0, 2, 1, true)};
    EXPECT_FALSE(removed.sourceTime(transition(Place::start)));
    EXPECT_EQ(removed.placed(transition(Place::end))->length, 0);  // an empty window, never drawn
}
