#pragma once

// Runs the GUI thread's events (where previews and queued results arrive) for a while.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace tessary::test {

inline void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs events until `done` or `ms` pass; returns `done()`.
inline bool runEventsUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace tessary::test
