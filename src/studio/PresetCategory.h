#pragma once

#include "layout/Layout.h"
#include "platform/json/Json.h"

#include <array>

namespace tessary {

// The kind of recording set-up a preset belongs to; each category has at most one current preset.
enum class PresetCategory {
    dual,             // capture mode dual
    desktop,          // capture mode desktop, either canvas format
    cameraVertical,   // capture mode camera on the vertical canvas
    cameraLandscape,  // capture mode camera on the landscape canvas
};
TESSARY_JSON_ENUM(PresetCategory, {{PresetCategory::dual, "dual"},
                                   {PresetCategory::desktop, "desktop"},
                                   {PresetCategory::cameraVertical, "cameraVertical"},
                                   {PresetCategory::cameraLandscape, "cameraLandscape"}})

inline constexpr std::array<PresetCategory, 4> allPresetCategories{PresetCategory::dual, PresetCategory::desktop,
                                                                   PresetCategory::cameraVertical,
                                                                   PresetCategory::cameraLandscape};

// The category of a layout: by its capture mode, and for the camera by its canvas format.
PresetCategory presetCategory(const Layout& layout);

}  // namespace tessary
