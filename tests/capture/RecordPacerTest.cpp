#include "capture/RecordPacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessary {
namespace {

MediaTime ms(double milliseconds) { return MediaTime::fromSeconds(milliseconds / 1000, 1'000'000'000); }

// Half a tick of a 60 Hz timer, as the engine passes it.
const MediaTime kHalfTick = ms(1000.0 / 120);

// Runs a 60 Hz timer for `ticks` ticks, each woken `lateMs(tick)` after its place on the grid
// (negative: skipped, as when the tick before it overran), recording at 30 fps; returns the
// times of the recorded frames.
template <typename Late>
std::vector<double> recordAt30(int ticks, Late lateMs) {
    RecordPacer pacer;
    std::vector<double> recorded;
    for (int tick = 0; tick < ticks; ++tick) {
        const double late = lateMs(tick);
        if (late < 0) continue;
        const double at = 1000.0 * tick / 60 + late;
        if (pacer.isDue(ms(at), kHalfTick)) {
            recorded.push_back(at);
            pacer.recorded(ms(at), 30);
        }
    }
    return recorded;
}

TEST(RecordPacerTest, SixtyTicksRecordThirtyFramesEvenlySpaced) {
    RecordPacer pacer;
    std::vector<double> recorded;
    for (int tick = 0; tick < 60; ++tick) {
        // Ticks of a 60 Hz timer with a little jitter either way.
        const double at = 1000.0 * tick / 60 + ((tick % 3) - 1) * 0.4;
        if (pacer.isDue(ms(at), kHalfTick)) {
            recorded.push_back(at);
            pacer.recorded(ms(at), 30);
        }
    }
    EXPECT_EQ(recorded.size(), 30u);
    for (std::size_t i = 1; i < recorded.size(); ++i) EXPECT_NEAR(recorded[i] - recorded[i - 1], 33.3, 1.5);
}

// A busy machine wakes ticks late by different amounts, and a tick that overran skips the next:
// every frame interval still gets its frame.
TEST(RecordPacerTest, LateAndSkippedTicksKeepOneFramePerInterval) {
    struct Case {
        const char* name;
        double (*lateMs)(int tick);
    };
    const Case cases[] = {
        {"on time", [](int) { return 0.0; }},
        {"late up to 8 ms at random", [](int tick) { return double((tick * 7919) % 81) / 10; }},
        {"every recording tick late by 7 ms", [](int tick) { return tick % 2 == 0 ? 7.0 : 0.0; }},
        {"late by 12 ms now and then", [](int tick) { return tick % 5 == 0 ? 12.0 : 1.0; }},
        {"every 7th tick skipped", [](int tick) { return tick % 7 == 6 ? -1.0 : 0.5; }},
        {"two ticks in a row skipped every second", [](int tick) { return tick % 60 == 10 || tick % 60 == 11 ? -1.0 : 2.0; }},
    };
    for (const Case& c : cases) {
        // Ten seconds: 300 frame intervals, the last one counted only if its tick came.
        const std::vector<double> recorded = recordAt30(600, c.lateMs);
        EXPECT_GE(recorded.size(), 299u) << c.name;
        EXPECT_LE(recorded.size(), 300u) << c.name;
        for (std::size_t i = 1; i < recorded.size(); ++i)
            EXPECT_GE(recorded[i] - recorded[i - 1], 1000.0 / 60 - 10) << c.name << " frame " << i;
        // The frame of interval k is never recorded far from its deadline.
        for (std::size_t i = 0; i < recorded.size(); ++i)
            EXPECT_NEAR(recorded[i], 1000.0 * double(i) / 30, 1000.0 / 30 + 12) << c.name << " frame " << i;
    }
}

TEST(RecordPacerTest, ToleranceCountsFromTheGridNotFromTheLastFrame) {
    struct Case {
        double tickBeforeDeadlineMs;
        bool due;
    };
    const Case cases[] = {{3, true}, {8, true}, {9, false}, {16.6, false}, {0, true}, {-20, true}};
    for (const Case& c : cases) {
        RecordPacer pacer;
        EXPECT_TRUE(pacer.isDue(ms(1000), kHalfTick)) << "the first tick of a recording records at once";
        pacer.recorded(ms(1000), 30);
        const double deadline = 1000 + 1000.0 / 30;
        EXPECT_EQ(pacer.isDue(ms(deadline - c.tickBeforeDeadlineMs), kHalfTick), c.due) << c.tickBeforeDeadlineMs;
    }
    // A late frame leaves the grid where it was: the next one is due a whole interval after the
    // late one's deadline, not after the late frame.
    RecordPacer pacer;
    pacer.recorded(ms(1000), 30);
    pacer.recorded(ms(1050), 30);  // 17 ms late for its deadline at 1033
    EXPECT_TRUE(pacer.isDue(ms(1067), kHalfTick));
    EXPECT_FALSE(pacer.isDue(ms(1055), kHalfTick));
    pacer.reset();
    EXPECT_TRUE(pacer.isDue(ms(1051), kHalfTick));
}

TEST(RecordPacerTest, AStallRestartsTheGridInsteadOfABurst) {
    RecordPacer pacer;
    pacer.recorded(ms(1000), 30);
    // The next tick comes half a second late: one frame for it, then the grid counts from it.
    ASSERT_TRUE(pacer.isDue(ms(1500), kHalfTick));
    pacer.recorded(ms(1500), 30);
    EXPECT_FALSE(pacer.isDue(ms(1517), kHalfTick));
    EXPECT_TRUE(pacer.isDue(ms(1533), kHalfTick));

    // Two intervals behind is still made up.
    pacer.reset();
    pacer.recorded(ms(1000), 30);
    pacer.recorded(ms(1100), 30);  // deadline 1033, 67 ms late
    EXPECT_TRUE(pacer.isDue(ms(1117), kHalfTick));
}

TEST(RecordPacerTest, NonPositiveFrameRateCountsAsOne) {
    RecordPacer pacer;
    pacer.recorded(ms(0), 0);
    EXPECT_FALSE(pacer.isDue(ms(500), kHalfTick));
    EXPECT_TRUE(pacer.isDue(ms(1000), kHalfTick));
}

TEST(ClickLatchTest, APressHeldOverManyTicksIsOneClick) {
    ClickLatch latch;
    const bool buttonByTick[] = {false, true, true, true, true, false, false, true, false};
    int clicks = 0;
    for (bool down : buttonByTick) {
        latch.observe(down);
        if (latch.take()) ++clicks;
    }
    EXPECT_EQ(clicks, 2);

    // A click stays pending until a recorded frame takes it, and only once.
    latch = {};
    latch.observe(true);
    latch.observe(true);
    EXPECT_TRUE(latch.pendingClick);
    EXPECT_TRUE(latch.take());
    EXPECT_FALSE(latch.take());
}

}  // namespace
}  // namespace tessary
