/*
 * Maps one ShellState snapshot to what the window, toolbar and menus show. Each function reads
 * only its argument, so calls may come in any order and agree as long as they get the same
 * snapshot. Where flags overlap, the order of the tests decides: the page puts the editor before
 * the library, and the subtitle puts a running phase before both.
 */
#include "app/ShellRules.h"

#include <cmath>

namespace tessary {

ShellPage pageFor(const ShellState& s) {
    // The editor wins over the library flag: an editor opened from the library leaves the flag
    // set, so closing the editor lands back in the library.
    if (s.editorOpen) return ShellPage::editor;
    if (s.showingLibrary) return ShellPage::library;
    return ShellPage::studio;
}

// Follows the same precedence as pageFor(): with the editor open the library flag is ignored, and
// on the studio page desktop mode has no inspector.
bool pageHasInspector(const ShellState& s) { return s.editorOpen || (!s.showingLibrary && s.mode != CaptureMode::desktop); }

// Does not look at editorOpen, so an editor opened from the library still yields the library tab.
ShellTab tabFor(const ShellState& s) {
    if (s.showingLibrary) return ShellTab::library;
    switch (s.mode) {
    case CaptureMode::desktop: return ShellTab::desktop;
    case CaptureMode::camera: return ShellTab::camera;
    case CaptureMode::dual: return ShellTab::dual;
    }
    return ShellTab::dual;
}

const char* tabName(ShellTab tab) {
    switch (tab) {
    case ShellTab::desktop: return "desktop";
    case ShellTab::camera: return "camera";
    case ShellTab::dual: return "dual";
    case ShellTab::library: return "library";
    }
    return "library";
}

// Compares against tabName() so the two directions cannot drift apart; the match is
// case-sensitive, and an unknown name gives none.
std::optional<ShellTab> tabNamed(const QString& name) {
    for (ShellTab t : {ShellTab::desktop, ShellTab::camera, ShellTab::dual, ShellTab::library})
        if (name == QLatin1String(tabName(t))) return t;
    return std::nullopt;
}

QString subtitleFor(const ShellState& s) {
    switch (s.phase) {
    case RecordingState::Phase::countdown: return QStringLiteral("Get ready\u2026");
    case RecordingState::Phase::recording: return QStringLiteral("Recording");
    case RecordingState::Phase::finishing: return QStringLiteral("Saving\u2026");
    case RecordingState::Phase::idle: break;
    }
    if (s.editorOpen) return QStringLiteral("Editing");
    if (s.showingLibrary) return QStringLiteral("My Recordings");
    QString text;
    switch (s.mode) {
    case CaptureMode::camera: text = QStringLiteral("Camera Only"); break;
    case CaptureMode::dual: text = QStringLiteral("Dual Screen"); break;
    case CaptureMode::desktop: text = QStringLiteral("Desktop"); break;
    }
    // Reached only on the idle studio page, for example "Camera Only · 16:9".
    if (s.landscape) text += QStringLiteral(" \u00b7 16:9");
    return text;
}

double InspectorWidth::clamp(std::optional<double> requested) {
    // Without this test NaN would come out as 300 and positive infinity as 460, not as the ideal
    // 370. Finite values are limited: 200 gives 300, 400 stays, 500 gives 460.
    if (!requested || !std::isfinite(*requested)) return ideal;
    return std::min(maximum, std::max(minimum, *requested));
}

ToolbarItems toolbarFor(const ShellState& s) {
    ToolbarItems t;
    const bool studioPage = !s.editorOpen && !s.showingLibrary;
    t.back = s.editorOpen;
    t.exportButton = s.editorOpen;
    t.presets = studioPage && s.mode != CaptureMode::desktop;
    // The tabs stay in the library too, as they are how the user moves between it and the capture
    // modes.
    t.modeTabs = !s.editorOpen;
    t.formatPicker = studioPage && s.mode == CaptureMode::camera;
    t.inspectorButton = pageHasInspector(s);
    t.tabsEnabled = s.phase == RecordingState::Phase::idle;
    return t;
}

MenuStates menusFor(const ShellState& s) {
    MenuStates m;
    // A countdown counts as running, so the item already offers to stop. While finishing, the
    // title is back to "Start Recording" but the item is disabled.
    const bool running = s.phase == RecordingState::Phase::countdown || s.phase == RecordingState::Phase::recording;
    m.recordTitle = running ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording");
    m.recordEnabled = s.phase != RecordingState::Phase::finishing;
    m.modesEnabled = s.phase == RecordingState::Phase::idle;
    m.swapEnabled = s.mode == CaptureMode::dual;
    m.framingEnabled = s.mode != CaptureMode::camera;
    m.clipEnabled = s.editorOpen;
    return m;
}

}  // namespace tessary
