#include "layout/ZoomRegion.h"

namespace tessary {

Json toJson(const ZoomRegion& zoom) {
    return JsonObjectWriter()
        .add("id", zoom.id)
        .add("start", zoom.start)
        .add("end", zoom.end)
        .add("scale", zoom.scale)
        .add("focus", zoom.focus)
        .add("follow", zoom.follow)
        .take();
}

void fromJson(const Json& json, ZoomRegion& zoom) {
    JsonObjectReader r(json);
    zoom.id = r.required<Uuid>("id");
    zoom.start = r.required<double>("start");
    zoom.end = r.required<double>("end");
    if (!(zoom.end >= zoom.start)) throwJson(JsonError::Kind::invalidValue, "a zoom cannot end before it starts", "end");
    zoom.scale = r.required<double>("scale");
    if (!(zoom.scale > 0)) throwJson(JsonError::Kind::invalidValue, "a zoom scale must be positive", "scale");
    zoom.focus = r.required<Point>("focus");
    zoom.follow = r.optional<bool>("follow");
}

}  // namespace tessary
