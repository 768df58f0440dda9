/*
 * Formats times and fractions as short text, reading values that are not finite as 0.
 */
#include "ui/chrome/ClockText.h"

#include <cmath>

namespace tessary {

QString ClockText::clock(double seconds) {
    // 3725.9 becomes 3725 and reads "1:02:05"; 59.9 reads "0:59".
    const long long s = (std::isfinite(seconds) && seconds > 0) ? static_cast<long long>(std::floor(seconds)) : 0;
    if (s < 3600) return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
}

QString ClockText::percent(double fraction) {
    const double value = std::isfinite(fraction) ? fraction : 0.0;
    // Halves round away from zero: 0.125 gives "13%".
    return QString::number(static_cast<long long>(std::lround(value * 100.0))) + QLatin1Char('%');
}

}  // namespace tessary
