// Commands on the transitions at the start, the cuts and the end of an edit.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"
#include "editor/TransitionEdits.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Read by lastTransitionKind and written by setTransition; a changed key would lose the kind
// already remembered in the settings.
constexpr std::string_view lastKindKey = "lastTransitionKind";

}  // namespace

// Gives nothing when the edit has no spots. The spot is returned as a copy because the list it
// points into ends with this call.
std::optional<TransitionSpot> EditorModel::nearestTransitionSpot(double t) const {
    const auto spots = document().transitionSpots();
    if (spots.empty()) return std::nullopt;
    // The first spot of the smallest distance: at equal distances the earlier one wins.
    const TransitionSpot* best = &spots.front();
    for (const TransitionSpot& spot : spots)
        if (std::abs(spot.time - t) < std::abs(best->time - t)) best = &spot;
    return *best;
}

// Falls back to whip in three cases: no settings object, nothing stored, or a stored name that
// transitionKind does not recognise.
TransitionKind EditorModel::lastTransitionKind() const {
    if (!m_settings) return TransitionKind::whip;
    if (auto name = m_settings->string(lastKindKey))
        if (auto kind = transitionKind(*name)) return *kind;
    return TransitionKind::whip;
}

void EditorModel::addTransition(CutTransition::Place place, std::optional<Uuid> into, std::optional<TransitionKind> kind) {
    if (auto x = TransitionEdits::at(document(), place, into)) {
        // The place has its transition: a different kind changes it, then it is selected.
        if (kind && *kind != x->kind) {
            x->kind = *kind;
            // Committed at once, not as a live edit; this also remembers the new kind for the next
            // transition added without one.
            setTransition(*x, false);
        }
        setSelectedTransition(x->id);
        return;
    }
    CutTransition added;
    added.id = Uuid::create();
    added.place = place;
    // Only a cut is tied to a clip; for the start and the end a given id is dropped.
    if (place == CutTransition::Place::cut) added.into = into;
    added.kind = kind.value_or(lastTransitionKind());
    apply(TransitionEdits::add(document(), added), QStringLiteral("Add Transition"));
    // Selected after the document has changed, because the setter looks the id up among the
    // transitions before it clears the other selections and seeks.
    setSelectedTransition(added.id);
}

void EditorModel::setTransition(const CutTransition& x, bool editing) {
    auto next = TransitionEdits::change(document(), x);
    if (!next) return;
    // Stored only once the change is accepted, and during live edits too, so the last kind tried
    // is remembered even before the commit.
    if (m_settings) m_settings->setString(lastKindKey, rawValue(x.kind));
    if (editing) {
        liveEdit(*next, QStringLiteral("Change Transition"));
        redrawFrame();
        return;
    }
    commitDrag(std::move(*next), QStringLiteral("Change Transition"));
}

void EditorModel::removeTransition(const Uuid& id) {
    if (!document().transitions) return;
    apply(TransitionEdits::remove(document(), id), QStringLiteral("Delete Transition"));
}

// The nearest spot as a map for QML, or undefined without spots; "into" is an empty string when
// the spot has no clip.
QVariant EditorModel::transitionSpot(double t) const {
    const auto spot = nearestTransitionSpot(t);
    if (!spot) return {};
    return QVariantMap{{QStringLiteral("place"), qml::name(spot->place)},
                       {QStringLiteral("into"), spot->into ? qml::idText(*spot->into) : QString()},
                       {QStringLiteral("time"), spot->time}};
}

}  // namespace tessary
