#include "capture/RecordPacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessary {
namespace {

MediaTime ms(double milliseconds) { return MediaTime::fromSeconds(milliseconds / 1000, 1'000'000'000); }

TEST(RecordPacerTest, SixtyTicksRecordThirtyFramesEvenlySpaced) {
    RecordPacer pacer;
    std::vector<double> recorded;
    for (int tick = 0; tick < 60; ++tick) {
        // Ticks of a 60 Hz timer with a little jitter either way.
        const double at = 1000.0 * tick / 60 + ((tick % 3) - 1) * 0.4;
        if (pacer.isDue(ms(at))) {
            recorded.push_back(at);
            pacer.recorded(ms(at), 30);
        }
    }
    EXPECT_EQ(recorded.size(), 30u);
    for (std::size_t i = 1; i < recorded.size(); ++i) EXPECT_NEAR(recorded[i] - recorded[i - 1], 33.3, 1.5);
}

TEST(RecordPacerTest, ToleranceIsFourMillisecondsFromThisFramesTime) {
    struct Case {
        double tickBeforeDeadlineMs;
        bool due;
    };
    const Case cases[] = {{3, true}, {4, true}, {5, false}, {0, true}, {-20, true}};
    for (const Case& c : cases) {
        RecordPacer pacer;
        EXPECT_TRUE(pacer.isDue(ms(1000))) << "the first tick of a recording records at once";
        pacer.recorded(ms(1000), 30);
        const double deadline = 1000 + 1000.0 / 30;
        EXPECT_EQ(pacer.isDue(ms(deadline - c.tickBeforeDeadlineMs)), c.due) << c.tickBeforeDeadlineMs;
    }
    // A late frame moves the next deadline with it instead of catching up.
    RecordPacer pacer;
    pacer.recorded(ms(1000), 30);
    pacer.recorded(ms(1050), 30);  // 17 ms late
    EXPECT_FALSE(pacer.isDue(ms(1067)));
    EXPECT_TRUE(pacer.isDue(ms(1080)));
    pacer.reset();
    EXPECT_TRUE(pacer.isDue(ms(1051)));
}

TEST(RecordPacerTest, NonPositiveFrameRateCountsAsOne) {
    RecordPacer pacer;
    pacer.recorded(ms(0), 0);
    EXPECT_FALSE(pacer.isDue(ms(500)));
    EXPECT_TRUE(pacer.isDue(ms(1000)));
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

} // namespace
} // namespace tessary
