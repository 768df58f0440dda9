#include "layout/RGBA.h"

#include <algorithm>

namespace tessary {

Json toJson(const RGBA& color) {
    return JsonObjectWriter()
        .add("red", color.red)
        .add("green", color.green)
        .add("blue", color.blue)
        .add("alpha", color.alpha)
        .take();
}

void fromJson(const Json& json, RGBA& color) {
    JsonObjectReader r(json);
    // Components run 0 to 1; beyond, a colour wraps or saturates differently on every path that
    // draws it.
    color.red = std::clamp(r.required<double>("red"), 0.0, 1.0);
    color.green = std::clamp(r.required<double>("green"), 0.0, 1.0);
    color.blue = std::clamp(r.required<double>("blue"), 0.0, 1.0);
    color.alpha = std::clamp(r.required<double>("alpha"), 0.0, 1.0);
}

}  // namespace tessary
