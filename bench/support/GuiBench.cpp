/*
 * Wraps a benchmark run in a Qt application object and supplies event-loop waits and CPU clocks to
 * the code being measured. The application is created before the benchmarks run and outlives them,
 * which the waits rely on.
 */
#include "support/GuiBench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace tessary::bench {

int runWithGui(int argc, char** argv, const std::function<void()>& beforeRuns) {
    // Must precede the QGuiApplication, which picks its platform plugin on construction. Either
    // variable being set leaves the choice alone.
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    if (beforeRuns) beforeRuns();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int runWithoutGui(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runEventsUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so success in the last 5 ms slice still
        // returns true. The wait can overrun the limit by about one slice.
        if (timer.elapsed() > ms) return false;
        runEventsFor(5);
    }
    return true;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace tessary::bench
