/*
 * Computes the desktop frame's geometry for one moment by finding the region that holds the time
 * and evaluating its scene. Near a region's start the result is blended from the preceding scene
 * or the base, and near its end back to the base if no neighbour follows. Nothing is kept between
 * calls, so times may be asked for in any order.
 */
#include "layout/SceneMath.h"

#include "layout/SceneRegion.h"

#include <algorithm>
#include <cmath>

namespace tessary::SceneMath {

namespace {

// Regions closer than this count as touching: the morph goes straight from one to the next.
constexpr double neighbourSlack = 0.05;

// The scene of a region with the drift of a turned card at d seconds into it.
DesktopGeometry drifting(const SceneRegion& r, double d, const DesktopStyle& style, Size canvas, Size content,
                         double cameraAspect) {
    // Every added term is zero at d = 0, hence the subtracted sin(1.3), so drift starts without a
    // jump. An absent strength gives a = 0.6 × 0.8 + 0.6 = 1.08.
    DesktopGeometry g = DesktopGeometry::scene(r, style, canvas, content, cameraAspect);
    if (r.kind != SceneKind::tilt || !r.drift.value_or(true)) return g;
    const double a = (r.strength ? std::clamp(*r.strength, 0.2, 1.0) : 0.6) * 0.8 + 0.6;
    g.tilt.yaw += 1.6 * a * std::sin(0.8 * d);
    g.tilt.pitch += 1.1 * a * (std::sin(0.55 * d + 1.3) - std::sin(1.3));
    g.tilt.roll += 0.4 * a * std::sin(0.4 * d);
    return g;
}

}  // namespace

double ease(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (x < 0.5) return 4 * x * x * x;
    // Mirrors the first half, and both meet at 0.5: x = 0.25 gives 0.0625, x = 0.75 gives 0.9375.
    const double u = 2 - 2 * x;
    return 1 - u * u * u / 2;
}

double ramp(const SceneRegion& region) {
    // Half the region at most, so the two morphs don't overlap: 0.8 s long gives 0.4, not 0.6. The
    // floor of 0.05 keeps geometry() from dividing by zero.
    return std::max(std::min((region.end - region.start) / 2, region.transition.value_or(0.6)), 0.05);
}

DesktopGeometry geometry(double t, std::span<const SceneRegion> scenes, const DesktopStyle& style, Size canvas, Size content,
                         double cameraAspect) {
    const DesktopGeometry b = DesktopGeometry::base(style, canvas, content, cameraAspect);
    std::size_t index = scenes.size();
    // The first match wins, so a time shared by two touching regions belongs to the earlier one.
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].start <= t && t <= scenes[i].end) {
            index = i;
            break;
        }
    if (index == scenes.size()) return b;

    const SceneRegion& r = scenes[index];
    const DesktopGeometry g = drifting(r, t - r.start, style, canvas, content, cameraAspect);
    // Neighbours are taken by index, so the list has to be in time order.
    const SceneRegion* previous = index > 0 && scenes[index - 1].end >= r.start - neighbourSlack ? &scenes[index - 1]
                                                                                                 : nullptr;
    const bool nextUsed = index + 1 < scenes.size() && scenes[index + 1].start <= r.end + neighbourSlack;
    const double q = ramp(r);

    if (t - r.start < q) {
        // The previous region's clock runs on past its end, so its drift doesn't freeze during the
        // morph.
        const DesktopGeometry from = previous ? drifting(*previous, t - previous->start, style, canvas, content, cameraAspect)
                                              : b;
        return DesktopGeometry::blend(from, g, ease((t - r.start) / q));
    }
    // With a touching successor the scene holds to its end, as the successor's own entry does the
    // morph.
    if (r.end - t < q && !nextUsed) return DesktopGeometry::blend(b, g, ease((r.end - t) / q));
    return g;
}

}  // namespace tessary::SceneMath
