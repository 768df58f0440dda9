#include "layout/Framer.h"

#include <algorithm>
#include <cmath>

namespace tessary {

Json toJson(const Framing& framing) {
    return JsonObjectWriter().add("zoom", framing.zoom).add("focus", framing.focus).take();
}

namespace {
// Below a tenth a picture is a speck, above 4 nothing changes any more; the focus is a content
// point.
constexpr JsonNumber framingFields[] = {{"zoom", 0.1, 4}, {"focus", 0, 1}};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const Framing&) { return framingFields; }

void fromJson(const Json& json, Framing& framing) {
    JsonObjectReader r(json);
    framing.zoom = r.required<double>(framingFields[0]);
    framing.focus = r.required<Point>(framingFields[1]);
}

namespace {

// One axis of step 5: centre content that does not overflow, else clamp the focus to keep the
// panel covered. Returns {origin, used focus}.
std::pair<double, double> placeAxis(double panelMin, double panelLength, double contentLength, double focus) {
    if (contentLength <= panelLength + 0.5) return {panelMin + (panelLength - contentLength) / 2, 0.5};
    const double half = panelLength / (2 * contentLength);
    // A focus that is not a number cannot be clamped; the centre is the neutral choice.
    double used = std::isfinite(focus) ? focus : 0.5;
    used = std::max(used, half);
    used = std::min(used, 1 - half);
    return {panelMin + panelLength / 2 - contentLength * used, used};
}

}  // namespace

Placement Framer::place(Size content, const Rect& panel, const Framing& framing) {
    const double w = content.width, h = content.height;
    // Not-a-number sizes fail every comparison below, so test for "not positive" this way round.
    if (!(w > 0) || !(h > 0) || !(panel.width() > 0) || !(panel.height() > 0) || !isFinite(content) || !isFinite(panel))
        return {1, content, panel.origin, framing.focus};

    const double sx = panel.width() / w, sy = panel.height() / h;
    const double fill = std::max(sx, sy);
    const double fit = std::min(sx, sy);
    // A zoom that is not a number means "fill", the framing's default; infinities clamp.
    const double zoom = std::isnan(framing.zoom) ? 1 : framing.zoom;
    const double scale = fill * std::min(4.0, std::max(zoom, fit / fill));

    Placement p;
    p.scale = scale;
    p.size = {w * scale, h * scale};
    auto [ox, fx] = placeAxis(panel.minX(), panel.width(), p.size.width, framing.focus.x);
    auto [oy, fy] = placeAxis(panel.minY(), panel.height(), p.size.height, framing.focus.y);
    p.origin = {ox, oy};
    p.focus = {fx, fy};
    return p;
}

}  // namespace tessary
