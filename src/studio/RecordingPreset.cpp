/*
 * Turns a preset into a JSON object and back under one shared set of keys: what toJson() writes,
 * fromJson() reads into a preset the caller already holds, replacing its id too.
 */
#include "studio/RecordingPreset.h"

namespace tessary {

Json toJson(const RecordingPreset& preset) {
    return JsonObjectWriter()
        .add("id", preset.id)
        .add("name", preset.name)
        .add("category", preset.category)
        .add("settings", preset.settings)
        .take();
}

void fromJson(const Json& json, RecordingPreset& preset) {
    const JsonObjectReader r(json);
    preset.id = r.required<Uuid>("id");
    preset.name = r.required<std::string>("name");
    preset.category = r.required<PresetCategory>("category");
    preset.settings = r.required<PresetSettings>("settings");
}

}  // namespace tessary
