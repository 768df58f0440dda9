#include "capture/PreviewMailbox.h"

#include "support/EventWait.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tessary {
namespace {

using test::runEventsFor;

TEST(PreviewMailboxTest, OnlyTheNewestFrameReachesTheGuiThread) {
    std::vector<Frame> delivered;
    PreviewMailbox mailbox([&](const Frame& frame) { delivered.push_back(frame); });

    std::vector<Frame> posted;
    for (int i = 0; i < 50; ++i) posted.push_back(Frame::allocate(8, 8));
    std::thread producer([&] {
        for (const Frame& frame : posted) mailbox.post(frame);
    });
    producer.join();
    EXPECT_EQ(mailbox.replacedCount(), 49);
    // Replaced frames are let go at once; the box holds just the newest.
    EXPECT_EQ(posted.front().useCount(), 1);
    EXPECT_EQ(posted.back().useCount(), 2);

    runEventsFor(50);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].sharesMemoryWith(posted.back()));

    // Each later post wakes the GUI thread again.
    mailbox.post(posted[3]);
    runEventsFor(50);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered[1].sharesMemoryWith(posted[3]));
}

TEST(PreviewMailboxTest, PostingNeverWaitsForAnAbsentConsumer) {
    int deliveries = 0;
    PreviewMailbox mailbox([&](const Frame&) { ++deliveries; });
    const Frame frame = Frame::allocate(4, 4);
    // Nobody runs the event loop: thousands of posts still return at once and keep one frame.
    for (int i = 0; i < 5000; ++i) mailbox.post(frame);
    EXPECT_EQ(mailbox.replacedCount(), 4999);
    EXPECT_EQ(frame.useCount(), 2);
    mailbox.deliverPending();
    EXPECT_EQ(deliveries, 1);
    mailbox.deliverPending();
    EXPECT_EQ(deliveries, 1);
}

}  // namespace
}  // namespace tessary
