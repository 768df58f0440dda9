#pragma once

#include "layout/ZoomRegion.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <span>

namespace tessary {

// One clip of an edit: a stretch of source time, its playback rate and whether it is cut out.
// A removed clip stays in the list so that it can be restored.
struct Segment {
    Uuid id;           // identity across edits; a cut transition's `into` names it
    double start = 0;  // source seconds
    double end = 0;    // source seconds; a lookup at exactly `end` belongs to the next clip
    double speed = 1;  // a clip of source length L lasts L / speed of output; always positive
    bool removed = false;

    friend bool operator==(const Segment&, const Segment&) = default;

    // The speeds the editor offers, in three groups: {1, 1.2, 1.4, 1.6, 1.8, 2},
    // {3, 4, 8, 16, 24}, {0.5, 0.75}; and the same joined in that order (13 values).
    static std::span<const std::span<const double>> speedGroups();
    static std::span<const double> speeds();
};

// JSON: {"id", "start", "end", "speed", "removed"}, every key required. A speed outside 0.01
// to 1000, or an end before the start, is refused both ways: such a segment is never written
// and a file holding one is not read.
Json toJson(const Segment& segment);
void fromJson(const Json& json, Segment& segment);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const Segment&);

}  // namespace tessary
