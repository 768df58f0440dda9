/*
 * Eases a region's zoom over time, finds the visible part of the frame and measures how far two
 * views lie apart. The focus state returns is the stored one; zoomedArea clamps it.
 */
#include "layout/ZoomMath.h"

#include <algorithm>
#include <cmath>

namespace tessary::ZoomMath {

std::optional<ZoomState> state(double t, std::span<const ZoomRegion> zooms) {
    for (const ZoomRegion& z : zooms) {
        if (!(z.start <= t && t <= z.end)) continue;
        const double ramp = std::min((z.end - z.start) / 2, 0.6);
        double w = 0;  // a region without length never leaves the factor 1
        // The nearer end sets the weight: from 2 to 6 at scale 2, t = 2.3 gives w = 0.5, s = 0.5,
        // factor 1.5.
        if (ramp > 0) w = std::min(std::min((z.end - t) / ramp, (t - z.start) / ramp), 1.0);
        const double s = w * w * (3 - 2 * w);
        return ZoomState{1 + s * (z.scale - 1), z.focus, z};
    }
    return std::nullopt;
}

Point clampedFocus(Point focus, double scale) {
    if (!(scale > 1)) return {0.5, 0.5};
    // At scale 2, h is 0.25: a focus at 0.1 moves to 0.25, so the area starts at 0.
    const double h = 0.5 / scale;
    return {std::min(std::max(focus.x, h), 1 - h), std::min(std::max(focus.y, h), 1 - h)};
}

Rect zoomedArea(Point focus, double scale) {
    const double s = scale > 1 ? scale : 1;
    const Point f = clampedFocus(focus, s);
    return {f.x - 1 / (2 * s), f.y - 1 / (2 * s), 1 / s, 1 / s};
}

namespace {
// Where corner c of the frame shows up under a view.
Point shown(Point c, const std::optional<ZoomView>& view) {
    if (!view || !(view->scale > 1.001)) return c;
    const Rect area = zoomedArea(view->focus, view->scale);
    return (c - area.origin) * view->scale;
}
}  // namespace

double movement(const std::optional<ZoomView>& from, const std::optional<ZoomView>& to) {
    static constexpr Point corners[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    double largest = 0;
    // Displacement is affine across the frame, so its length peaks at a corner.
    for (Point c : corners) {
        const Point d = shown(c, from) - shown(c, to);
        largest = std::max(largest, std::hypot(d.x, d.y));
    }
    return largest;
}

}  // namespace tessary::ZoomMath
