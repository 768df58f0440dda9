#pragma once

#include "platform/json/Json.h"

#include <span>
#include <string_view>

namespace tessary {

// The picture style of the drawn pointer, stored by case name. `macOS` keeps its stored name;
// it is the system's own cursors, shown with the title "Classic".
enum class CursorStyle {
    macOS,
    bold,
    dark,
    soft,
    outline,
    accent,
    tailless,
    cartoon,
    pixel,
    crosshair,
    hand,
    cartoonHand,
    dot,
    bead,
    spotlight,
};

TESSARY_JSON_ENUM(CursorStyle, {
                                   {CursorStyle::macOS, "macOS"},
                                   {CursorStyle::bold, "bold"},
                                   {CursorStyle::dark, "dark"},
                                   {CursorStyle::soft, "soft"},
                                   {CursorStyle::outline, "outline"},
                                   {CursorStyle::accent, "accent"},
                                   {CursorStyle::tailless, "tailless"},
                                   {CursorStyle::cartoon, "cartoon"},
                                   {CursorStyle::pixel, "pixel"},
                                   {CursorStyle::crosshair, "crosshair"},
                                   {CursorStyle::hand, "hand"},
                                   {CursorStyle::cartoonHand, "cartoonHand"},
                                   {CursorStyle::dot, "dot"},
                                   {CursorStyle::bead, "bead"},
                                   {CursorStyle::spotlight, "spotlight"},
                               })

// The mark drawn at each click, stored by case name.
enum class ClickEffect { none, circle, ripple };

TESSARY_JSON_ENUM(ClickEffect, {{ClickEffect::none, "none"}, {ClickEffect::circle, "circle"}, {ClickEffect::ripple, "ripple"}})

std::span<const CursorStyle> allCursorStyles();
std::span<const ClickEffect> allClickEffects();
// The text on the style's tile ("Purple" for `accent`).
std::string_view title(CursorStyle style);
// The stored name, also the style's identity and the prefix of the renderer's cache keys.
inline std::string_view rawValue(CursorStyle style) { return enumName(style); }
inline std::string_view rawValue(ClickEffect effect) { return enumName(effect); }

// The pointer sizes the cursor pane offers; a stored size outside reads as the nearest end.
inline constexpr double minimumCursorSize = 0.5, maximumCursorSize = 4;

// How the recorded pointer is shown in an edit. The defaults are the settings of an edit that
// stores none.
struct CursorSettings {
    double size = 1.5;  // multiplier of the recorded pointer size
    CursorStyle style = CursorStyle::macOS;
    bool alwaysPointer = false;  // draw the style's arrow whatever kind was recorded
    bool smooth = true;          // draw along the smoothed path
    bool hideWhenIdle = false;
    bool loop = false;    // glide towards the starting position near the end
    bool hidden = false;  // neither pointer nor click effects
    ClickEffect clickEffect = ClickEffect::none;
    bool clickSound = false;  // heard only while `hidden` is off
    double motionBlur = 0;    // 0...1

    friend bool operator==(const CursorSettings&, const CursorSettings&) = default;
};

// JSON: all ten keys always written, in field order. Reading is lenient per key: a missing or
// null key takes its default; a present value of the wrong type or an unknown case name fails.
Json toJson(const CursorSettings& settings);
void fromJson(const Json& json, CursorSettings& settings);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const CursorSettings&);

}  // namespace tessary
