#include "layout/RGBA.h"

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
    color.red = r.required<double>("red");
    color.green = r.required<double>("green");
    color.blue = r.required<double>("blue");
    color.alpha = r.required<double>("alpha");
}

}  // namespace tessary
