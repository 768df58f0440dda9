#pragma once

// Takes every thread of a thread pool until it goes: work started on the pool meanwhile waits,
// its reads not yet begun, as behind a read that takes long.

#include "support/EventWait.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace tessary::test {

class HeldPool {
public:
    explicit HeldPool(QThreadPool& pool) {
        auto released = m_release.get_future().share();
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([held = m_held, released] {
                ++*held;
                released.wait();
            });
        EXPECT_TRUE(waitUntil("every thread of the pool held", [&] { return *m_held == pool.maxThreadCount(); }));
    }
    ~HeldPool() { m_release.set_value(); }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

private:
    std::promise<void> m_release;
    std::shared_ptr<std::atomic_int> m_held = std::make_shared<std::atomic_int>(0);
};

}  // namespace tessary::test
