#include "platform/core/SerialQueue.h"

#include "platform/core/ThreadName.h"

namespace tessary {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)) {
    m_thread = std::thread([this] {
        setCurrentThreadName(m_label);
        run();
    });
    // Tasks reach the thread through m_lock, so they see this id.
    m_threadId = m_thread.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard g(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void SerialQueue::async(SerialTask task) {
    {
        std::lock_guard g(m_lock);
        // Rare; the ring never shrinks.
        if (m_ring.full()) m_ring.grow(m_ring.capacity() * 2);
        m_ring.pushBack() = std::move(task);
    }
    m_wake.notify_one();
}

void SerialQueue::sync(SerialTask task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        task();
        // Notified under the lock: once the waiter sees `done` it returns and these locals
        // go away, so nothing may touch them after the lock is released.
        std::lock_guard g(doneLock);
        done = true;
        doneWake.notify_one();
    });
    std::unique_lock hold(doneLock);
    doneWake.wait(hold, [&] { return done; });
}

void SerialQueue::run() {
    for (;;) {
        SerialTask task;
        {
            std::unique_lock hold(m_lock);
            m_wake.wait(hold, [this] { return !m_ring.empty() || m_stopping; });
            if (m_ring.empty()) return;  // stopping, and everything handed over has run
            task = std::move(m_ring.front());
            m_ring.popFront();
        }
        task();
    }
}

}  // namespace tessary
