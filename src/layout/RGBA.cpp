#include "layout/RGBA.h"

#include <algorithm>

namespace tessary {

namespace {
// Components run 0 to 1; beyond, a colour wraps or saturates differently on every path that
// draws it.
constexpr JsonNumber colorFields[] = {{"red", 0, 1}, {"green", 0, 1}, {"blue", 0, 1}, {"alpha", 0, 1}};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const RGBA&) { return colorFields; }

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
    color.red = r.required<double>(colorFields[0]);
    color.green = r.required<double>(colorFields[1]);
    color.blue = r.required<double>(colorFields[2]);
    color.alpha = r.required<double>(colorFields[3]);
}

}  // namespace tessary
