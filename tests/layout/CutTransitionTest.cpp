/*
 * Checks the list of transition kinds with their names, the JSON form of a transition, and how far
 * a placed transition has progressed at a given time. Progress is a number inside the transition's
 * window and empty outside it, and the window lies differently for a start, a cut and an end. The
 * tests share no state.
 */
#include "layout/CutTransition.h"

#include <gtest/gtest.h>

#include <set>

using namespace tessary;

TEST(TransitionKind, SixteenKindsWithTitlesSymbolsAndExactNames) {
    ASSERT_EQ(allTransitionKinds().size(), 16u);
    EXPECT_EQ(allTransitionKinds().front(), TransitionKind::whip);
    EXPECT_EQ(allTransitionKinds().back(), TransitionKind::kaleido);
    // Sets drop duplicates, so finding 16 entries in each afterwards proves that no two kinds
    // share a name or a title.
    std::set<std::string_view> names, titles;
    for (TransitionKind k : allTransitionKinds()) {
        names.insert(rawValue(k));
        titles.insert(title(k));
        EXPECT_EQ(transitionKind(rawValue(k)), k);
        EXPECT_FALSE(symbol(k).empty());
    }
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(titles.size(), 16u);
    EXPECT_EQ(title(TransitionKind::kaleido), "Kaleido");
    EXPECT_EQ(symbol(TransitionKind::whip), "wind");
    EXPECT_EQ(symbol(TransitionKind::pull), "arrow.down.right.and.arrow.up.left");
    // The lookup is case-sensitive: "whip" is a kind, "Whip" is not.
    EXPECT_FALSE(transitionKind("Whip"));
    EXPECT_FALSE(transitionKind("dissolve"));
}

TEST(CutTransition, JsonRoundTripsAndRefusesUnknownNames) {
    CutTransition t{Uuid::create(), CutTransition::Place::start, std::nullopt, TransitionKind::spin, std::nullopt};
    auto j = encodeJson(t);
    ASSERT_TRUE(j);
    // Only id, place and kind are written; the two empty optionals leave no key behind.
    EXPECT_EQ(j->size(), 3u);
    EXPECT_EQ((*j)["place"], "start");
    EXPECT_EQ(*decodeJson<CutTransition>(*j), t);

    t.place = CutTransition::Place::cut;
    t.into = Uuid::create();
    t.duration = 1.25;
    j = encodeJson(t);
    EXPECT_EQ(*decodeJson<CutTransition>(*j), t);
    EXPECT_EQ((*j)["into"], t.into->toString());

    struct Case {
        const char* key;
        Json value;
    } bad[] = {
        {"kind", "dissolve"}, {"place", "Cut"}, {"into", "not-a-uuid"}, {"duration", "long"}, {"id", 3},
    };
    for (const auto& c : bad) {
        // Each case spoils one key in a copy of a valid object, so the refusal can only come from
        // that key.
        Json b = *j;
        b[c.key] = c.value;
        EXPECT_FALSE(decodeJson<CutTransition>(b)) << c.key;
    }
    Json nulls = *j;
    nulls["into"] = nullptr;
    nulls["duration"] = nullptr;
    // For the optional fields a null reads the same as an absent key.
    auto read = decodeJson<CutTransition>(nulls);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->into);
    EXPECT_FALSE(read->duration);
}

TEST(PlacedTransition, ProgressWindows) {
    using P = CutTransition::Place;
    const PlacedTransition start{TransitionKind::fade, P::start, 0, 0.5};
    const PlacedTransition cut{TransitionKind::fade, P::cut, 4, 1};
    const PlacedTransition end{TransitionKind::fade, P::end, 10, 1};
    struct Case {
        const PlacedTransition* p;
        double t;
        std::optional<double> x;
    } cases[] = {
        {&start, 0, 0.0},
        {&start, 0.25, 0.5},
        {&start, 0.5, std::nullopt},
        {&start, -0.01, std::nullopt},
        {&cut, 4, 0.0},
        {&cut, 3.75, -0.5},
        {&cut, 4.25, 0.5},
        {&cut, 3.5, std::nullopt},
        {&cut, 4.5, std::nullopt},
        {&end, 9.5, -0.5},
        {&end, 10, 0.0},
        {&end, 10.00005, 0.0},
        {&end, 10.001, std::nullopt},
        {&end, 9, std::nullopt},
    };
    // A start runs forward from its time, so 0.25 into 0.5 seconds gives 0.5. A cut is centred and
    // divides by half its duration: 3.75 is 0.25 before 4, and 0.25 / 0.5 gives -0.5. An end
    // counts up to 0 at its time, so 9.5 gives -0.5, and it tolerates 10.00005 but not 10.001. The
    // outer edges 0.5, 3.5, 4.5 and 9 are already outside.
    for (const auto& c : cases) {
        auto x = c.p->progress(c.t);
        ASSERT_EQ(x.has_value(), c.x.has_value()) << int(c.p->place) << " at " << c.t;
        if (x) {
            EXPECT_NEAR(*x, *c.x, 1e-9) << int(c.p->place) << " at " << c.t;
        }
    }
    // A window of zero length has no progress, even at its own time, so there is no division by
    // zero to handle.
    EXPECT_FALSE((PlacedTransition{TransitionKind::fade, P::start, 0, 0}).progress(0));
}
