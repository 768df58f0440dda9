/*
 * Supplies the pointer settings' choices, titles and number ranges, and converts the settings to
 * and from JSON. One table of ranges serves both the reader and the callers that ask for the
 * limits, so the two cannot differ. Reading starts from a default-constructed value and replaces
 * what the JSON holds, while writing puts out each key.
 */
#include "document/CursorSettings.h"

#include <algorithm>

namespace tessary {

namespace {
struct StyleTitle {
    CursorStyle style;
    std::string_view title;
};

// Titles are display text and may differ from the stored names, as "Purple" does for accent;
// changing one leaves saved edits readable.
constexpr StyleTitle styleTitles[] = {
    {CursorStyle::macOS, "Classic"},
    {CursorStyle::bold, "Bold"},
    {CursorStyle::dark, "Dark"},
    {CursorStyle::soft, "Soft"},
    {CursorStyle::outline, "Outline"},
    {CursorStyle::accent, "Purple"},
    {CursorStyle::tailless, "Tailless"},
    {CursorStyle::cartoon, "Cartoon"},
    {CursorStyle::pixel, "Pixel"},
    {CursorStyle::crosshair, "Crosshair"},
    {CursorStyle::hand, "Hand"},
    {CursorStyle::cartoonHand, "Cartoon hand"},
    {CursorStyle::dot, "Dot"},
    {CursorStyle::bead, "Bead"},
    {CursorStyle::spotlight, "Spotlight"},
};

// The order here is the order callers receive. A new style needs an entry here and in styleTitles,
// besides the enum and its JSON names, as nothing derives one list from another.
constexpr CursorStyle styles[] = {
    CursorStyle::macOS,  CursorStyle::bold,        CursorStyle::dark,    CursorStyle::soft,  CursorStyle::outline,
    CursorStyle::accent, CursorStyle::tailless,    CursorStyle::cartoon, CursorStyle::pixel, CursorStyle::crosshair,
    CursorStyle::hand,   CursorStyle::cartoonHand, CursorStyle::dot,     CursorStyle::bead,  CursorStyle::spotlight,
};

constexpr ClickEffect effects[] = {ClickEffect::none, ClickEffect::circle, ClickEffect::ripple};
}  // namespace

// The pointer pane's size range; motion blur runs from none to the most the renderer draws.
constexpr JsonNumber cursorFields[] = {
    {"size", minimumCursorSize, maximumCursorSize},
    {"motionBlur", 0, 1},
};

std::span<const JsonNumber> jsonNumbers(const CursorSettings&) { return cursorFields; }

// The spans view constant arrays that live as long as the program, so callers may keep them.
std::span<const CursorStyle> allCursorStyles() { return styles; }
std::span<const ClickEffect> allClickEffects() { return effects; }

// A style without an entry in the table gives an empty view, not an error.
std::string_view title(CursorStyle style) {
    for (const StyleTitle& t : styleTitles)
        if (t.style == style) return t.title;
    return {};
}

Json toJson(const CursorSettings& s) {
    return JsonObjectWriter()
        .add("size", s.size)
        .add("style", s.style)
        .add("alwaysPointer", s.alwaysPointer)
        .add("smooth", s.smooth)
        .add("hideWhenIdle", s.hideWhenIdle)
        .add("loop", s.loop)
        .add("hidden", s.hidden)
        .add("clickEffect", s.clickEffect)
        .add("clickSound", s.clickSound)
        .add("motionBlur", s.motionBlur)
        .take();
}

void fromJson(const Json& json, CursorSettings& s) {
    JsonObjectReader r(json);
    // Fallbacks come from a fresh value, not from s, so reading into settings already in use
    // leaves none of their old values behind.
    const CursorSettings d;
    // The ranges are picked by position, 0 for size and 1 for motionBlur, so reordering
    // cursorFields would swap the keys read here.
    s.size = r.value(cursorFields[0], d.size);
    s.style = r.value("style", d.style);
    s.alwaysPointer = r.value("alwaysPointer", d.alwaysPointer);
    s.smooth = r.value("smooth", d.smooth);
    s.hideWhenIdle = r.value("hideWhenIdle", d.hideWhenIdle);
    s.loop = r.value("loop", d.loop);
    s.hidden = r.value("hidden", d.hidden);
    s.clickEffect = r.value("clickEffect", d.clickEffect);
    s.clickSound = r.value("clickSound", d.clickSound);
    s.motionBlur = r.value(cursorFields[1], d.motionBlur);
}

}  // namespace tessary
