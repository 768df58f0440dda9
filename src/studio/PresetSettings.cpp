/*
 * Writes preset settings to a JSON object and reads them back; both directions must use the same
 * five keys, or stored presets stop loading.
 */
#include "studio/PresetSettings.h"

namespace tessary {

Json toJson(const PresetSettings& settings) {
    return JsonObjectWriter()
        .add("layout", settings.layout)
        .add("output", settings.output)
        .add("cameraLook", settings.cameraLook)
        .add("systemAudio", settings.systemAudio)
        .add("cameraPreview", settings.cameraPreview)
        .take();
}

// The struct's defaults never stand in for a missing key: an object without "systemAudio" is
// refused, not read as false.
void fromJson(const Json& json, PresetSettings& settings) {
    const JsonObjectReader r(json);
    settings.layout = r.required<Layout>("layout");
    settings.output = r.required<OutputSettings>("output");
    settings.cameraLook = r.required<CameraLook>("cameraLook");
    settings.systemAudio = r.required<bool>("systemAudio");
    settings.cameraPreview = r.required<bool>("cameraPreview");
}

}  // namespace tessary
