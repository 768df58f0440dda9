// Editing where the playhead stands: adding regions there, deleting the selection, the output
// shape, and the fullscreen pan overlay's focus.
#include "editor/EditorModel.h"

#include "editor/SettingEdits.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The vertical canvas that unit rectangles of a recorded layout are scaled to.
constexpr double canvasWidth = 1080;
constexpr double canvasHeight = 1920;

Rect onCanvas(const Rect& unit) {
    return {unit.minX() * canvasWidth, unit.minY() * canvasHeight, unit.width() * canvasWidth, unit.height() * canvasHeight};
}

Panel panelOf(FullscreenTarget target) { return target == FullscreenTarget::screen ? Panel::screen : Panel::camera; }

template <class Region>
std::optional<Uuid> regionAt(const std::optional<std::vector<Region>>& list, double t) {
    if (!list) return std::nullopt;
    for (const Region& r : *list)
        if (r.start <= t && t <= r.end) return r.id;
    return std::nullopt;
}

// The layout the recording was made with at `t`: recorded in the sources, else rebuilt from the
// camera track.
Layout recordedLayout(const EditorModel& model, double t) {
    if (model.sources() && model.sources()->hasScreen && model.sources()->hasCamera)
        if (const SourceInfo::Frame* frame = model.sources()->frame(t)) return frame->layout;
    // Rebuilt from the camera track: a dual layout split where the camera band begins or ends.
    Rect camera{0, 0, 1, 1};
    if (model.cameraTrack() && !model.cameraTrack()->empty())
        if (auto r = cameraRect(*model.cameraTrack(), t)) camera = *r;
    Layout layout;
    layout.mode = CaptureMode::dual;
    layout.mirrorCamera = false;
    layout.screen = Framing{};
    layout.camera = Framing{};
    layout.followPointer = false;
    layout.format = CanvasFormat::vertical;
    layout.desktop = DesktopStyle{};
    if (camera.minY() > 0.001) {
        layout.split = camera.minY();
        layout.screenOnTop = true;
    } else {
        layout.split = camera.maxY();
        layout.screenOnTop = false;
    }
    return layout;
}

}  // namespace

void EditorModel::addZoomAtPlayhead() {
    const double t = m_playback.clock().sourceTime();
    if (auto id = regionAt(document().zooms, t)) return setSelectedZoom(id);
    addZoom(t);
}

void EditorModel::addLayoutAtPlayhead(FullscreenTarget target) {
    // Without a full-width camera band there is nothing to show fullscreen, not even to select.
    if (!canFullscreen()) return beep();
    const double t = m_playback.clock().sourceTime();
    if (auto id = regionAt(document().fullscreens, t)) return setSelectedLayout(id);
    addLayout(t, target);
}

void EditorModel::addSceneAtPlayhead(std::optional<SceneKind> kind) {
    const double t = m_playback.clock().sourceTime();
    if (auto id = regionAt(document().scenes, t)) return setSelectedScene(id);
    addScene(t, kind);
}

void EditorModel::deleteSelection() {
    if (selectedTransition()) return removeTransition(*selectedTransition());
    if (selectedScene()) return removeScene(*selectedScene());
    if (selectedLayout()) return removeLayout(*selectedLayout());
    if (selectedZoom()) return removeZoom(*selectedZoom());
    toggleRemoved(std::optional<Uuid>());
}

void EditorModel::setAspect(OutputAspect aspect) {
    apply(SettingEdits::withAspect(document(), aspect), QStringLiteral("Change Shape"));
}

Size EditorModel::fullscreenContentSize(FullscreenTarget target, double t) const {
    if (m_recording->sources && m_recording->sources->hasScreen && m_recording->sources->hasCamera)
        if (auto it = sourceSizes().find(target); it != sourceSizes().end()) return it->second;
    const auto unit = recordedLayout(*this, t).normalizedRect(panelOf(target));
    if (!unit) return {canvasWidth, canvasHeight};
    return {unit->width() * canvasWidth, unit->height() * canvasHeight};
}

Point EditorModel::fullscreenFocus(const LayoutRegion& region, double t) const {
    if (region.focus) return *region.focus;
    const Size content = fullscreenContentSize(region.target, t);
    const Layout layout = recordedLayout(*this, t);
    const auto unit = layout.normalizedRect(panelOf(region.target));
    const Rect panel = unit ? onCanvas(*unit) : Rect{};
    const bool camera = region.target == FullscreenTarget::camera;
    const Placement placement = Framer::place(content, panel, camera ? layout.camera : layout.screen);
    if (camera) return placement.focus;
    if (m_recording->cursorTimeline)
        if (auto p = m_recording->cursorTimeline->cameraPoint(t)) {
            // The pointer's place inside the placed screen picture.
            const double x = (p->x * canvasWidth - placement.origin.x) / placement.size.width;
            const double y = (p->y * canvasHeight - placement.origin.y) / placement.size.height;
            auto unitClamp = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.5; };
            return {unitClamp(x), unitClamp(y)};
        }
    return placement.focus;
}

}  // namespace tessary
