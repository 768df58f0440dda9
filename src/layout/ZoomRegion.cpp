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

namespace {
using Outside = JsonNumber::Outside;
// Times are source seconds; a scale of nothing or less magnifies nothing, and beyond 10 the
// picture is a blur of a few pixels; the focus lies in the unit square.
constexpr JsonNumber zoomFields[] = {
    {"start", 0, maximumStoredSeconds},
    {"end", 0, maximumStoredSeconds},
    {"scale", 1e-3, 10, Outside::refuse, Outside::clamp, "a zoom scale must be positive"},
    {"focus", 0, 1},
};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const ZoomRegion&) { return zoomFields; }

void fromJson(const Json& json, ZoomRegion& zoom) {
    JsonObjectReader r(json);
    zoom.id = r.required<Uuid>("id");
    zoom.start = r.required<double>(zoomFields[0]);
    zoom.end = r.required<double>(zoomFields[1]);
    if (!(zoom.end >= zoom.start)) throwJson(JsonError::Kind::invalidValue, "a zoom cannot end before it starts", "end");
    zoom.scale = r.required<double>(zoomFields[2]);
    zoom.focus = r.required<Point>(zoomFields[3]);
    zoom.follow = r.optional<bool>("follow");
}

}  // namespace tessary
