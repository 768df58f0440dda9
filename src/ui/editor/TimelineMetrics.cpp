/*
 * Converts between source seconds and horizontal points and derives the sizes that depend on that
 * scale. make() turns raw view measurements into one consistent set of fields. x(), time(),
 * contentWidth() and snapTolerance() then read the same scale, so an element placed by x(t) and a
 * pointer position read by time() agree within the laid-out duration.
 */
#include "ui/editor/TimelineMetrics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

TimelineMetrics TimelineMetrics::make(double width, double sourceDuration, double zoom, double inset, double rulerHeight,
                                      double trackHeight) {
    TimelineMetrics m;
    m.inset = std::max(finiteOr(inset, 0), 0.0);
    m.rulerHeight = finiteOr(rulerHeight, 40);
    m.trackHeight = finiteOr(trackHeight, 40);
    m.duration = std::max(finiteOr(sourceDuration, 0), minimumDuration);
    const double z = std::clamp(finiteOr(zoom, minimumZoom), minimumZoom, maximumZoom);
    const double usable = finiteOr(width, 0) - 2 * m.inset;
    // With width 644, inset 22 and duration 60, the 600 usable points give 10 points per second at
    // zoom 1 and 20 at zoom 2.
    m.scale = usable > 0 ? usable / m.duration * z : 0;
    return m;
}

double TimelineMetrics::x(double t) const { return inset + finiteOr(t, 0) * scale; }

double TimelineMetrics::time(double x) const {
    // Written as a negation so that a NaN scale also leaves here, ahead of the division.
    if (!(scale > 0) || !std::isfinite(x)) return 0;
    const double t = (x - inset) / scale;
    if (t <= 0) return 0;
    return std::min(t, duration);
}

double TimelineMetrics::contentWidth() const { return duration * scale + 2 * inset; }

double TimelineMetrics::rulerStep(double scale) {
    static constexpr std::array steps{0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0};
    for (double step : steps)
        if (step * scale >= 76) return step;
    return 600;
}

int TimelineMetrics::laneCount(bool folded, int effectRows, bool hasMusic) {
    if (folded) return 0;
    return std::max(effectRows, 1) + (hasMusic ? 1 : 0);
}

double TimelineMetrics::height(int lanes) const { return rulerHeight + trackHeight + 26 + laneStride * lanes; }

double TimelineMetrics::snapTolerance() const { return scale > 0 ? std::min(10 / scale, 0.15) : 0.15; }

double TimelineMetrics::pinchedZoom(double base, double magnification) {
    const double zoom = base * magnification;
    if (!std::isfinite(zoom)) return std::clamp(finiteOr(base, minimumZoom), minimumZoom, maximumZoom);
    return std::clamp(zoom, minimumZoom, maximumZoom);
}

bool TimelineMetrics::overClips(double y) const { return y > rulerHeight - 28 && y < rulerHeight + trackHeight; }

}  // namespace tessary
