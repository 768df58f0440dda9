#pragma once

#include "layout/TransitionKind.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <optional>

namespace tessary {

// An animated transition at the start of the edit, at a cut, or at its end. Stored as an
// element of the edit document's "transitions"; the document resolves it into a
// PlacedTransition on the output timeline.
struct CutTransition {
    enum class Place { start, cut, end };

    Uuid id;
    Place place = Place::cut;
    std::optional<Uuid> into;  // for a cut: the id of the segment the cut leads into
    TransitionKind kind = TransitionKind::whip;
    std::optional<double> duration;  // the wished length in seconds; absent means 0.7

    friend bool operator==(const CutTransition&, const CutTransition&) = default;
};

TESSARY_JSON_ENUM(CutTransition::Place, {
                                            {CutTransition::Place::start, "start"},
                                            {CutTransition::Place::cut, "cut"},
                                            {CutTransition::Place::end, "end"},
                                        })

// JSON: "id", "place", "kind" required; "into" and "duration" only when present.
Json toJson(const CutTransition& transition);
void fromJson(const Json& json, CutTransition& transition);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const CutTransition&);

// A transition resolved on the output timeline.
struct PlacedTransition {
    TransitionKind kind = TransitionKind::whip;
    CutTransition::Place place = CutTransition::Place::cut;
    double time = 0;    // output seconds of the anchor: 0, the cut, or the output duration
    double length = 0;  // full length; a cut transition is centred on its anchor

    friend bool operator==(const PlacedTransition&, const PlacedTransition&) = default;

    // The progress x at output time t, or nothing when t lies outside the window:
    //   start: x = (t - time) / length, active for 0 <= x < 1;
    //   cut:   x = (t - time) / (length / 2), active for |x| < 1;
    //   end:   x = (t - time) / length, active for -1 < x <= 0.0001 (a positive x counts as 0).
    // Negative x lies before the anchor (outgoing picture); the effect's strength is 1 - |x|.
    // A window without length is never active. Pure, per frame.
    std::optional<double> progress(double t) const;
};

}  // namespace tessary
