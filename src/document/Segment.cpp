#include "document/Segment.h"

namespace tessary {

namespace {
constexpr double allSpeeds[] = {1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4, 8, 16, 24, 0.5, 0.75};
constexpr std::span<const double> groups[] = {
    std::span<const double>(allSpeeds, 6),
    std::span<const double>(allSpeeds + 6, 5),
    std::span<const double>(allSpeeds + 11, 2),
};

void checkSpeed(double speed) {
    if (!(speed > 0)) throwJson(JsonError::Kind::invalidValue, "a speed must be positive", "speed");
}
} // namespace

std::span<const std::span<const double>> Segment::speedGroups() { return groups; }
std::span<const double> Segment::speeds() { return allSpeeds; }

Json toJson(const Segment& segment) {
    checkSpeed(segment.speed);
    return JsonObjectWriter()
        .add("id", segment.id)
        .add("start", segment.start)
        .add("end", segment.end)
        .add("speed", segment.speed)
        .add("removed", segment.removed)
        .take();
}

void fromJson(const Json& json, Segment& segment) {
    JsonObjectReader r(json);
    segment.id = r.required<Uuid>("id");
    segment.start = r.required<double>("start");
    segment.end = r.required<double>("end");
    segment.speed = r.required<double>("speed");
    checkSpeed(segment.speed);
    segment.removed = r.required<bool>("removed");
}

} // namespace tessary
