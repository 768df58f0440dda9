#pragma once

// Waiting in tests for what arrives through the Qt event loop (queued results, timers,
// redraws) without blocking it. Every limit is lengthened by the run's time scale
// (support/TimeScale.h), so that a busy machine only makes a test slower, never red.

#include "support/TimeScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace tessary::test {

// Runs the event loop until `done` holds; false when it still does not after `timeoutMs` (scaled).
// The default deadline is generous: it only runs out when something is broken, and a two-core
// machine running the whole suite in parallel takes many times longer than a quiet desktop.
// A check that costs little is asked again after a millisecond; one that runs other programs
// (the compositor's window list, a screenshot read back) only after twice what it took, at most
// a quarter of a second: asked back to back, such checks take the processor time the programs
// waited for need, which on a two-core machine is short.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    const int limit = scaled(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QElapsedTimer asked;
        asked.start();
        if (done()) return true;
        const qint64 pause = std::min<qint64>(2 * asked.elapsed(), 250);
        if (clock.elapsed() > limit) return false;
        QElapsedTimer paused;
        paused.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        } while (paused.elapsed() < pause);
    }
}

// The same for an assertion: a wait that runs out names what it waited for and how long, e.g.
// ASSERT_TRUE(waitUntil("the privacy section", [&] { return section() != nullptr; })).
inline ::testing::AssertionResult waitUntil(const char* what, const std::function<bool()>& done, int timeoutMs = 60000) {
    if (waitUntil(done, timeoutMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << scaled(timeoutMs) << " ms for " << what << " (time scale "
                                         << timeScale() << ")";
}

// Runs the event loop for `ms` whatever arrives: to let late notices come in before checking
// that they changed nothing, or to keep a live engine running for a while. Not a limit: it is
// not scaled.
inline void runEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Sleeps in short steps until `predicate` holds, for work done on other threads that needs no
// event loop; false when it still does not after `timeout` (scaled).
template <class P>
bool poll(P predicate, std::chrono::milliseconds timeout = std::chrono::milliseconds(4000)) {
    const auto end = std::chrono::steady_clock::now() + scaled(timeout);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return predicate();
}

}  // namespace tessary::test
