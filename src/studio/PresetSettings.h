#pragma once

#include "layout/CameraLook.h"
#include "layout/Layout.h"
#include "layout/OutputSettings.h"
#include "platform/json/Json.h"

namespace tessary {

// What applying a recording preset restores: the layout, the output settings, the camera look
// and the two switches. Devices and screen sources are not part of it.
struct PresetSettings {
    Layout layout;
    OutputSettings output;
    CameraLook cameraLook;
    bool systemAudio = false;    // the sound the computer plays is recorded
    bool cameraPreview = false;  // the camera preview is shown

    friend bool operator==(const PresetSettings&, const PresetSettings&) = default;
};

// JSON: {"layout", "output", "cameraLook", "systemAudio", "cameraPreview"}; every key required,
// the nested values read by their own rules.
Json toJson(const PresetSettings& settings);
void fromJson(const Json& json, PresetSettings& settings);

}  // namespace tessary
