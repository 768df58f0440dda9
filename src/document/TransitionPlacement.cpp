// Transition placement on the edit document: spots, anchors, pruning and output windows.
#include "document/EditDocument.h"

#include <algorithm>

namespace tessary {

namespace {
constexpr double defaultLength = 0.7;
constexpr double shortestLength = 0.3;
constexpr double longestLength = 2.0;
// Output seconds: a cut this close to either end of the output gets no transition.
constexpr double cutGuard = 0.05;

const Segment* firstKept(const std::vector<Segment>& segments) {
    for (const Segment& s : segments)
        if (!s.removed) return &s;
    return nullptr;
}

const Segment* lastKept(const std::vector<Segment>& segments) {
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (!it->removed) return &*it;
    return nullptr;
}
}  // namespace

std::vector<TransitionSpot> EditDocument::transitionSpots() const {
    const Segment* first = firstKept(segments);
    if (!first) return {};
    std::vector<TransitionSpot> spots;
    spots.push_back({CutTransition::Place::start, std::nullopt, first->start});
    // Starts after the first kept clip, whose beginning is the start spot and not a cut. With A
    // removed, B kept, C removed and D kept, the spots are B's start, a cut into D and D's end.
    // `first` points into the vector's own storage, which is what makes stepping it valid.
    for (const Segment* s = first + 1; s != segments.data() + segments.size(); ++s)
        if (!s->removed) spots.push_back({CutTransition::Place::cut, s->id, s->start});
    // lastKept cannot be null here, since a first kept clip exists; with a single kept clip both
    // are the same.
    spots.push_back({CutTransition::Place::end, std::nullopt, lastKept(segments)->end});
    return spots;
}

std::optional<double> EditDocument::sourceTime(const CutTransition& transition) const {
    switch (transition.place) {
    case CutTransition::Place::start:
        if (const Segment* s = firstKept(segments)) return s->start;
        return std::nullopt;
    case CutTransition::Place::end:
        if (const Segment* s = lastKept(segments)) return s->end;
        return std::nullopt;
    case CutTransition::Place::cut:
        if (!transition.into) return std::nullopt;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].id != *transition.into) continue;
            // Nothing precedes the first clip in the list, so there is no cut to anchor to. The
            // removed flag is not looked at: a transition into a removed clip still has a source
            // time until pruneTransitions drops it.
            if (i == 0) return std::nullopt;
            return segments[i].start;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void EditDocument::pruneTransitions() {
    if (!transitions) return;
    const std::vector<TransitionSpot> spots = transitionSpots();
    std::vector<CutTransition> kept;
    for (const CutTransition& t : *transitions) {
        // Generic because it compares with both spots and transitions. A start or end transition
        // that carries an `into` matches no spot and is dropped.
        const auto samePlace = [&](const auto& other) { return other.place == t.place && other.into == t.into; };
        const bool hasSpot = std::any_of(spots.begin(), spots.end(), samePlace);
        // Of several transitions at one place, the first in the list stays.
        const bool taken = std::any_of(kept.begin(), kept.end(), samePlace);
        if (hasSpot && !taken) kept.push_back(t);
    }
    // No transitions is stored as an unset optional, never as an empty list, once this has run.
    if (kept.empty()) {
        transitions.reset();
    } else {
        transitions = std::move(kept);
    }
}

std::optional<PlacedTransition> EditDocument::placed(const CutTransition& transition) const {
    double wished = transition.duration.value_or(defaultLength);
    // The negated test must precede the upper limit, as NaN would pass that one unchanged. The
    // limits apply to the wish only; a short output can still push the final length below 0.3.
    if (!(wished > shortestLength)) wished = shortestLength;  // also for a value that is not a number
    if (wished > longestLength) wished = longestLength;
    const double total = outputDuration();
    switch (transition.place) {
    case CutTransition::Place::start:
        return PlacedTransition{transition.kind, transition.place, 0, total < wished ? total : wished};
    case CutTransition::Place::end:
        return PlacedTransition{transition.kind, transition.place, total, total < wished ? total : wished};
    case CutTransition::Place::cut: {
        const std::optional<double> anchor = sourceTime(transition);
        if (!anchor) return std::nullopt;
        const double at = outputTime(*anchor);
        if (at <= cutGuard || at >= total - cutGuard) return std::nullopt;
        // The distance to the nearer end of the output; neighbouring cuts are not considered.
        // Twice that is the most that fits with half on each side: a cut at 0.2 of 10 seconds gets
        // 0.4 instead of the default 0.7.
        const double room = total - at < at ? total - at : at;
        return PlacedTransition{transition.kind, transition.place, at, 2 * room < wished ? 2 * room : wished};
    }
    }
    return std::nullopt;
}

std::vector<PlacedTransition> EditDocument::placedTransitions() const {
    std::vector<PlacedTransition> out;
    if (!transitions) return out;
    out.reserve(transitions->size());
    // Transitions that cannot be placed are skipped, so an index into the result need not match
    // one into `transitions`.
    for (const CutTransition& t : *transitions)
        if (auto p = placed(t)) out.push_back(*p);
    return out;
}

}  // namespace tessary
