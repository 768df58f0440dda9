#include "document/Segment.h"

namespace tessary {

namespace {
constexpr double allSpeeds[] = {1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4, 8, 16, 24, 0.5, 0.75};

// The editor offers 0.5 to 24; far beyond, a clip lasts for ever (its output length overflows
// or needs more frames than any export could make) or for less than one frame.
constexpr double slowestSpeed = 0.01, fastestSpeed = 1000;

void checkSpeed(double speed) {
    if (!(speed >= slowestSpeed && speed <= fastestSpeed))
        throwJson(JsonError::Kind::invalidValue, "a speed must lie between 0.01 and 1000", "speed");
}

using Outside = JsonNumber::Outside;
// Segments are joined end to start, so a time out of range is refused rather than moved.
constexpr JsonNumber segmentFields[] = {
    {"start", 0, maximumStoredSeconds, Outside::refuse, Outside::refuse, "a segment lies outside any recording"},
    {"end", 0, maximumStoredSeconds, Outside::refuse, Outside::refuse, "a segment lies outside any recording"},
    {"speed", slowestSpeed, fastestSpeed, Outside::refuse, Outside::refuse, "a speed must lie between 0.01 and 1000"},
};

void checkTimes(double start, double end) {
    if (!(end >= start)) throwJson(JsonError::Kind::invalidValue, "a segment cannot end before it starts", "end");
}
}  // namespace

std::span<const JsonNumber> jsonNumbers(const Segment&) { return segmentFields; }

std::span<const std::span<const double>> Segment::speedGroups() {
    static constexpr std::span<const double> groups[] = {
        std::span<const double>(allSpeeds, 6),
        std::span<const double>(allSpeeds + 6, 5),
        std::span<const double>(allSpeeds + 11, 2),
    };
    return groups;
}
std::span<const double> Segment::speeds() { return allSpeeds; }

Json toJson(const Segment& segment) {
    checkSpeed(segment.speed);
    checkTimes(segment.start, segment.end);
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
    segment.start = r.required<double>(segmentFields[0]);
    segment.end = r.required<double>(segmentFields[1]);
    segment.speed = r.required<double>(segmentFields[2]);
    checkTimes(segment.start, segment.end);
    segment.removed = r.required<bool>("removed");
}

}  // namespace tessary
