#pragma once

// One factor that lengthens every time limit of the tests together (waits for an event, Qt Test's
// QTRY_ limits, QSignalSpy::wait, deadlines): a test waits for the event it needs, and its limit
// only runs out when something is broken, however busy the machine.
//
// TESSARY_TEST_TIME_SCALE (a positive number) sets it; scripts/run-tests.sh sets it once for a
// whole run. Unset, it is 1 on a quiet machine, at least 2 when CI=true, and on a busy machine
// twice the 1-minute load average per processor this process may run on:
//   scale = max(1, CI ? 2 : 1, 2 × load / processors), at most 10.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessary::test {

inline double timeScale() {
    static const double scale = [] {
        if (const char* set = std::getenv("TESSARY_TEST_TIME_SCALE")) {
            const double value = std::atof(set);
            if (value > 0) return value;
        }
        double value = 1;
        if (const char* ci = std::getenv("CI"); ci && std::strcmp(ci, "true") == 0) value = 2;
        double load = 0;
        cpu_set_t cpus;
        if (getloadavg(&load, 1) == 1 && sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
            value = std::max(value, 2 * load / CPU_COUNT(&cpus));
        return std::min(value, 10.0);
    }();
    return scale;
}

// A time limit of `ms` at this machine's scale.
inline int scaled(int ms) { return int(std::lround(ms * timeScale())); }

inline std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(scaled(int(limit.count())));
}

}  // namespace tessary::test
