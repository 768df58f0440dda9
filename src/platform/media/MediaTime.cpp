/*
 * Does media time arithmetic in integer ticks. Sums and differences first bring both operands to a
 * common timescale, which may round, while comparison cross-multiplies and never does. Invalid
 * operands are turned away first, which also keeps a zero timescale out of the divisions.
 */
#include "platform/media/MediaTime.h"

#include <cmath>
#include <numeric>

namespace tessary {

namespace {

// A 64-bit value times a 32-bit timescale can overflow 64 bits.
__extension__ typedef __int128 Wide;

// The timescale both operands convert to: their least common multiple when it fits, else the
// larger one (rounding the other).
std::int32_t commonTimescale(std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    const std::int64_t l = std::lcm(std::int64_t(a), std::int64_t(b));
    // Timescales 24 and 30 meet at 120, where both convert exactly.
    if (l <= 0x7fffffff) return std::int32_t(l);
    return a > b ? a : b;
}

std::int64_t rescaled(std::int64_t value, std::int32_t from, std::int32_t to) {
    if (from == to) return value;
    const Wide num = Wide(value) * to;
    // Division truncates towards zero and the remainder takes the sign of num: -3 ticks from
    // timescale 2 to 1 give q = -1, r = -1, then round to -2.
    Wide q = num / from;
    const Wide r = num % from;
    // round half away from zero
    if (2 * (r < 0 ? -r : r) >= from) q += num < 0 ? -1 : 1;
    return std::int64_t(q);
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) return invalid();
    return {std::int64_t(std::llround(seconds * timescale)), timescale};
}

MediaTime MediaTime::converted(std::int32_t newTimescale) const {
    if (!isValid() || newTimescale <= 0) return invalid();
    return {rescaled(value, timescale, newTimescale), newTimescale};
}

MediaTime operator+(MediaTime a, MediaTime b) {
    if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
    const std::int32_t ts = commonTimescale(a.timescale, b.timescale);
    return {rescaled(a.value, a.timescale, ts) + rescaled(b.value, b.timescale, ts), ts};
}

MediaTime operator-(MediaTime a, MediaTime b) {
    if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
    const std::int32_t ts = commonTimescale(a.timescale, b.timescale);
    return {rescaled(a.value, a.timescale, ts) - rescaled(b.value, b.timescale, ts), ts};
}

// Compares times, not fields: 1/2 equals 300/600.
bool operator==(MediaTime a, MediaTime b) { return (a <=> b) == std::strong_ordering::equal; }

std::strong_ordering operator<=>(MediaTime a, MediaTime b) {
    // False orders before true, and two invalid times are equal whatever their values.
    if (!a.isValid() || !b.isValid()) return a.isValid() <=> b.isValid();
    return Wide(a.value) * b.timescale <=> Wide(b.value) * a.timescale;
}

}  // namespace tessary
