// Commands on the transitions at the start, the cuts and the end of an edit.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr std::string_view lastKindKey = "lastTransitionKind";

bool finite(const CutTransition& t) { return !t.duration || std::isfinite(*t.duration); }

} // namespace

std::optional<TransitionSpot> EditorModel::nearestTransitionSpot(double t) const {
    const auto spots = m_storedDocument.transitionSpots();
    if (spots.empty()) return std::nullopt;
    // The first spot of the smallest distance: at equal distances the earlier one wins.
    const TransitionSpot* best = &spots.front();
    for (const TransitionSpot& spot : spots)
        if (std::abs(spot.time - t) < std::abs(best->time - t)) best = &spot;
    return *best;
}

TransitionKind EditorModel::lastTransitionKind() const {
    const Settings& settings = m_settings ? *m_settings : Settings::standard();
    if (auto name = settings.string(lastKindKey))
        if (auto kind = transitionKind(*name)) return *kind;
    return TransitionKind::whip;
}

void EditorModel::addTransition(CutTransition::Place place, std::optional<Uuid> into,
                                 std::optional<TransitionKind> kind) {
    for (CutTransition x : transitions()) {
        if (x.place != place || x.into != into) continue;
        // The place has its transition: a different kind changes it, then it is selected.
        if (kind && *kind != x.kind) {
            x.kind = *kind;
            setTransition(x, false);
        }
        setSelectedTransition(x.id);
        return;
    }
    CutTransition added;
    added.id = Uuid::create();
    added.place = place;
    if (place == CutTransition::Place::cut) added.into = into;
    added.kind = kind.value_or(lastTransitionKind());
    EditDocument next = m_storedDocument;
    if (!next.transitions) next.transitions.emplace();
    next.transitions->push_back(added);
    apply(next, QStringLiteral("Add Transition"));
    setSelectedTransition(added.id);
}

void EditorModel::setTransition(const CutTransition& x, bool editing) {
    if (!finite(x)) return;
    std::vector<CutTransition> list = transitions();
    auto it = std::find_if(list.begin(), list.end(), [&](const CutTransition& t) { return t.id == x.id; });
    if (it == list.end()) return;
    *it = x;
    (m_settings ? *m_settings : Settings::standard()).setString(lastKindKey, rawValue(x.kind));
    EditDocument next = m_storedDocument;
    next.transitions = list;  // never empty here: it holds x
    if (editing) {
        liveEdit(next, QStringLiteral("Change Transition"));
        redrawFrame();
        return;
    }
    commitDrag(next, QStringLiteral("Change Transition"));
}

void EditorModel::removeTransition(const Uuid& id) {
    EditDocument next = m_storedDocument;
    if (!next.transitions) return;
    std::erase_if(*next.transitions, [&](const CutTransition& t) { return t.id == id; });
    if (next.transitions->empty()) next.transitions.reset();
    apply(next, QStringLiteral("Delete Transition"));
}

// --- QML forms.

QVariant EditorModel::transitionSpot(double t) const {
    const auto spot = nearestTransitionSpot(t);
    if (!spot) return {};
    return QVariantMap{{QStringLiteral("place"), qml::name(spot->place)},
                       {QStringLiteral("into"), spot->into ? qml::idText(*spot->into) : QString()},
                       {QStringLiteral("time"), spot->time}};
}

void EditorModel::addTransition(const QString& place, const QString& into, const QString& kind) {
    const auto p = qml::enumValue<CutTransition::Place>(place);
    if (!p) return;
    addTransition(*p, qml::id(into), qml::enumValue<TransitionKind>(kind));
}

void EditorModel::setTransition(const QVariantMap& transition, bool editing) {
    if (auto x = qml::fromVariant<CutTransition>(transition)) setTransition(*x, editing);
}

void EditorModel::removeTransition(const QString& id) {
    if (auto u = qml::id(id)) removeTransition(*u);
}

} // namespace tessary
