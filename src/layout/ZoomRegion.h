#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <optional>

namespace tessary {

// A stretch of the edit (source seconds, both ends included) zoomed onto a point of the screen
// picture, or following the pointer. Stored as an element of the edit document's "zooms".
struct ZoomRegion {
    Uuid id;
    double start = 0;
    double end = 0;
    double scale = 1;            // the full magnification (the editor creates zooms at 1.6)
    Point focus{0.5, 0.5};       // unit square of the zoomed picture, top-left origin
    std::optional<bool> follow;  // absent: follow the pointer whenever there is a pointer track

    friend bool operator==(const ZoomRegion&, const ZoomRegion&) = default;
};

// JSON: "id", "start", "end", "scale", "focus" required; "follow" only when present. A scale
// that is not positive is refused when read.
Json toJson(const ZoomRegion& zoom);
void fromJson(const Json& json, ZoomRegion& zoom);

}  // namespace tessary
