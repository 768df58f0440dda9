#include "layout/CameraRegion.h"

#include <algorithm>

namespace tessary {

Json toJson(const CameraRegion& region) {
    return JsonObjectWriter().add("time", region.time).add("rect", region.rect).take();
}

void fromJson(const Json& json, CameraRegion& region) {
    JsonObjectReader r(json);
    region.time = r.required<double>("time");
    region.rect = r.required<Rect>("rect");
}

std::optional<Rect> cameraRect(const std::vector<CameraRegion>& track, double time) {
    if (track.empty()) return std::nullopt;
    // First entry whose time is after t; the one before it holds at t.
    auto after = std::upper_bound(track.begin(), track.end(), time,
                                  [](double t, const CameraRegion& r) { return t < r.time; });
    if (after == track.begin()) return track.front().rect;
    return std::prev(after)->rect;
}

}  // namespace tessary
