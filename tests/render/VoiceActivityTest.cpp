/*
 * Checks how peak levels become spans of voice, and how visibility fades around such spans, each
 * from a table of cases.
 */
#include "render/VoiceActivity.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessary;

namespace {
// Each index in `voiced` must be below `count`, as the write is unchecked.
std::vector<float> peaks(int count, std::initializer_list<int> voiced, float level = 0.5f) {
    std::vector<float> p(std::size_t(count), 0.0f);
    for (int i : voiced) p[std::size_t(i)] = level;
    return p;
}
using Spans = std::vector<std::pair<double, double>>;
}  // namespace

TEST(VoiceActivity, SpansFromPeaks) {
    struct Case {
        const char* what;
        std::vector<float> peaks;
        // In seconds, at 10 peaks a second: a span starts 0.2 s before its first voiced peak, but
        // not below 0, and ends 0.4 s after its last, so peak 20 gives 1.8 to 2.4.
        Spans spans;
    } cases[] = {
        {"closes after more than 0.8 s of silence", peaks(12, {1, 2}), {{0, 0.6}}},
        {"exactly 0.8 s of silence keeps it open", peaks(11, {1, 2, 10}), {{0, 1.4}}},
        {"a peak equal to the threshold is silence", peaks(12, {1, 2}, 0.2f), {}},
        {"all silent", peaks(20, {}), {}},
        {"single peak pads to 0.6 s", peaks(30, {20}), {{1.8, 2.4}}},
        {"two stretches", peaks(40, {5, 25}), {{0.3, 0.9}, {2.3, 2.9}}},
    };
    for (const auto& c : cases) {
        const VoiceActivity v = VoiceActivity::from(c.peaks, 10, 0.2f);
        // Must stop the test on a mismatch: the loop below indexes both lists.
        ASSERT_EQ(v.spans.size(), c.spans.size()) << c.what;
        for (std::size_t i = 0; i < c.spans.size(); ++i) {
            EXPECT_NEAR(v.spans[i].first, c.spans[i].first, 1e-9) << c.what;
            EXPECT_NEAR(v.spans[i].second, c.spans[i].second, 1e-9) << c.what;
        }
    }
}

TEST(VoiceActivity, VisibilityFadesOutsideSpans) {
    const VoiceActivity v{{{0, 1.4}, {3, 4}}};
    struct Case {
        double t;
        // The fade lasts 0.3 s: 1.55 is 0.15 s past 1.4, hence 0.5.
        double visibility;
    } cases[] = {
        {1.55, 0.5}, {2.2, 0}, {3, 1}, {-0.15, 0.5}, {0.7, 1}, {4.3, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(v.visibility(c.t), c.visibility, 1e-9) << c.t;
    EXPECT_EQ(VoiceActivity{}.visibility(1), 0) << "no spans: hidden everywhere";
}
