#pragma once

#include "layout/ZoomRegion.h"
#include "platform/core/Geometry.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <optional>
#include <span>
#include <string_view>

namespace tessary {

// Which source fills the frame in a fullscreen stretch, stored by its raw value.
enum class FullscreenTarget { screen, camera };

TESSARY_JSON_ENUM(FullscreenTarget, {{FullscreenTarget::screen, "screen"}, {FullscreenTarget::camera, "camera"}})

std::span<const FullscreenTarget> allFullscreenTargets();
inline std::string_view rawValue(FullscreenTarget target) { return enumName(target); }

// A stretch (source seconds, both ends included) during which the screen or the camera of a
// vertical dual recording fills the whole frame. Stored in the edit document's "fullscreens".
struct LayoutRegion {
    Uuid id;
    double start = 0;
    double end = 0;
    FullscreenTarget target = FullscreenTarget::screen;
    std::optional<double> transition;  // ramp in and out; absent means 0.5 s
    std::optional<Point> focus;        // point of the target the full frame centres on
    std::optional<double> zoom;        // absent: 1 for the screen, the recorded zoom for the camera
    std::optional<bool> follow;        // screen: keep the pointer in view; absent counts as true

    friend bool operator==(const LayoutRegion&, const LayoutRegion&) = default;
};

// JSON: "id", "start", "end", "target" required; the rest written only when set.
Json toJson(const LayoutRegion& region);
void fromJson(const Json& json, LayoutRegion& region);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const LayoutRegion&);

struct LayoutState {
    double progress = 0;  // eased 0...1: 0 at both edges, 1 once the ramp is done
    LayoutRegion region;
};

namespace LayoutMath {

// The first region (list order) holding t, with its eased ramp progress: ramp length
// d = max(0.01, min(transition or 0.5, length / 2)), p = distance to the nearer edge in ramp
// lengths, cubic in-out easing up to p = 1. Nothing when no region holds t. Pure and
// allocation-free (per frame).
std::optional<LayoutState> state(double t, std::span<const LayoutRegion> regions);

}  // namespace LayoutMath
}  // namespace tessary
