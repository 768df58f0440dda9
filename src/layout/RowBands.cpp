/*
 * Splits a loop between the caller and one helper thread through a shared counter. runBands()
 * publishes the work under the lock, takes bands itself, then waits until the helper reports done.
 */
#include "layout/RowBands.h"

#include "platform/core/ThreadName.h"

#include <algorithm>

#include <sched.h>

namespace tessary {

RowBands::RowBands() {
    cpu_set_t set;
    CPU_ZERO(&set);
    m_twoCores = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) >= 2;
}

RowBands::~RowBands() {
    if (!m_helper.joinable()) return;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_helper.join();
}

void RowBands::runBands(int count, int band, Task task, const void* work) {
    if (count <= 0) return;
    band = std::max(band, 1);
    if (!m_twoCores || count < 2 * band) {
        task(work, 0, count, 0);
        return;
    }
    if (!m_helper.joinable()) m_helper = std::thread([this] { helperLoop(); });
    m_next.store(0, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_lock);
        m_task = task;
        m_work = work;
        m_count = count;
        m_band = band;
        m_done = false;
    }
    m_wake.notify_all();
    takeBands(0);
    std::unique_lock lock(m_lock);
    // Only the helper sets m_done, so this waits for it even when it found no band left; otherwise
    // a late helper could take from m_next after the next run resets it.
    m_wake.wait(lock, [&] { return m_done; });
}

void RowBands::takeBands(int worker) {
    // With 40 items in bands of 16, the calls cover [0, 16), [16, 32) and [32, 40).
    for (int from; (from = m_next.fetch_add(m_band, std::memory_order_relaxed)) < m_count;)
        m_task(m_work, from, std::min(from + m_band, m_count), worker);
}

void RowBands::helperLoop() {
    setCurrentThreadName("frame.bands");
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_done; });
        if (m_stop) return;
        lock.unlock();
        takeBands(1);
        lock.lock();
        m_done = true;
        m_wake.notify_all();
    }
}

}  // namespace tessary
