// The clip transforms of an edit document, without a model: splits and joins, deleting and
// restoring, speeds and the volume, and where the selection goes.
#include "editor/ClipEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessary;

namespace {

// A 10 s recording cut at `cuts`, with the clips' speeds and removed flags as given.
EditDocument clips(std::vector<double> cuts, std::vector<double> speeds = {}, std::vector<bool> removed = {}) {
    // Starts as one clip over the whole recording, so n accepted cuts give n + 1 clips.
    EditDocument d(10);
    for (double t : cuts) d.split(t);
    // Lists shorter than the clips leave the rest as the splits made them, and surplus entries are
    // ignored.
    for (std::size_t i = 0; i < speeds.size() && i < d.segments.size(); ++i) d.segments[i].speed = speeds[i];
    for (std::size_t i = 0; i < removed.size() && i < d.segments.size(); ++i) d.segments[i].removed = removed[i];
    return d;
}

// Neither value can be stored as a time, speed or volume, and NaN also fails every ordered
// comparison, so a plain range check written the wrong way round would let it through.
constexpr double clipNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double clipInf = std::numeric_limits<double>::infinity();

}  // namespace

// Split has three results. A usable time gives a changed document, a time too near a clip's edge
// or outside the recording gives a refusal that still carries the action name and the old
// document, and NaN gives no value at all. The editor beeps on a refusal, so the last two must
// stay apart.
TEST(ClipEdits, SplitCutsInsideAClipAndSelectsItsRightHalf) {
    using Outcome = ClipEdits::Edited::Outcome;
    struct Case {
        const char* what;
        double t;
        std::optional<Outcome> outcome;  // none: nothing at all
    };
    // Both near misses are 0.05 s from a boundary, at 5 and at 0, which is inside the 0.1 s cut
    // margin.
    const Case cases[] = {
        {"inside the clip", 4, Outcome::changed},       {"too near the existing cut", 5.05, Outcome::refused},
        {"too near the start", 0.05, Outcome::refused}, {"past the end", 12, Outcome::refused},
        {"not a time", clipNaN, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditDocument before = clips({5});
        const auto edited = ClipEdits::split(before, c.t);
        ASSERT_EQ(edited.has_value(), c.outcome.has_value());
        if (!edited) continue;
        EXPECT_EQ(edited->outcome, *c.outcome);
        EXPECT_EQ(edited->action, "Split");
        if (edited->outcome == Outcome::refused) {
            EXPECT_EQ(edited->document, before);
            EXPECT_FALSE(edited->selection);
            continue;
        }
        // Cutting [0, 5] at 4 leaves [0, 4], [4, 5] and [5, 10]; the new clip is the middle one.
        ASSERT_EQ(edited->document.segments.size(), 3u);
        EXPECT_EQ(edited->document.segments[0].id, before.segments[0].id) << "the left half keeps its id";
        ASSERT_TRUE(edited->selection);
        EXPECT_EQ(*edited->selection, edited->document.segments[1].id);
        EXPECT_DOUBLE_EQ(edited->document.segments[1].start, c.t);
    }
}

// Joining is allowed only when both clips have the same speed and the same removed flag, since the
// joined clip can hold just one of each. Removed clips at different speeds stay apart too,
// although neither is playing.
TEST(ClipEdits, RemoveCutJoinsOnlyWhatPlaysAlikeAndNeverChangesTheEdit) {
    struct Case {
        const char* what;
        std::vector<double> speeds;
        std::vector<bool> removed;
        int selected;  // index of the selected clip, -1 for none
        bool joins;
        bool selectionMoves;
    };
    const Case cases[] = {
        {"both normal", {1, 1}, {}, -1, true, false},
        {"both at one chosen speed", {1.4, 1.4}, {}, -1, true, false},
        {"both removed", {1, 1}, {true, true}, -1, true, false},
        {"a normal clip beside a faster one", {1, 1.4}, {}, -1, false, false},
        {"a faster clip beside a normal one", {1.4, 1}, {}, -1, false, false},
        {"two chosen speeds", {2, 0.5}, {}, -1, false, false},
        {"a kept clip beside a removed one", {1, 1}, {false, true}, -1, false, false},
        {"a removed clip beside a kept one", {1, 1}, {true, false}, -1, false, false},
        {"removed clips at two speeds", {1, 1.5}, {true, true}, -1, false, false},
        {"the absorbed clip was selected", {1, 1}, {}, 1, true, true},
        {"the first clip was selected", {1, 1}, {}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three clips, so that a kept clip is always left to play whatever the two joined are.
        std::vector<double> speeds = c.speeds;
        std::vector<bool> removed = c.removed;
        // Pads the flags to the two clips under test, so that the one pushed below belongs to the
        // third clip.
        removed.resize(2, false);
        speeds.push_back(1);
        removed.push_back(false);
        // The clips are [0, 4], [4, 7] and [7, 10], and the cut being removed is the one at 4.
        const EditDocument before = clips({4, 7}, speeds, removed);
        std::optional<Uuid> selected;
        if (c.selected >= 0) selected = before.segments[std::size_t(c.selected)].id;
        // A cut is named by the clip before it; that clip absorbs the next one and keeps its id.
        const auto edited = ClipEdits::removeCut(before, before.segments[0].id, selected);
        ASSERT_EQ(edited.has_value(), c.joins) << "a cut between clips that play differently stays";
        if (!edited) continue;
        EXPECT_EQ(edited->action, "Remove Cut");
        ASSERT_EQ(edited->document.segments.size(), 2u);
        const Segment& joined = edited->document.segments[0];
        EXPECT_EQ(joined.id, before.segments[0].id);
        EXPECT_DOUBLE_EQ(joined.start, 0);
        EXPECT_DOUBLE_EQ(joined.end, 7);
        EXPECT_DOUBLE_EQ(joined.speed, before.segments[0].speed);
        EXPECT_DOUBLE_EQ(joined.speed, before.segments[1].speed);
        EXPECT_EQ(joined.removed, before.segments[0].removed);
        EXPECT_EQ(edited->document.segments[1], before.segments[2]) << "the clip after is untouched";
        // The edit plays the same footage at the same pace as before.
        EXPECT_DOUBLE_EQ(edited->document.outputDuration(), before.outputDuration());
        // Equal durations alone could hide a shift in the footage, so the mapping is sampled every
        // quarter second. With both clips at 1.4 the output lasts 7 / 1.4 + 3 = 8 s; with both
        // removed only the last 3 s play.
        for (double t = 0; t < before.outputDuration(); t += 0.25)
            EXPECT_DOUBLE_EQ(edited->document.sourceTime(t), before.sourceTime(t)) << "output time " << t;
        // A selection comes back only when it has to move, because the selected clip was absorbed.
        // No value means that the present selection can stay, as when the first clip was selected.
        EXPECT_EQ(edited->selection.has_value(), c.selectionMoves);
        if (c.selectionMoves) {
            EXPECT_EQ(*edited->selection, before.segments[0].id);
        }
    }
    const EditDocument d = clips({5});
    EXPECT_FALSE(ClipEdits::removeCut(d, d.segments[1].id, std::nullopt)) << "the last clip has no cut after it";
    EXPECT_FALSE(ClipEdits::removeCut(d, Uuid::create(), std::nullopt)) << "an unknown clip";
    EXPECT_EQ(ClipEdits::previousClip(d, d.segments[1].id), d.segments[0].id);
    EXPECT_FALSE(ClipEdits::previousClip(d, d.segments[0].id)) << "the first clip has none before it";
}

// One call both deletes and restores, depending on the clip's present flag. Deleting the last kept
// clip is refused, because nothing would be left to play, while restoring always raises the number
// of kept clips.
TEST(ClipEdits, ToggleRemovedKeepsOneClipAndNamesItsStep) {
    using Outcome = ClipEdits::Edited::Outcome;
    struct Case {
        const char* what;
        std::vector<bool> removed;
        int clip;
        Outcome outcome;
        const char* action;
    };
    const Case cases[] = {
        {"removes a kept clip", {false, false}, 0, Outcome::changed, "Delete Clip"},
        {"restores a removed clip", {true, false}, 0, Outcome::changed, "Restore Clip"},
        {"never the last kept clip", {true, false}, 1, Outcome::refused, "Delete Clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditDocument before = clips({5}, {}, c.removed);
        const auto edited = ClipEdits::toggleRemoved(before, before.segments[std::size_t(c.clip)].id);
        // A refusal still returns a value; only an unknown clip, checked last, returns none.
        ASSERT_TRUE(edited);
        EXPECT_EQ(edited->outcome, c.outcome);
        EXPECT_EQ(edited->action, c.action);
        if (c.outcome == Outcome::refused) {
            EXPECT_EQ(edited->document, before);
            continue;
        }
        EXPECT_NE(edited->document.segments[std::size_t(c.clip)].removed, before.segments[std::size_t(c.clip)].removed);
    }
    EXPECT_FALSE(ClipEdits::toggleRemoved(clips({5}), Uuid::create()));
}

// These calls return a plain document or nothing, with no outcome or action name. Speeds have to
// be finite and above zero; volumes have to be finite but may be zero, which is silence.
TEST(ClipEdits, SpeedsAndVolumeRefuseWhatTheEditFileCannotHold) {
    struct Case {
        const char* what;
        double value;
        bool taken;
    };
    const Case speeds[] = {{"faster", 2, true},     {"slower", 0.25, true},           {"zero", 0, false},
                           {"negative", -1, false}, {"not a number", clipNaN, false}, {"infinite", clipInf, false}};
    for (const Case& c : speeds) {
        SCOPED_TRACE(c.what);
        const EditDocument before = clips({5});
        const auto one = ClipEdits::setSpeed(before, c.value, before.segments[1].id);
        const auto all = ClipEdits::setSpeedForAll(before, c.value);
        ASSERT_EQ(one.has_value(), c.taken);
        ASSERT_EQ(all.has_value(), c.taken);
        if (!c.taken) continue;
        EXPECT_DOUBLE_EQ(one->segments[0].speed, 1);
        EXPECT_DOUBLE_EQ(one->segments[1].speed, c.value);
        // The clips now run at 1 and at the new speed, so there is no common one to report.
        EXPECT_FALSE(ClipEdits::commonSpeed(*one));
        EXPECT_EQ(ClipEdits::commonSpeed(*all), c.value);
    }
    EXPECT_FALSE(ClipEdits::setSpeed(clips({5}), 2, Uuid::create())) << "an unknown clip";

    const Case volumes[] = {{"silent", 0, true},
                            {"louder", 1.5, true},
                            {"negative", -0.1, false},
                            {"not a number", clipNaN, false},
                            {"infinite", clipInf, false}};
    for (const Case& c : volumes) {
        SCOPED_TRACE(c.what);
        const auto next = ClipEdits::setVolume(clips({}), c.value);
        ASSERT_EQ(next.has_value(), c.taken);
        if (next) {
            EXPECT_DOUBLE_EQ(next->volume, c.value);
        }
    }
}

TEST(ClipEdits, MoveCutAndRemoveAllCuts) {
    // The clips are [0, 3] at 2x, then [3, 6] and [6, 10] at normal speed.
    const EditDocument before = clips({3, 6}, {2, 1, 1});
    const auto moved = ClipEdits::moveCut(before, before.segments[0].id, 4);
    ASSERT_TRUE(moved);
    // Both sides of the cut move together, so the clips stay adjacent with no gap or overlap in
    // the source.
    EXPECT_DOUBLE_EQ(moved->segments[0].end, 4);
    EXPECT_DOUBLE_EQ(moved->segments[1].start, 4);
    // A target beyond the next cut is clamped, not refused: 7 lies past the cut at 6, so the cut
    // stops at 6 - 0.1 = 5.9.
    const auto kept = ClipEdits::moveCut(before, before.segments[0].id, 7);
    ASSERT_TRUE(kept);
    EXPECT_NEAR(kept->segments[0].end, 5.9, 1e-9) << "within the cut margin of the next cut";
    EXPECT_FALSE(ClipEdits::moveCut(before, before.segments[0].id, clipNaN));
    EXPECT_FALSE(ClipEdits::moveCut(before, Uuid::create(), 4));

    // The first clip's 2x speed is dropped along with the cuts, rather than spread over the whole
    // recording.
    const EditDocument whole = ClipEdits::removeAllCuts(before, 10);
    ASSERT_EQ(whole.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(whole.segments[0].start, 0);
    EXPECT_DOUBLE_EQ(whole.segments[0].end, 10);
    EXPECT_DOUBLE_EQ(whole.segments[0].speed, 1) << "the one clip plays at normal speed";
    // With no clips there is no end to take over, so the length passed in decides where the new
    // clip stops.
    EditDocument empty = before;
    empty.segments.clear();
    EXPECT_DOUBLE_EQ(ClipEdits::removeAllCuts(empty, 8).segments[0].end, 8) << "without clips: the recording's length";
}
