#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessary {

// Shares a loop over rows (or any run of independent items) between the calling thread and one
// helper thread of this object's own, when the process may use two cores or more. Both take
// bands of items in turn, so a band that costs more than others, or a core busy elsewhere, does
// not leave the other waiting. Nothing is allocated per run: the work is passed as a pointer to
// the caller's function object, which lives on the caller's stack until run() returns.
//
// One object serves one caller at a time; the helper starts on the first run that needs it.
class RowBands {
public:
    RowBands();
    ~RowBands();
    RowBands(const RowBands&) = delete;
    RowBands& operator=(const RowBands&) = delete;

    // Calls work(from, to, worker) over [0, count) in bands of `band` items, on both threads
    // (worker 0 is the caller, 1 the helper, for scratch kept per thread); returns when every
    // band is done. Fewer than two bands' worth, or one core, runs on the caller alone.
    template <class Work>
    void run(int count, int band, const Work& work) {
        runBands(
            count, band,
            [](const void* w, int from, int to, int worker) { (*static_cast<const Work*>(w))(from, to, worker); }, &work);
    }

    static constexpr int workers = 2;

private:
    using Task = void (*)(const void*, int, int, int);
    void runBands(int count, int band, Task task, const void* work);
    void takeBands(int worker);
    void helperLoop();

    // m_lock guards m_task, m_work, m_done and m_stop; both threads take bands from m_next.
    std::mutex m_lock;
    std::condition_variable m_wake;
    Task m_task = nullptr;
    const void* m_work = nullptr;
    int m_count = 0;
    int m_band = 1;
    std::atomic<int> m_next{0};
    bool m_done = true;
    bool m_stop = false;
    std::thread m_helper;
    bool m_twoCores = false;
};

}  // namespace tessary
