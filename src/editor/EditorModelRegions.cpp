// Commands on the regions of an edit: zooms, fullscreen regions and layout regions (scenes).
// Each kind is added with room rules that fit it between its neighbours, changed by a drag or a
// single edit, and deleted; the lists are stored sorted by start, and as absent when empty.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"
#include "layout/ZoomMath.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

template <class Region>
void sortByStart(std::vector<Region>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Region& a, const Region& b) { return a.start < b.start; });
}

template <class Region>
std::optional<std::vector<Region>> stored(std::vector<Region> list) {
    if (list.empty()) return std::nullopt;
    sortByStart(list);
    return list;
}

template <class Region>
bool finiteTimes(const Region& r) {
    return std::isfinite(r.start) && std::isfinite(r.end);
}

} // namespace

std::vector<SceneKind> EditorModel::sceneKinds() const {
    if (m_sources && m_sources->hasCamera) {
        const auto all = allSceneKinds();
        return {all.begin(), all.end()};
    }
    return {SceneKind::screen, SceneKind::tilt};
}

template <class Region>
void EditorModel::addRegion(double t, std::optional<std::vector<Region>> EditDocument::*list, double gap,
                            double longest, double shortest, Region region, const QString& action,
                            void (EditorModel::*select)(std::optional<Uuid>)) {
    const std::vector<Region> regions = (m_storedDocument.*list).value_or(std::vector<Region>{});
    for (const Region& r : regions)
        if (r.start <= t && t <= r.end) return;  // the place has a region already
    double limit = m_sourceDuration;
    for (const Region& r : regions)
        if (r.start > t) limit = std::min(limit, r.start);
    const double end = std::min(limit - gap, t + longest);
    if (end - t < shortest) return beep();
    region.id = Uuid::create();
    region.start = t;
    region.end = end;
    std::vector<Region> next{region};
    next.insert(next.end(), regions.begin(), regions.end());
    EditDocument document = m_storedDocument;
    document.*list = stored(std::move(next));
    apply(document, action);
    (this->*select)(region.id);
}

void EditorModel::addZoom(double t) {
    if (!std::isfinite(t)) return;
    ZoomRegion zoom;
    zoom.scale = 1.6;
    if (m_cursorTimeline) {
        // Aim at the recorded pointer inside the part of the picture that shows the screen.
        if (auto p = m_cursorTimeline->cameraPoint(t)) {
            const Rect panel = screenPanel(t);
            const Point inPanel{(p->x - panel.minX()) / std::max(panel.width(), 0.001),
                                (p->y - panel.minY()) / std::max(panel.height(), 0.001)};
            zoom.focus = ZoomMath::clampedFocus(inPanel, 1.6);
        }
    }
    addRegion(t, &EditDocument::zooms, 0.05, 2, 0.6, zoom, QStringLiteral("Add Zoom"), &EditorModel::setSelectedZoom);
}

void EditorModel::addLayout(double t, FullscreenTarget target) {
    if (!std::isfinite(t)) return;
    LayoutRegion region;
    region.target = target;
    addRegion(t, &EditDocument::fullscreens, 0.05, 3, 0.8, region, QStringLiteral("Add Fullscreen"),
              &EditorModel::setSelectedLayout);
}

void EditorModel::addScene(double t, std::optional<SceneKind> kind) {
    if (!std::isfinite(t)) return;
    if (!isDesktop()) return beep();
    SceneRegion region;
    region.kind = kind.value_or(m_sources && m_sources->hasCamera ? SceneKind::split : SceneKind::tilt);
    addRegion(t, &EditDocument::scenes, 0.0, 4, 0.8, region, QStringLiteral("Add Layout"),
              &EditorModel::setSelectedScene);
}

template <class Region>
void EditorModel::changeRegion(const Region& region, bool editing,
                               std::optional<std::vector<Region>> EditDocument::*list, const QString& action) {
    if (!finiteTimes(region)) return;
    std::vector<Region> regions = (m_storedDocument.*list).value_or(std::vector<Region>{});
    auto it = std::find_if(regions.begin(), regions.end(), [&](const Region& r) { return r.id == region.id; });
    if (it == regions.end()) return;
    *it = region;
    EditDocument next = m_storedDocument;
    next.*list = stored(std::move(regions));
    if (editing) {
        // Shown at once through the live render state; no undo, no save, no rebuild.
        liveEdit(next, action);
        redrawFrame();
        return;
    }
    commitDrag(next, action);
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

template <class Region>
void EditorModel::removeRegion(const Uuid& id, std::optional<std::vector<Region>> EditDocument::*list,
                               const QString& action) {
    std::vector<Region> regions = (m_storedDocument.*list).value_or(std::vector<Region>{});
    std::erase_if(regions, [&](const Region& r) { return r.id == id; });
    EditDocument next = m_storedDocument;
    // An unchanged list is left exactly as stored, so the commit sees no change.
    if (regions.size() != (m_storedDocument.*list).value_or(std::vector<Region>{}).size())
        next.*list = stored(std::move(regions));
    apply(next, action);
}

void EditorModel::removeZoom(const Uuid& id) { removeRegion(id, &EditDocument::zooms, QStringLiteral("Delete Zoom")); }
void EditorModel::removeLayout(const Uuid& id) {
    removeRegion(id, &EditDocument::fullscreens, QStringLiteral("Delete Fullscreen"));
}
void EditorModel::removeScene(const Uuid& id) {
    removeRegion(id, &EditDocument::scenes, QStringLiteral("Delete Layout"));
}

// --- QML forms.

QStringList EditorModel::sceneKindNames() const {
    QStringList names;
    for (SceneKind kind : sceneKinds()) names << qml::name(kind);
    return names;
}
void EditorModel::addLayout(double t, const QString& target) {
    if (auto value = qml::enumValue<FullscreenTarget>(target)) addLayout(t, *value);
}
void EditorModel::addScene(double t, const QString& kind) { addScene(t, qml::enumValue<SceneKind>(kind)); }
void EditorModel::setZoom(const QVariantMap& zoom, bool editing) {
    if (auto z = qml::fromVariant<ZoomRegion>(zoom)) setZoom(*z, editing);
}
void EditorModel::setLayout(const QVariantMap& region, bool editing) {
    if (auto r = qml::fromVariant<LayoutRegion>(region)) setLayout(*r, editing);
}
void EditorModel::setScene(const QVariantMap& region, bool editing) {
    if (auto r = qml::fromVariant<SceneRegion>(region)) setScene(*r, editing);
}
void EditorModel::removeZoom(const QString& id) {
    if (auto u = qml::id(id)) removeZoom(*u);
}
void EditorModel::removeLayout(const QString& id) {
    if (auto u = qml::id(id)) removeLayout(*u);
}
void EditorModel::removeScene(const QString& id) {
    if (auto u = qml::id(id)) removeScene(*u);
}

} // namespace tessary
