/*
 * Moves transitions to and from JSON and works out how far a placed one has run at a given output
 * time. The reader takes the duration's name and range from the same table that jsonNumbers hands
 * out.
 */
#include "layout/CutTransition.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
// A transition takes no time at the least; placing clamps it to 2 s, and far beyond that a
// stored length is damage.
constexpr JsonNumber transitionFields[] = {{"duration", 0, 10}};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const CutTransition&) { return transitionFields; }

Json toJson(const CutTransition& transition) {
    return JsonObjectWriter()
        .add("id", transition.id)
        .add("place", transition.place)
        .add("into", transition.into)
        .add("kind", transition.kind)
        .add("duration", transition.duration)
        .take();
}

void fromJson(const Json& json, CutTransition& transition) {
    JsonObjectReader r(json);
    transition.id = r.required<Uuid>("id");
    transition.place = r.required<CutTransition::Place>("place");
    transition.into = r.optional<Uuid>("into");
    transition.kind = r.required<TransitionKind>("kind");
    transition.duration = r.optional<double>(transitionFields[0]);
}

std::optional<double> PlacedTransition::progress(double t) const {
    // The negated test turns away a NaN length as well as zero and negative ones, before the
    // divisions below.
    if (!(length > 0)) return std::nullopt;
    switch (place) {
    case CutTransition::Place::start: {
        const double x = (t - time) / length;
        if (0 <= x && x < 1) return x;
        return std::nullopt;
    }
    case CutTransition::Place::cut: {
        // With time 5 and length 0.7 the window reaches 0.35 s to each side, so t = 5.175 gives
        // 0.5 and t = 4.825 gives -0.5.
        const double x = (t - time) / (length / 2);
        if (std::abs(x) < 1) return x;
        return std::nullopt;
    }
    case CutTransition::Place::end: {
        const double x = (t - time) / length;
        if (-1 < x && x <= 0.0001) return x > 0 ? 0.0 : x;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

}  // namespace tessary
