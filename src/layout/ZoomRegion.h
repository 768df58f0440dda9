#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <optional>

namespace tessary {

// The latest source or song time an edit stores, in seconds (four months): no recording comes
// near it, and every time beyond is damage that would overflow the maps and the export.
inline constexpr double maximumStoredSeconds = 1e7;

// How many regions of one kind (zooms, fullscreens, scenes) an edit holds at most: far more than
// anyone places by hand, and few enough that every list built from them stays small.
inline constexpr std::size_t maximumStoredRegions = 10000;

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
// that is not positive is refused when read; the numbers are read within jsonNumbers' ranges.
Json toJson(const ZoomRegion& zoom);
void fromJson(const Json& json, ZoomRegion& zoom);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const ZoomRegion&);

}  // namespace tessary
