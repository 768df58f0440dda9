/*
 * Looks up, appends, replaces and removes transitions on a copy of the document, leaving the one
 * passed in untouched. The list is optional: adding creates it, and removing its last entry makes
 * it absent again.
 */
#include "editor/TransitionEdits.h"

#include <algorithm>
#include <cmath>

namespace tessary::TransitionEdits {

std::optional<CutTransition> at(const EditDocument& document, CutTransition::Place place, std::optional<Uuid> into) {
    // `value_or` returns a vector by value, which the loop keeps alive; the match is therefore
    // returned as a copy.
    for (const CutTransition& x : document.transitions.value_or(std::vector<CutTransition>{}))
        if (x.place == place && x.into == into) return x;
    return std::nullopt;
}

EditDocument add(const EditDocument& document, const CutTransition& transition) {
    EditDocument next = document;
    if (!next.transitions) next.transitions.emplace();
    next.transitions->push_back(transition);
    return next;
}

std::optional<EditDocument> change(const EditDocument& document, const CutTransition& transition) {
    // An absent duration passes; only a stored infinity or NaN is refused.
    if (transition.duration && !std::isfinite(*transition.duration)) return std::nullopt;
    if (!document.transitions) return std::nullopt;
    EditDocument next = document;
    auto& list = *next.transitions;
    auto it = std::find_if(list.begin(), list.end(), [&](const CutTransition& t) { return t.id == transition.id; });
    if (it == list.end()) return std::nullopt;
    *it = transition;
    return next;
}

EditDocument remove(const EditDocument& document, const Uuid& id) {
    EditDocument next = document;
    if (!next.transitions) return next;
    // Returning early on no match keeps a list that was present but empty from becoming absent
    // below.
    if (std::erase_if(*next.transitions, [&](const CutTransition& t) { return t.id == id; }) == 0) return next;
    if (next.transitions->empty()) next.transitions.reset();
    return next;
}

}  // namespace tessary::TransitionEdits
