#include "platform/image/FramePool.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace tessary;

TEST(FramePool, ReusesAReleasedBufferAndGrowsWhenAllAreHeld) {
    auto pool = FramePool::create("test");
    const std::uint8_t* first = nullptr;
    {
        Frame a = pool->acquire(64, 32);
        ASSERT_TRUE(a);
        first = a.data();
        EXPECT_EQ(a.width(), 64);
        EXPECT_GE(a.stride(), 64 * 4);
        EXPECT_EQ(pool->allocatedCount(), 1);
        EXPECT_EQ(pool->idleCount(), 0);
    }
    EXPECT_EQ(pool->idleCount(), 1);
    Frame again = pool->acquire(64, 32);
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(pool->allocatedCount(), 1);

    // A copy or a view keeps the buffer out of the pool until the last one goes.
    Frame view = again.view({1, 1, 4, 4});
    again = {};
    EXPECT_EQ(pool->idleCount(), 0);
    view = {};
    EXPECT_EQ(pool->idleCount(), 1);

    // Held buffers are never handed out twice: the pool grows instead.
    std::vector<Frame> held;
    for (int i = 0; i < 5; ++i) held.push_back(pool->acquire(64, 32));
    EXPECT_EQ(pool->allocatedCount(), 5);
    for (size_t i = 0; i < held.size(); ++i)
        for (size_t j = i + 1; j < held.size(); ++j) EXPECT_NE(held[i].data(), held[j].data());

    // Another size gets its own buffers.
    Frame other = pool->acquire(16, 16);
    EXPECT_EQ(other.width(), 16);
    EXPECT_EQ(pool->allocatedCount(), 6);
}

TEST(FramePool, KeepsAtMostItsIdleLimitAndTrims) {
    auto pool = FramePool::create("limit", 2);
    {
        std::vector<Frame> held;
        for (int i = 0; i < 4; ++i) held.push_back(pool->acquire(8, 8));
    }
    EXPECT_EQ(pool->idleCount(), 2);
    EXPECT_EQ(pool->allocatedCount(), 2);
    pool->trim();
    EXPECT_EQ(pool->idleCount(), 0);
    EXPECT_EQ(pool->allocatedCount(), 0);
}

// Reserving counts the buffers of a size alive (idle or held), stays within the idle limit,
// and leaves sizes apart; reserved buffers are then handed out without allocating.
TEST(FramePool, ReservesUpToACountOfASizeWithinItsIdleLimit) {
    auto pool = FramePool::create("reserve", 4);
    pool->reserve({64, 32}, 3);
    EXPECT_EQ(pool->allocatedCount(), 3);
    EXPECT_EQ(pool->idleCount(), 3);
    std::vector<Frame> held;
    for (int i = 0; i < 3; ++i) held.push_back(pool->acquire(64, 32));
    EXPECT_EQ(pool->allocatedCount(), 3);
    EXPECT_EQ(pool->idleCount(), 0);

    // Held buffers count: asking for as many again reserves nothing, for more only the rest.
    pool->reserve({64, 32}, 3);
    EXPECT_EQ(pool->allocatedCount(), 3);
    pool->reserve({64, 32}, 5);
    EXPECT_EQ(pool->allocatedCount(), 5);
    EXPECT_EQ(pool->idleCount(), 2);

    // Never more idle buffers than the limit, whatever is asked; other sizes are their own.
    pool->reserve({16, 16}, 9);
    EXPECT_EQ(pool->idleCount(), 6);
    EXPECT_EQ(pool->allocatedCount(), 9);
    pool->reserve({0, 16}, 2);
    EXPECT_EQ(pool->allocatedCount(), 9);
    held.clear();
    pool->trim();
    EXPECT_EQ(pool->allocatedCount(), 0);
}

TEST(FramePool, FramesOutliveThePool) {
    Frame survivor;
    {
        auto pool = FramePool::create("short-lived");
        survivor = pool->acquire(32, 8);
        survivor.clear();
        survivor.pixel(31, 7)[3] = 255;
    }
    // The memory is still ours; releasing it after the pool is gone simply frees it.
    EXPECT_EQ(survivor.pixel(31, 7)[3], 255);
    survivor = {};
}

// A backlog holds more frames than usual for a moment. Once a whole round has gone by without
// needing them they are let go, and the frames a steady stream keeps in flight stay: the pool
// neither keeps a backlog's memory for good nor frees and makes buffers round after round.
TEST(FramePool, LetsGoOfWhatABacklogHeldOnceARoundHasNotNeededIt) {
    auto pool = FramePool::create("backlog", 8);
    std::deque<Frame> inFlight;
    const auto step = [&] {
        inFlight.push_back(pool->acquire(64, 32));
        ASSERT_TRUE(inFlight.back());
        if (inFlight.size() > 3) inFlight.pop_front();
    };
    for (int i = 0; i < 2 * FramePool::kIdleRound; ++i) step();
    const int steady = pool->allocatedCount();
    EXPECT_EQ(steady, 4);  // three held and the one acquired before the oldest goes

    {
        std::vector<Frame> backlog;
        for (int i = 0; i < 8; ++i) backlog.push_back(pool->acquire(64, 32));
    }
    EXPECT_EQ(pool->allocatedCount(), steady + 7);
    // The round of the backlog needed them; the next one does not.
    for (int i = 0; i < 2 * FramePool::kIdleRound; ++i) step();
    EXPECT_EQ(pool->allocatedCount(), steady);
    for (int i = 0; i < 2 * FramePool::kIdleRound; ++i) {
        step();
        ASSERT_EQ(pool->allocatedCount(), steady) << "a buffer the stream needs was let go at step " << i;
    }

    // Another size keeps its own rounds: a size used once is not let go by the others' rounds.
    Frame other = pool->acquire(16, 16);
    other = {};
    for (int i = 0; i < 2 * FramePool::kIdleRound; ++i) step();
    EXPECT_EQ(pool->idleCount(), 1 + 1);
}
