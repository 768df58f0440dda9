// The transition transforms of an edit document, without a model.
#include "editor/TransitionEdits.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

// Builds transitions with fresh ids for a test that follows one list through its whole life. Two
// are added to an empty document, looked up by place and clip, changed by id and finally removed
// by id. Each call returns a new document, so the two-entry one can be used again after every
// step. A document without transitions has no list at all.
CutTransition transitionAt(CutTransition::Place place, std::optional<Uuid> into = std::nullopt) {
    CutTransition x;
    x.id = Uuid::create();
    x.place = place;
    x.into = into;
    return x;
}

}  // namespace

TEST(TransitionEdits, FindAddChangeAndRemove) {
    using Place = CutTransition::Place;
    const Uuid clip = Uuid::create();
    const CutTransition start = transitionAt(Place::start), cut = transitionAt(Place::cut, clip);
    const EditDocument empty(10);
    // The inner call finds no list and has to create one; the outer call then appends to it.
    const EditDocument both = TransitionEdits::add(TransitionEdits::add(empty, start), cut);
    ASSERT_TRUE(both.transitions);
    EXPECT_EQ(*both.transitions, (std::vector<CutTransition>{start, cut})) << "appended in order";

    struct Find {
        const char* what;
        Place place;
        std::optional<Uuid> into;
        std::optional<Uuid> found;
    };
    // Place and clip must both match: the third row asks for a cut, which exists, but into a
    // different clip, and finds nothing.
    const Find finds[] = {
        {"the start", Place::start, std::nullopt, start.id},
        {"the cut into the clip", Place::cut, clip, cut.id},
        {"a cut into another clip", Place::cut, Uuid::create(), std::nullopt},
        {"the end has none", Place::end, std::nullopt, std::nullopt},
    };
    for (const Find& f : finds) {
        const auto x = TransitionEdits::at(both, f.place, f.into);
        EXPECT_EQ(x ? std::optional(x->id) : std::nullopt, f.found) << f.what;
    }
    EXPECT_FALSE(TransitionEdits::at(empty, Place::start, std::nullopt)) << "no list at all";

    struct Change {
        const char* what;
        CutTransition transition;
        bool changes;
    };
    // Copying cut keeps its id, which is what change matches on. The last row of the table below
    // fails to match because transitionAt gives it a new id.
    CutTransition longer = cut;
    longer.duration = 1.2;
    longer.kind = TransitionKind::fade;
    CutTransition endless = cut;
    endless.duration = std::numeric_limits<double>::infinity();
    const Change changes[] = {
        {"kind and length", longer, true},
        {"a length that is not finite", endless, false},
        {"an unknown id", transitionAt(Place::end), false},
    };
    for (const Change& c : changes) {
        const auto next = TransitionEdits::change(both, c.transition);
        ASSERT_EQ(next.has_value(), c.changes) << c.what;
        if (next) {
            // Looking in the old place shows that the new version took over the entry, with its
            // new kind and length.
            EXPECT_EQ(TransitionEdits::at(*next, Place::cut, clip), c.transition) << c.what;
        }
    }
    EXPECT_FALSE(TransitionEdits::change(empty, start)) << "nothing to change";

    EXPECT_EQ(TransitionEdits::remove(both, Uuid::create()), both) << "an unknown id changes nothing";
    // The list shrinks from start and cut to cut alone, and removing that last entry drops the
    // list itself.
    const EditDocument one = TransitionEdits::remove(both, start.id);
    EXPECT_EQ(*one.transitions, std::vector<CutTransition>{cut});
    EXPECT_FALSE(TransitionEdits::remove(one, cut.id).transitions) << "an empty list is stored absent";
}
