/*
 * Checks the mapping between recording time and edited output time, then the edits that split,
 * join and move cuts. Removed segments take no output time and a kept one takes its length divided
 * by its speed, so both directions depend on the segments that come before.
 */
#include "document/EditDocument.h"
#include "support/EditSegments.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {
using test::cutDocument;
using test::document;
using test::seg;
}  // namespace

// The expected values fit 0 to 4 kept at speed 1, 4 to 6 removed and 6 to 10 kept at speed 2.
// Output 5 is one second into the last stretch, so it reads 6 + 1 × 2 = 8.
TEST(TimeMap, OutputToSource) {
    struct Case {
        const char* what;
        EditDocument d;
        double output;
        double source;
    } cases[] = {
        {"single", document({seg(0, 10)}), 4, 4},
        {"first segment", cutDocument(), 3, 3},
        {"boundary goes to the later kept segment", cutDocument(), 4, 6},
        {"fast segment", cutDocument(), 5, 8},
        {"end", cutDocument(), 6, 10},
        {"past the end", cutDocument(), 7, 10},
        {"all removed", document({seg(0, 4, 1, true), seg(4, 8, 1, true)}), 2, 0},
        {"no segments", document({}), 3, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.d.sourceTime(c.output), c.source) << c.what;
}

// Source 8 lies two seconds into the double-speed stretch, giving 4 + 2 / 2 = 5; source 5 was
// removed and collapses onto the cut at 4.
TEST(TimeMap, SourceToOutput) {
    struct Case {
        const char* what;
        EditDocument d;
        double source;
        double output;
    } cases[] = {
        {"single", document({seg(0, 10)}), 4, 4},
        {"inside removed maps to the cut", cutDocument(), 5, 4},
        {"fast segment", cutDocument(), 8, 5},
        {"end", cutDocument(), 10, 6},
        {"past the end", cutDocument(), 12, 6},
        {"before the first segment", document({seg(1, 4)}), 0.5, 0},
        {"all removed", document({seg(0, 4, 1, true)}), 2, 0},
        {"no segments", document({}), 3, 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.d.outputTime(c.source), c.output) << c.what;
}

TEST(TimeMap, DurationCountAndRoundTrip) {
    const EditDocument d = cutDocument();
    EXPECT_EQ(d.outputDuration(), 6);
    EXPECT_EQ(d.keptCount(), 2);
    EXPECT_EQ(document({seg(0, 4, 1, true)}).outputDuration(), 0);
    EXPECT_EQ(document({seg(0, 4, 1, true)}).keptCount(), 0);
    EXPECT_EQ(document({}).outputDuration(), 0);
    // These samples lie in kept stretches, since a removed time does not survive the trip: 5 maps
    // to 4, which maps back to 6.
    for (double s : {0.5, 3.9, 6.2, 9.7}) EXPECT_NEAR(d.sourceTime(d.outputTime(s)), s, 1e-12) << s;
}

// The lookup takes source time and finds removed segments too. A shared boundary belongs to the
// later segment, and times past the end give the last one.
TEST(TimeMap, SegmentAt) {
    const EditDocument d = document({seg(0, 4), seg(4, 10, 1, true)});
    EXPECT_EQ(d.segment(4)->id, d.segments[1].id);
    EXPECT_EQ(d.segment(3.99)->id, d.segments[0].id);
    EXPECT_EQ(d.segment(10)->id, d.segments[1].id);
    EXPECT_EQ(d.segment(15)->id, d.segments[1].id);
    EXPECT_FALSE(d.segment(-1));
    EXPECT_FALSE(document({}).segment(0));
}

TEST(Cuts, SplitKeepsTheLeftIdAndTheMargin) {
    EditDocument d = document({seg(0, 10)});
    const Uuid original = d.segments[0].id;
    // Splitting at the 0.1 margin itself is refused at both ends, whereas moveCut accepts a cut
    // exactly there.
    EXPECT_FALSE(d.split(0.1));
    EXPECT_FALSE(d.split(9.9));
    EXPECT_FALSE(d.split(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(d.split(5));
    ASSERT_EQ(d.segments.size(), 2u);
    EXPECT_EQ(d.segments[0].id, original);
    EXPECT_EQ(d.segments[0].end, 5);
    EXPECT_EQ(d.segments[1].start, 5);
    EXPECT_NE(d.segments[1].id, original);
    EXPECT_EQ(d.segment(5)->id, d.segments[1].id);

    EditDocument removed = document({seg(0, 4, 3, true)});
    ASSERT_TRUE(removed.split(2));
    EXPECT_TRUE(removed.segments[0].removed && removed.segments[1].removed);
    EXPECT_EQ(removed.segments[1].speed, 3);
    EXPECT_FALSE(document({}).split(1));
    EXPECT_FALSE(document({seg(0, 0.2)}).split(0.1));
}

TEST(Cuts, RemoveCutJoinsIntoTheFirstSegment) {
    EditDocument d = document({seg(0, 4, 2), seg(4, 10)});
    const EditDocument before = d;
    EXPECT_FALSE(d.removeCut(1));
    EXPECT_FALSE(d.removeCut(-1));
    EXPECT_EQ(d, before);
    // The joined segment keeps the first one's speed, so source 4 to 10 now plays at 2 as well.
    ASSERT_TRUE(d.removeCut(0));
    ASSERT_EQ(d.segments.size(), 1u);
    EXPECT_EQ(d.segments[0].id, before.segments[0].id);
    EXPECT_EQ(d.segments[0].end, 10);
    EXPECT_EQ(d.segments[0].speed, 2);
}

TEST(Cuts, MoveCutStaysWithinTheMargin) {
    struct Case {
        double to;
        double cut;
    } cases[] = {{100, 9.9}, {-5, 0.1}, {3, 3}, {0.1, 0.1}};
    // The cut is clamped to 0.1 inside the outer edges of its two segments, here 0.1 to 9.9, and
    // both sides of it move together.
    for (const auto& c : cases) {
        EditDocument d = document({seg(0, 4), seg(4, 10)});
        d.moveCut(0, c.to);
        EXPECT_DOUBLE_EQ(d.segments[0].end, c.cut) << c.to;
        EXPECT_DOUBLE_EQ(d.segments[1].start, c.cut) << c.to;
    }
    // With 0.2 seconds across both segments, the two margins meet at 0.1 and leave the cut nowhere
    // to go.
    for (double to : {1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EditDocument tight = document({seg(0, 0.1), seg(0.1, 0.2)});
        const EditDocument before = tight;
        tight.moveCut(0, to);
        EXPECT_EQ(tight, before);
    }
    EditDocument d = document({seg(0, 4), seg(4, 10)});
    const EditDocument before = d;
    d.moveCut(1, 5);
    d.moveCut(-1, 5);
    d.moveCut(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(d, before);
}
