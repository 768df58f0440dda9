#pragma once

#include "platform/core/Uuid.h"
#include "platform/json/Json.h"
#include "studio/PresetCategory.h"
#include "studio/PresetSettings.h"

#include <string>

namespace tessary {

// A named snapshot of the studio's recording set-up, identified by `id`. Names need not be unique.
struct RecordingPreset {
    Uuid id = Uuid::create();
    std::string name;
    PresetCategory category = PresetCategory::dual;
    PresetSettings settings;

    friend bool operator==(const RecordingPreset&, const RecordingPreset&) = default;
};

// JSON: {"id" (upper-case UUID), "name", "category", "settings"}; every key required.
Json toJson(const RecordingPreset& preset);
void fromJson(const Json& json, RecordingPreset& preset);

}  // namespace tessary
