// Commands on the regions of an edit: zooms, fullscreen regions and layout regions (scenes).
// Each kind is added with room rules that fit it between its neighbours, changed by a drag or a
// single edit, and deleted; the lists are stored sorted by start, and as absent when empty.
#include "editor/EditorModel.h"

#include "editor/RegionEdits.h"
#include "layout/ZoomMath.h"

#include <algorithm>
#include <cmath>

namespace tessary {

std::vector<SceneKind> EditorModel::sceneKinds() const {
    if (m_recording->sources && m_recording->sources->hasCamera) {
        const auto all = allSceneKinds();
        return {all.begin(), all.end()};
    }
    return {SceneKind::screen, SceneKind::tilt};
}

template <class Region>
void EditorModel::addRegion(double t, RegionEdits::List<Region> list, RegionEdits::Room room, Region region,
                            const QString& action, void (EditorModel::*select)(std::optional<Uuid>)) {
    auto added = RegionEdits::add(document(), list, std::move(region), t, sourceDuration(), room);
    switch (added.outcome) {
    case RegionEdits::Added::Outcome::occupied: return;
    case RegionEdits::Added::Outcome::noRoom: return beep();
    case RegionEdits::Added::Outcome::added: break;
    }
    apply(std::move(added.document), action);
    (this->*select)(added.id);
}

void EditorModel::addZoom(double t) {
    if (!std::isfinite(t)) return;
    ZoomRegion zoom;
    zoom.scale = 1.6;
    if (m_recording->cursorTimeline) {
        // Aim at the recorded pointer inside the part of the picture that shows the screen.
        if (auto p = m_recording->cursorTimeline->cameraPoint(t)) {
            const Rect panel = screenPanel(t);
            const Point inPanel{(p->x - panel.minX()) / std::max(panel.width(), 0.001),
                                (p->y - panel.minY()) / std::max(panel.height(), 0.001)};
            zoom.focus = ZoomMath::clampedFocus(inPanel, 1.6);
        }
    }
    addRegion(t, &EditDocument::zooms, RegionEdits::zoomRoom, zoom, QStringLiteral("Add Zoom"), &EditorModel::setSelectedZoom);
}

void EditorModel::addLayout(double t, FullscreenTarget target) {
    if (!std::isfinite(t)) return;
    LayoutRegion region;
    region.target = target;
    addRegion(t, &EditDocument::fullscreens, RegionEdits::fullscreenRoom, region, QStringLiteral("Add Fullscreen"),
              &EditorModel::setSelectedLayout);
}

void EditorModel::addScene(double t, std::optional<SceneKind> kind) {
    if (!std::isfinite(t)) return;
    if (!isDesktop()) return beep();
    SceneRegion region;
    region.kind = kind.value_or(m_recording->sources && m_recording->sources->hasCamera ? SceneKind::split : SceneKind::tilt);
    addRegion(t, &EditDocument::scenes, RegionEdits::sceneRoom, region, QStringLiteral("Add Layout"),
              &EditorModel::setSelectedScene);
}

template <class Region>
void EditorModel::changeRegion(const Region& region, bool editing, RegionEdits::List<Region> list, const QString& action) {
    auto next = RegionEdits::change(document(), list, region);
    if (!next) return;
    if (editing) {
        // Shown at once through the live render state; no undo, no save, no rebuild.
        liveEdit(*next, action);
        redrawFrame();
        return;
    }
    commitDrag(std::move(*next), action);
}

void EditorModel::setZoom(const ZoomRegion& zoom, bool editing) {
    changeRegion(zoom, editing, &EditDocument::zooms, QStringLiteral("Change Zoom"));
}
void EditorModel::setLayout(const LayoutRegion& region, bool editing) {
    changeRegion(region, editing, &EditDocument::fullscreens, QStringLiteral("Change Fullscreen"));
}
void EditorModel::setScene(const SceneRegion& region, bool editing) {
    changeRegion(region, editing, &EditDocument::scenes, QStringLiteral("Change Layout"));
}

void EditorModel::removeZoom(const Uuid& id) {
    apply(RegionEdits::remove(document(), &EditDocument::zooms, id), QStringLiteral("Delete Zoom"));
}
void EditorModel::removeLayout(const Uuid& id) {
    apply(RegionEdits::remove(document(), &EditDocument::fullscreens, id), QStringLiteral("Delete Fullscreen"));
}
void EditorModel::removeScene(const Uuid& id) {
    apply(RegionEdits::remove(document(), &EditDocument::scenes, id), QStringLiteral("Delete Layout"));
}

}  // namespace tessary
