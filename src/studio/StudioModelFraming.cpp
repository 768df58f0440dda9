// Capture mode, canvas format, and how the screen and camera are framed on the canvas.
#include "studio/StudioModel.h"

#include "layout/Framer.h"
#include "studio/PresetStore.h"

namespace tessary {

// Each change copies m_layout, edits the copy and hands it to setLayout. layoutObserver then
// passes the layout to the engine and may apply a preset, which replaces the layout again, so
// methods that write in several steps read m_layout afresh before each one. Framing compares a
// panel's rectangle in canvas pixels with the size of its content: zoom 1 fills the panel and
// fitZoom shows all of the content. Mode, format and preset changes return early unless recording
// is idle.
void StudioModel::setMode(CaptureMode mode) {
    if (!m_recordingState.isIdle()) return;
    if (mode == CaptureMode::desktop) {
        // The launcher hides the windows, then enters desktop mode itself.
        emit desktopLauncherRequested(QStringLiteral("none"));
        return;
    }
    Layout l = m_layout;
    l.mode = mode;
    setLayout(l);
}

void StudioModel::setFormat(CanvasFormat format) {
    if (!m_recordingState.isIdle()) return;
    Layout l = m_layout;
    l.format = format;
    setLayout(l);
    // Read again: the first assignment's observer may have changed the layout.
    l = m_layout;
    l.camera = Framing{};
    setLayout(l);
}

void StudioModel::layoutObserver(const Layout& old) {
    m_engine.setLayout(m_layout);
    if (m_layout.mode != old.mode) {
        // An area is desktop mode's pick: the other modes record its whole display again, as
        // their screen page says.
        if (old.mode == CaptureMode::desktop && m_screenID && m_screenID->startsWith(u'r')) {
            m_screenArea.reset();
            // Only the prefix changes, so "r2" becomes "d2". The members are written directly
            // because setScreenID would update the capture itself, and that happens once below.
            m_screenID = QStringLiteral("d") + m_screenID->mid(1);
            emit screenIDChanged();
        }
        scheduleCaptureUpdate();
        updateScreenCapture();
    }
    // Moving to another kind of set-up brings back that kind's current preset.
    const PresetCategory category = presetCategory(m_layout);
    // While apply runs, its own setLayout lands here too; without the flag the category's current
    // preset would replace the one being applied.
    if (category == presetCategory(old) || m_applyingPreset) return;
    if (auto preset = m_presets.current(category)) apply(*preset);
}

void StudioModel::outputObserver(const OutputSettings& old) {
    m_engine.setRecordingFPS(m_output.fps);
    m_engine.setShowsPointer(m_output.showsCursor);
    if (m_output.hideSelf != old.hideSelf) updateScreenCapture();
}

std::optional<Rect> StudioModel::pixelRect(Panel panel) const {
    const auto unit = m_layout.normalizedRect(panel);
    if (!unit) return std::nullopt;
    const Size canvas = m_layout.canvasSize();
    return Rect(unit->x() * canvas.width, unit->y() * canvas.height, unit->width() * canvas.width,
                unit->height() * canvas.height);
}

// Dividing the smaller scale by the larger gives the zoom that shows everything. Content of
// 1920x1080 in a 1080x960 panel scales by 0.5625 and 0.889, giving about 0.633.
double StudioModel::fitZoom(Panel panel) const {
    const auto rect = pixelRect(panel);
    const auto size = m_engine.contentSize(panel);
    if (!rect || !size) return 0.5;
    if (size->width <= 0 || size->height <= 0) return 1;
    const double rw = rect->width() / size->width;
    const double rh = rect->height() / size->height;
    return std::min(rw, rh) / std::max(rw, rh);
}

ScreenFraming StudioModel::screenFraming() const {
    if (m_layout.followPointer) return ScreenFraming::follow;
    // The small margin keeps a zoom that setZoom stopped at fitZoom reading as fit despite
    // rounding.
    return m_layout.screen.zoom > fitZoom(Panel::screen) + 0.001 ? ScreenFraming::fill : ScreenFraming::fit;
}

void StudioModel::setScreenFraming(ScreenFraming framing) {
    Layout l = m_layout;
    l.followPointer = framing == ScreenFraming::follow;
    setLayout(l);
    switch (framing) {
    case ScreenFraming::fit:
        // Only the first fit stores the split; a second would otherwise store the fitted split and
        // lose the user's.
        if (!m_splitBeforeFit) m_splitBeforeFit = m_layout.split;
        fitSplitToScreen();
        l = m_layout;
        // Zoom 0 lies below fitZoom, so screenFraming keeps answering fit even if the content's
        // shape changes later.
        l.screen = Framing{0, {0.5, 0.5}};
        setLayout(l);
        return;
    case ScreenFraming::fill:
        restoreSplitIfScreenShaped();
        l = m_layout;
        l.screen = Framing{1, {0.5, 0.5}};
        setLayout(l);
        return;
    case ScreenFraming::follow:
        restoreSplitIfScreenShaped();
        l = m_layout;
        l.screen.zoom = std::max(l.screen.zoom, 1.0);
        setLayout(l);
        return;
    }
}

void StudioModel::fitSplitToScreen() {
    const auto size = m_engine.contentSize(Panel::screen);
    if (!size || size->width <= 0) return;
    // The share of a 1920-high canvas that the content needs at 1080 wide: 1920x1080 needs 607.5,
    // about 0.316. The limits leave each panel at least a fifth.
    const double x = std::min(std::max(size->height * 1080 / size->width / 1920, 0.2), 0.8);
    Layout l = m_layout;
    // The split is the top panel's share, so a screen below the camera takes the remainder.
    l.split = l.screenOnTop ? x : 1 - x;
    setLayout(l);
}

void StudioModel::restoreSplitIfScreenShaped() {
    const auto rect = pixelRect(Panel::screen);
    const auto size = m_engine.contentSize(Panel::screen);
    if (rect && size && size->width > 0 && size->height > 0) {
        const double rw = rect->width() / size->width;
        const double rh = rect->height() / size->height;
        // Above 0.9 the panel nearly has the content's shape, as after a fit; any other split is
        // left alone.
        if (std::min(rw, rh) / std::max(rw, rh) > 0.9) {
            // A remembered split within 0.05 of the present one would change almost nothing, so
            // the panels go back to halves.
            const double split = m_splitBeforeFit && std::abs(*m_splitBeforeFit - m_layout.split) > 0.05 ? *m_splitBeforeFit
                                                                                                         : 0.5;
            Layout l = m_layout;
            l.split = split;
            setLayout(l);
        }
    }
    // Cleared even when nothing was restored, so the next fit remembers the split of that moment.
    m_splitBeforeFit.reset();
}

void StudioModel::resetFraming(Panel panel) {
    Layout l = m_layout;
    (panel == Panel::screen ? l.screen : l.camera) = Framing{};
    setLayout(l);
}

void StudioModel::resetAllFraming() {
    Layout l = m_layout;
    l.followPointer = false;
    setLayout(l);
    l = m_layout;
    l.screen = Framing{};
    setLayout(l);
    l = m_layout;
    l.camera = Framing{};
    setLayout(l);
}

void StudioModel::setZoom(double zoom, Panel panel) {
    const Framing current = panel == Panel::screen ? m_layout.screen : m_layout.camera;
    // The limits run from the whole content visible to four times filling the panel.
    const double z = std::min(std::max(zoom, fitZoom(panel)), 4.0);
    Point focus = current.focus;
    const auto rect = pixelRect(panel);
    const auto size = m_engine.contentSize(panel);
    if (rect && size) focus = Framer::place(*size, *rect, Framing{z, focus}).focus;
    Layout l = m_layout;
    (panel == Panel::screen ? l.screen : l.camera) = Framing{z, focus};
    setLayout(l);
}

void StudioModel::pan(Panel panel, Point from, Size by, double viewWidth) {
    if (panel == Panel::screen && m_layout.followPointer) return;
    const auto rect = pixelRect(panel);
    const auto size = m_engine.contentSize(panel);
    if (!rect || !size || viewWidth <= 0) return;
    const Framing current = panel == Panel::screen ? m_layout.screen : m_layout.camera;
    const Placement p1 = Framer::place(*size, *rect, current);
    if (p1.size.width <= 0 || p1.size.height <= 0) return;
    const double k = (m_layout.isLandscape() ? 1920.0 : 1080.0) / viewWidth;
    // The focus is a fraction of the content and moves against the drag. On a portrait canvas in a
    // 540-wide view k is 2, so dragging 100 right over content placed 1600 wide lowers x by 0.125.
    // The offset counts from the given start, not from the current focus.
    const Point candidate{from.x - by.width * k / p1.size.width, from.y - by.height * k / p1.size.height};
    const Placement p2 = Framer::place(*size, *rect, Framing{current.zoom, candidate});
    Layout l = m_layout;
    (panel == Panel::screen ? l.screen : l.camera) = Framing{current.zoom, p2.focus};
    setLayout(l);
}

PresetSettings StudioModel::presetSettings() const {
    return {m_layout, m_output, m_cameraLook, m_recordsSystemAudio, m_showsCameraBubble};
}

bool StudioModel::apply(const RecordingPreset& preset) {
    if (!m_recordingState.isIdle()) return false;
    // Must be set before setLayout and stay set until the preset is current, or layoutObserver
    // would load another preset midway.
    m_applyingPreset = true;
    const PresetSettings& s = preset.settings;
    setLayout(s.layout);
    setOutput(s.output);
    setCameraLook(s.cameraLook);
    setRecordsSystemAudio(s.systemAudio);
    setShowsCameraBubble(s.cameraPreview);
    m_presets.makeCurrent(preset);
    m_applyingPreset = false;
    return true;
}

}  // namespace tessary
