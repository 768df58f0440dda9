#pragma once

#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <optional>

namespace tessary {

// The shape of the edited frame of a desktop recording. An edit document without one is
// treated as `automatic` ("auto").
enum class OutputAspect {
    automatic,  // follows the recorded screen; 1920 × 1080 without one
    wide,       // 1920 × 1080
    square,     // 1080 × 1080
    classic,    // 1440 × 1080
    landscape,  // 1350 × 1080
    vertical,   // 1080 × 1920
    tall,       // 1080 × 1440
    portrait,   // 1080 × 1350
};
TESSARY_JSON_ENUM(OutputAspect, {{OutputAspect::automatic, "auto"},
                                 {OutputAspect::wide, "wide"},
                                 {OutputAspect::square, "square"},
                                 {OutputAspect::classic, "classic"},
                                 {OutputAspect::landscape, "landscape"},
                                 {OutputAspect::vertical, "vertical"},
                                 {OutputAspect::tall, "tall"},
                                 {OutputAspect::portrait, "portrait"}})

// The output size in pixels. `automatic` keeps the recorded screen's shape (clamped to 9:16 ...
// 21:9) with the shorter side 1080 and both sides even; without a usable screen size, or for
// any other case, the fixed size.
Size outputSize(OutputAspect aspect, std::optional<Size> content = std::nullopt);

}  // namespace tessary
