#pragma once

#include "layout/NamedLook.h"

#include <string_view>
#include <vector>

namespace tessary {

class Settings;

// The user's saved looks: one JSON array of NamedLook under the user default
// "cameraLookPresets". Used from the main thread (the look picker).
struct LookPresetStore {
    static constexpr std::string_view key = "cameraLookPresets";
    // Where an undecodable stored list is kept before a save replaces it: this key, or the
    // first of "<key>.2", "<key>.3", ... that is free, so no earlier backup is overwritten.
    static constexpr std::string_view backupKey = "cameraLookPresets.unreadable";

    // The presets in stored order; empty when nothing is stored or the stored value does not
    // decode as a whole (the stored value is left as it is).
    static std::vector<NamedLook> load(const Settings& settings);

    // Replaces the stored list with `presets` (an empty list stores an empty array). A stored
    // value that does not decode is first copied to a backup key, so a save never destroys
    // presets that an older or newer version wrote. When the list cannot be encoded (a
    // non-finite number) nothing is changed and false is returned.
    static bool save(const std::vector<NamedLook>& presets, Settings& settings);
};

}  // namespace tessary
