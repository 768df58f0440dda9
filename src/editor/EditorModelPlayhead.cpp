// Editing where the playhead stands (adding regions there, deleting the selection, the output
// shape, the fullscreen pan overlay's focus), and the playback commands that run the player for
// a moment (transition preview, jumps between cuts).
#include "editor/EditorModel.h"

#include "editor/SettingEdits.h"

#include <QTimer>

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

}  // namespace

void EditorModel::addZoomAtPlayhead() {
    const double t = m_clock.sourceTime();
    if (auto id = regionAt(m_storedDocument.zooms, t)) return setSelectedZoom(id);
    addZoom(t);
}

void EditorModel::addLayoutAtPlayhead(FullscreenTarget target) {
    // Without a full-width camera band there is nothing to show fullscreen, not even to select.
    if (!canFullscreen()) return beep();
    const double t = m_clock.sourceTime();
    if (auto id = regionAt(m_storedDocument.fullscreens, t)) return setSelectedLayout(id);
    addLayout(t, target);
}

void EditorModel::addSceneAtPlayhead(std::optional<SceneKind> kind) {
    const double t = m_clock.sourceTime();
    if (auto id = regionAt(m_storedDocument.scenes, t)) return setSelectedScene(id);
    addScene(t, kind);
}

void EditorModel::deleteSelection() {
    if (m_selectedTransition) return removeTransition(*m_selectedTransition);
    if (m_selectedScene) return removeScene(*m_selectedScene);
    if (m_selectedLayout) return removeLayout(*m_selectedLayout);
    if (m_selectedZoom) return removeZoom(*m_selectedZoom);
    toggleRemoved(std::optional<Uuid>());
}

void EditorModel::setAspect(OutputAspect aspect) {
    apply(SettingEdits::withAspect(m_storedDocument, aspect), QStringLiteral("Change Shape"));
}

Layout EditorModel::recordedLayout(double t) const {
    if (m_recording->sources && m_recording->sources->hasScreen && m_recording->sources->hasCamera)
        if (const SourceInfo::Frame* frame = m_recording->sources->frame(t)) return frame->layout;
    // Rebuilt from the camera track: a dual layout split where the camera band begins or ends.
    Rect camera{0, 0, 1, 1};
    if (m_recording->cameraTrack && !m_recording->cameraTrack->empty())
        if (auto r = cameraRect(*m_recording->cameraTrack, t)) camera = *r;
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

Size EditorModel::fullscreenContentSize(FullscreenTarget target, double t) const {
    if (m_recording->sources && m_recording->sources->hasScreen && m_recording->sources->hasCamera)
        if (auto it = sourceSizes().find(target); it != sourceSizes().end()) return it->second;
    const auto unit = recordedLayout(t).normalizedRect(panelOf(target));
    if (!unit) return {canvasWidth, canvasHeight};
    return {unit->width() * canvasWidth, unit->height() * canvasHeight};
}

Point EditorModel::fullscreenFocus(const LayoutRegion& region, double t) const {
    if (region.focus) return *region.focus;
    const Size content = fullscreenContentSize(region.target, t);
    const Layout layout = recordedLayout(t);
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

// --- Playback commands.

void EditorModel::previewTransition(const Uuid& id) {
    // A newer preview cancels the running one, which then leaves the player alone.
    if (m_transitionPreview) *m_transitionPreview = true;
    auto cancelled = std::make_shared<bool>(false);
    m_transitionPreview = cancelled;
    const auto list = transitions();
    const auto it = std::find_if(list.begin(), list.end(), [&](const CutTransition& t) { return t.id == id; });
    const auto placed = it == list.end() ? std::nullopt : m_storedDocument.placed(*it);
    if (!placed) {
        m_transitionPreview.reset();
        return;
    }
    // The transition with 0.6 s of context on each side.
    const double half = placed->place == CutTransition::Place::cut ? placed->length / 2 : placed->length;
    const double start = placed->place == CutTransition::Place::start ? 0.0 : std::max(0.0, placed->time - half - 0.6);
    const double end = std::min((placed->place == CutTransition::Place::end ? placed->time : placed->time + half) + 0.6,
                                outputDuration());
    const int sleepMs = int(std::lround(std::max(end - start, 0.2) * 1000));
    QPointer<EditorModel> self(this);
    seek(m_storedDocument.sourceTime(start), [self, cancelled, sleepMs] {
        if (!self || *cancelled) return;
        self->m_player.play();
        QTimer::singleShot(sleepMs, self.data(), [self, cancelled] {
            if (*cancelled) return;
            if (self->m_transitionPreview == cancelled) self->m_transitionPreview.reset();
            // Paused by hand, or another command took over: the player is not ours any more.
            if (self->m_player.status() == PlaybackStatus::paused) return;
            self->m_player.pause();
            self->m_clock.setSourceTime(self->m_storedDocument.sourceTime(self->m_player.currentTime().seconds()));
        });
    });
}

void EditorModel::jumpToPreviousCut() {
    const double t = m_clock.sourceTime();
    double target = 0;
    const auto& list = segments();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->start < t - 0.05) {
            target = it->start;
            break;
        }
    seek(target);
}

void EditorModel::jumpToNextCut() {
    const double t = m_clock.sourceTime();
    double target = sourceDuration();
    for (const Segment& s : segments())
        if (s.end > t + 0.05) {
            target = s.end;
            break;
        }
    seek(target);
}

}  // namespace tessary
