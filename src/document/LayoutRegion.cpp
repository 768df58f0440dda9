/*
 * Reads and writes fullscreen stretches as JSON and works out how far the picture has moved into
 * one at a given moment. The reader picks its ranges from one table by position, so reordering
 * that table would give a field another field's limits. The per-frame calculation depends on its
 * arguments alone.
 */
#include "document/LayoutRegion.h"

#include <algorithm>

namespace tessary {

namespace {
constexpr FullscreenTarget targets[] = {FullscreenTarget::screen, FullscreenTarget::camera};
using Outside = JsonNumber::Outside;
// A ramp takes no time at the least, and never more than a region could hold in a long take; a
// picture cannot be magnified by nothing or less, and beyond 4 nothing changes any more.
constexpr JsonNumber fullscreenFields[] = {
    {"start", 0, maximumStoredSeconds},
    {"end", 0, maximumStoredSeconds},
    {"transition", 0, 10},
    {"focus", 0, 1},
    {"zoom", 1e-3, 4, Outside::refuse, Outside::clamp, "a zoom must be positive"},
};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const LayoutRegion&) { return fullscreenFields; }

std::span<const FullscreenTarget> allFullscreenTargets() { return targets; }

Json toJson(const LayoutRegion& region) {
    return JsonObjectWriter()
        .add("id", region.id)
        .add("start", region.start)
        .add("end", region.end)
        .add("target", region.target)
        .add("transition", region.transition)
        .add("focus", region.focus)
        .add("zoom", region.zoom)
        .add("follow", region.follow)
        .take();
}

void fromJson(const Json& json, LayoutRegion& region) {
    JsonObjectReader r(json);
    region.id = r.required<Uuid>("id");
    region.start = r.required<double>(fullscreenFields[0]);
    region.end = r.required<double>(fullscreenFields[1]);
    // Negated so that an end that is not a number is refused as well; equal times pass and leave a
    // stretch of one instant.
    if (!(region.end >= region.start))
        throwJson(JsonError::Kind::invalidValue, "a fullscreen cannot end before it starts", "end");
    region.target = r.required<FullscreenTarget>("target");
    region.transition = r.optional<double>(fullscreenFields[2]);
    region.focus = r.optional<Point>(fullscreenFields[3]);
    region.zoom = r.optional<double>(fullscreenFields[4]);
    region.follow = r.optional<bool>("follow");
}

namespace LayoutMath {

std::optional<LayoutState> state(double t, std::span<const LayoutRegion> regions) {
    for (const LayoutRegion& region : regions) {
        if (!(region.start <= t && t <= region.end)) continue;
        // Half the length is the cap so that both ramps fit: a 0.6 s stretch with the default 0.5
        // gets d = 0.3 and touches full progress only at its middle. The floor avoids a division
        // by zero when start equals end.
        const double d = std::max(0.01, std::min(region.transition.value_or(0.5), (region.end - region.start) * 0.5));
        const double p = std::min((t - region.start) / d, (region.end - t) / d);
        double progress = 1;
        // With d = 0.5, p is 0.25 at 0.125 s from an edge, giving 0.0625; at 0.375 s p is 0.75 and
        // q 0.5, giving 0.9375. The two curves meet at 0.5.
        if (!(p > 1)) {
            if (p < 0.5) {
                progress = 4 * p * p * p;
            } else {
                const double q = 2 - 2 * p;
                progress = 1 - q * q * q / 2;
            }
        }
        return LayoutState{progress, region};
    }
    return std::nullopt;
}

}  // namespace LayoutMath
}  // namespace tessary
