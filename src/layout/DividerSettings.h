#pragma once

#include "layout/RGBA.h"
#include "platform/json/Json.h"

#include <optional>
#include <span>
#include <string>

namespace tessary {

// What is drawn at the seam between the screen and camera halves, stored by case name.
enum class DividerStyle { none, line, shadow, label };

TESSARY_JSON_ENUM(DividerStyle, {
                                    {DividerStyle::none, "none"},
                                    {DividerStyle::line, "line"},
                                    {DividerStyle::shadow, "shadow"},
                                    {DividerStyle::label, "label"},
                                })

std::span<const DividerStyle> allDividerStyles();

// A stored line thickness reads within these ends: the divider section offers 2 to 120, but a
// thinner stored line still draws its one pixel, so only a negative one is raised (to 0).
inline constexpr double minimumLineThickness = 0, maximumLineThickness = 120;

// The seam decoration of a dual edit. The defaults are what an edit without one uses.
struct DividerSettings {
    DividerStyle style = DividerStyle::none;
    RGBA lineColor{1, 1, 1, 1};
    double lineThickness = 6;             // pixels of a 1080-wide frame
    double shadowSize = 0.5;              // 0...1: depth and, unless overridden, darkness
    std::optional<double> shadowOpacity;  // darkness at the seam, overriding the derived one
    std::string labelText;
    RGBA labelColor{1, 1, 1, 1};
    RGBA labelBackground{0, 0, 0, 0.85};

    friend bool operator==(const DividerSettings&, const DividerSettings&) = default;

    // False for `none`; true for `line` and `shadow`; for `label`, true when the text keeps a
    // character once spaces and tabs (not line breaks) are trimmed from both ends.
    bool isActive() const;
};

// JSON: the eight keys in field order, "shadowOpacity" only when set; every key but
// "shadowOpacity" required when read.
Json toJson(const DividerSettings& divider);
void fromJson(const Json& json, DividerSettings& divider);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const DividerSettings&);

}  // namespace tessary
