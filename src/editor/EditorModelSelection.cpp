// The selection rules: picking a clip, a region or a transition clears the other selections and
// brings the playhead into what was picked, unless it is there already.
#include "editor/EditorModel.h"

#include <algorithm>

namespace tessary {

namespace {

template <class T>
std::optional<T> findById(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return std::nullopt;
    for (const auto& item : list)
        if (item.id == *id) return item;
    return std::nullopt;
}

// Seeks into [start, end] unless the playhead is already `ramp` inside it: to its middle, at
// most `cap` after its start.
void seekInto(EditPlayback& playback, double start, double end, double ramp, double cap) {
    const double p = playback.clock().sourceTime();
    if (p < start + ramp || p > end - ramp) playback.seek(std::min(end, start + std::min((end - start) * 0.5, cap)));
}

}  // namespace

std::optional<ZoomRegion> EditorModel::selectedZoomRegion() const { return findById(zoomRegions(), selectedZoom()); }
std::optional<LayoutRegion> EditorModel::selectedLayoutRegion() const { return findById(layoutRegions(), selectedLayout()); }
std::optional<SceneRegion> EditorModel::selectedSceneRegion() const { return findById(sceneRegions(), selectedScene()); }
std::optional<CutTransition> EditorModel::selectedCutTransition() const {
    return findById(transitions(), selectedTransition());
}
std::optional<Segment> EditorModel::selectedSegment() const { return findById(segments(), selection()); }

void EditorModel::setSelection(std::optional<Uuid> id) {
    m_selected.set(EditSelection::Kind::clip, id);
    // Runs also for the same id again: a clip picked again still clears the other selections.
    if (id) m_selected.keepOnly(EditSelection::Kind::clip);
}

void EditorModel::setSelectedZoom(std::optional<Uuid> id) {
    if (!m_selected.set(EditSelection::Kind::zoom, id)) return;
    const auto zoom = selectedZoomRegion();
    if (!zoom) return;
    m_selected.keepOnly(EditSelection::Kind::zoom);
    seekInto(m_playback, zoom->start, zoom->end, 0.3, 0.65);
}

void EditorModel::setSelectedLayout(std::optional<Uuid> id) {
    if (!m_selected.set(EditSelection::Kind::layout, id)) return;
    const auto region = selectedLayoutRegion();
    if (!region) return;
    m_selected.keepOnly(EditSelection::Kind::layout);
    const double d = region->transition.value_or(0.5);
    seekInto(m_playback, region->start, region->end, d, d + 0.1);
}

void EditorModel::setSelectedScene(std::optional<Uuid> id) {
    if (!m_selected.set(EditSelection::Kind::scene, id)) return;
    const auto region = selectedSceneRegion();
    if (!region) return;
    m_selected.keepOnly(EditSelection::Kind::scene);
    const double d = region->transition.value_or(0.6);
    seekInto(m_playback, region->start, region->end, d, d + 0.1);
}

void EditorModel::setSelectedTransition(std::optional<Uuid> id) {
    if (!m_selected.set(EditSelection::Kind::transition, id)) return;
    const auto transition = selectedCutTransition();
    if (!transition) return;
    m_selected.keepOnly(EditSelection::Kind::transition);
    const auto placed = document().placed(*transition);
    if (!placed) return;
    double t = placed->time;
    switch (transition->place) {
    case CutTransition::Place::start: t += 0.3 * placed->length; break;
    case CutTransition::Place::cut: t -= 0.15 * placed->length; break;
    case CutTransition::Place::end: t -= 0.3 * placed->length; break;
    }
    t = std::clamp(t, 0.0, std::max(0.0, document().outputDuration() - 0.02));
    seek(document().sourceTime(t));
}

}  // namespace tessary
