#pragma once

#include "platform/json/Json.h"

namespace tessary {

// A colour as four components in 0...1 in the sRGB space, not premultiplied. The colour record
// of the whole application (desktop backdrop, divider, caption styles).
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// JSON: {"red", "green", "blue", "alpha"}, all written and all required when read.
Json toJson(const RGBA& color);
void fromJson(const Json& json, RGBA& color);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const RGBA&);

}  // namespace tessary
