#pragma once

// Processor time of the children this process waited for (the openings of movies tried apart).

#include <sys/resource.h>

namespace tessary::test {

// In seconds, user and system, since the process started.
inline double childrenCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

}  // namespace tessary::test
