#pragma once

#include "layout/CameraLook.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <string>
#include <vector>

namespace tessary {

// A camera look offered by name: one of the eight built-in looks or a preset the user saved.
struct NamedLook {
    Uuid id;  // keys the look picker's tiles; built-in ids are fresh every run, never stored
    std::string name;
    CameraLook look;
    bool builtIn = false;

    friend bool operator==(const NamedLook&, const NamedLook&) = default;

    // "Original", "Natural", "Bright", "Warm", "Cool", "Studio", "Soft", "Mono", in this order;
    // built once per process on first use (thread-safe), read-only afterwards. Match them
    // across runs by CameraLook::sameStyle, not by id.
    static const std::vector<NamedLook>& builtIns();
};

// JSON: {"id", "name", "look", "builtIn"}; all required.
Json toJson(const NamedLook& look);
void fromJson(const Json& json, NamedLook& look);

}  // namespace tessary
