#pragma once

#include "platform/media/MediaTime.h"

#include <ctime>

namespace tessary {

// Seconds on the monotonic host clock. Every captured picture and sound buffer carries a time
// on this clock, so camera, screen, microphone and system sound line up with each other and
// with the render loop's own readings.
inline double hostTimeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The same clock as a media time in nanoseconds: the capture clock of frames and sound.
inline MediaTime hostMediaTime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec, 1000000000};
}

inline MediaTime hostMediaTime(double seconds) { return MediaTime::fromSeconds(seconds, 1000000000); }

}  // namespace tessary
