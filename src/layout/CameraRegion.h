#pragma once

#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <optional>
#include <vector>

namespace tessary {

// One change point of the recorded camera-rectangle track: from `time` on (seconds into the
// recorded movie), the camera picture sat at `rect` (unit fractions of the recorded frame,
// top-left origin).
struct CameraRegion {
    double time = 0;
    Rect rect;

    friend bool operator==(const CameraRegion&, const CameraRegion&) = default;
};

// JSON: {"time", "rect": [[x, y], [w, h]]}; both required.
Json toJson(const CameraRegion& region);
void fromJson(const Json& json, CameraRegion& region);

// The rectangle in force at time t: that of the last entry whose time is at or before t, the
// first entry's before the first time; none for an empty track. `track` is in ascending time.
std::optional<Rect> cameraRect(const std::vector<CameraRegion>& track, double time);

}  // namespace tessary
