#include "render/LookState.h"

namespace tessary {

LookState LookState::of(const EditDocument& d, const std::optional<SourceInfo>& sources) {
    LookState s;
    s.look = d.look.value_or(CameraLook{});
    s.divider = d.dividerSettings();
    s.zooms = d.zooms.value_or(std::vector<ZoomRegion>{});
    s.cursor = d.cursorSettings();
    s.captions = d.captions;
    s.layouts = d.fullscreens.value_or(std::vector<LayoutRegion>{});
    s.scenes = d.scenes.value_or(std::vector<SceneRegion>{});
    s.transitions = d.placedTransitions();
    if (sources && sources->isDesktop()) {
        s.desktop = editedDesktopStyle(d, sources);
        // Without a camera movie there is no picture to show: the style may still ask for the
        // camera (the default does), but every view of the edit draws it without one.
        if (!sources->hasCamera) s.desktop = s.desktop->withCameraHidden();
    }
    return s;
}

DesktopStyle editedDesktopStyle(const EditDocument& d, const std::optional<SourceInfo>& sources) {
    if (d.desktop) return *d.desktop;
    if (sources && !sources->frames.empty()) return sources->frames.front().layout.desktop;
    return DesktopStyle{};
}

}  // namespace tessary
