#include "platform/core/SerialQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace tessary;

TEST(SerialQueue, RunsTasksInOrderFromManyThreadsOneAtATime) {
    std::vector<int> seen;  // touched only on the queue
    std::atomic<int> inside{0};
    bool overlapped = false;
    {
        SerialQueue queue("app.tessary.test");
        std::vector<std::thread> senders;
        for (int s = 0; s < 4; ++s)
            senders.emplace_back([&, s] {
                for (int i = 0; i < 500; ++i)  // more than the ring's first size: it grows
                    queue.async([&, s, i] {
                        if (inside.fetch_add(1) != 0) overlapped = true;
                        seen.push_back(s * 1000 + i);
                        inside.fetch_sub(1);
                    });
            });
        for (auto& t : senders) t.join();
    }  // the destructor runs what was handed over
    ASSERT_EQ(seen.size(), 2000u);
    EXPECT_FALSE(overlapped);
    int last[4] = {-1, -1, -1, -1};
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]) << "sender " << v / 1000 << " out of order";
        last[v / 1000] = v % 1000;
    }
}

TEST(SerialQueue, SyncWaitsAndRunsInlineOnItsOwnThread) {
    SerialQueue queue("app.tessary.writer");
    int value = 0;
    queue.async([&] { value = 1; });
    queue.sync([&] { value += 1; });
    EXPECT_EQ(value, 2);

    bool nestedRan = false, onQueue = false;
    char name[16] = {};
    queue.sync([&] {
        onQueue = queue.isCurrent();
        pthread_getname_np(pthread_self(), name, sizeof name);
        queue.sync([&] { nestedRan = true; });  // would deadlock if it waited
    });
    EXPECT_TRUE(nestedRan);
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_STREQ(name, "writer");
}

TEST(SerialQueue, TaskKeepsLargeAndMoveOnlyCallables) {
    SerialQueue queue("q");
    auto owned = std::make_unique<int>(7);
    std::array<char, 400> big{};
    big[399] = 5;
    int got = 0;
    queue.async([p = std::move(owned), &got] { got += *p; });
    queue.async([big, &got] { got += big[399]; });
    queue.sync([] {});
    EXPECT_EQ(got, 12);
}

// Each sync() waits on locals of its own stack frame; the queue must be done with them before
// the caller returns, even when the caller wakes on its own. Many short syncs from several
// threads give a sanitizer build the chance to see a late touch.
TEST(SerialQueue, ManySyncsFromSeveralThreadsAllComplete) {
    SerialQueue queue("app.tessary.test");
    std::atomic<int> ran{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) queue.sync([&] { ran.fetch_add(1, std::memory_order_relaxed); });
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(ran.load(), 8000);
}
