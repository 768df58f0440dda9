#pragma once

#include <compare>
#include <cstdint>

namespace tessary {

// A media time: `value` ticks of 1/`timescale` second, exact for frame and sample positions.
// A timescale of 0 marks the invalid time (no time at all, as opposed to zero). Arithmetic and
// comparison across timescales is exact as long as the values fit; mixing with an invalid time
// gives an invalid time, and invalid times compare before every valid one.
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    static constexpr MediaTime invalid() { return {}; }
    static constexpr MediaTime zero(std::int32_t timescale = 1) { return {0, timescale}; }
    // Rounded to the nearest tick (halves away from zero). A non-finite number gives invalid().
    static MediaTime fromSeconds(double seconds, std::int32_t timescale = 600);

    constexpr bool isValid() const { return timescale > 0; }
    double seconds() const { return isValid() ? double(value) / double(timescale) : 0.0; }
    // The same time in another timescale, rounded to the nearest tick.
    MediaTime converted(std::int32_t newTimescale) const;

    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    friend bool operator==(MediaTime a, MediaTime b);
    friend std::strong_ordering operator<=>(MediaTime a, MediaTime b);
};

// A stretch of media time [start, start + duration).
struct MediaTimeRange {
    MediaTime start;
    MediaTime duration;

    MediaTime end() const { return start + duration; }
    bool isValid() const { return start.isValid() && duration.isValid(); }
};

}  // namespace tessary
