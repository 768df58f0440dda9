/*
 * Maps a layout to its preset category; a landscape desktop layout gives desktop, since the format
 * is read for the camera only.
 */
#include "studio/PresetCategory.h"

namespace tessary {

PresetCategory presetCategory(const Layout& layout) {
    switch (layout.mode) {
    case CaptureMode::dual: return PresetCategory::dual;
    case CaptureMode::desktop: return PresetCategory::desktop;
    case CaptureMode::camera: break;
    }
    // Any format but landscape counts as vertical.
    return layout.format == CanvasFormat::landscape ? PresetCategory::cameraLandscape : PresetCategory::cameraVertical;
}

}  // namespace tessary
