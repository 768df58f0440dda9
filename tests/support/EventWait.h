#pragma once

// Waiting in tests for what arrives through the Qt event loop (queued results, timers,
// redraws) without blocking it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace tessary::test {

// Runs the event loop until `done` holds; false when it still does not after `timeoutMs`.
// The default deadline is generous: it only runs out when something is broken, and a two-core
// machine running the whole suite in parallel takes many times longer than a quiet desktop.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace tessary::test
