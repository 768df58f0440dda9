#pragma once

#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

namespace tessary {

// How a picture is framed inside its panel.
struct Framing {
    // Magnification relative to filling the panel: 1 fills it, smaller values shrink the
    // picture down to the scale at which it is wholly visible, the largest effective value is 4.
    double zoom = 1;
    // The content point (unit content coordinates, top-left origin) brought to the panel's
    // centre as far as the panel stays covered.
    Point focus{0.5, 0.5};

    friend bool operator==(const Framing&, const Framing&) = default;
};

// JSON: {"zoom", "focus": [x, y]}; both keys are required when read.
Json toJson(const Framing& framing);
void fromJson(const Json& json, Framing& framing);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const Framing&);

// Where a picture lands in a panel.
struct Placement {
    double scale = 1;  // pixels of panel per pixel of content
    Size size;         // the scaled content size
    Point origin;      // top-left corner of the scaled content, in the panel rectangle's coordinates
    Point focus;       // the focus actually used: clamped, 0.5 on an axis that does not overflow

    // The scaled content's rectangle.
    Rect rect() const { return {origin, size}; }
    friend bool operator==(const Placement&, const Placement&) = default;
};

// The one rule for placing a picture in a panel, shared by the live compositors, the capture
// engine's pointer following and the editor. Pure arithmetic, no allocation.
struct Framer {
    // Aspect-fills `panel` with content of size `content`, scaled by the framing's zoom (at most
    // 4, never below the whole-picture scale), shifted towards the framing's focus without
    // uncovering the panel. An empty content or panel gives scale 1 at the panel's origin with
    // the framing's own focus.
    static Placement place(Size content, const Rect& panel, const Framing& framing);
};

}  // namespace tessary
