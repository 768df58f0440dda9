#pragma once

#include "layout/RGBA.h"
#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessary {

// The fifteen animated caption looks, stored by case name, in the order of the style grid.
enum class CaptionPreset {
    pop,
    dynamic,
    box,
    marker,
    bounce,
    neon,
    retro,
    comic,
    outline,
    underline,
    classic,
    karaoke,
    minimal,
    bubble,
    typewriter,
};

TESSARY_JSON_ENUM(CaptionPreset, {
                                     {CaptionPreset::pop, "pop"},
                                     {CaptionPreset::dynamic, "dynamic"},
                                     {CaptionPreset::box, "box"},
                                     {CaptionPreset::marker, "marker"},
                                     {CaptionPreset::bounce, "bounce"},
                                     {CaptionPreset::neon, "neon"},
                                     {CaptionPreset::retro, "retro"},
                                     {CaptionPreset::comic, "comic"},
                                     {CaptionPreset::outline, "outline"},
                                     {CaptionPreset::underline, "underline"},
                                     {CaptionPreset::classic, "classic"},
                                     {CaptionPreset::karaoke, "karaoke"},
                                     {CaptionPreset::minimal, "minimal"},
                                     {CaptionPreset::bubble, "bubble"},
                                     {CaptionPreset::typewriter, "typewriter"},
                                 })

// The sections of the style grid, in display order; never stored.
enum class CaptionPresetGroup { trending, bold, clean };

std::span<const CaptionPreset> allCaptionPresets();
std::span<const CaptionPresetGroup> allCaptionPresetGroups();
inline std::string_view rawValue(CaptionPreset preset) { return enumName(preset); }
// "Trending", "Bold", "Clean": the group's text, which is also its identity.
std::string_view title(CaptionPresetGroup group);

// The texts and flags of a preset shown in the captions pane.
std::string_view title(CaptionPreset preset);
std::string_view detail(CaptionPreset preset);
// The label of the accent-colour well; nothing where the preset offers no accent colour.
std::optional<std::string_view> highlightTitle(CaptionPreset preset);
// Whether the pane offers the outline switch; drawing ignores `outline` where it is false.
bool usesOutline(CaptionPreset preset);
CaptionPresetGroup group(CaptionPreset preset);

// The look of an edit's captions. The defaults are the style of a first transcript.
struct CaptionStyle {
    CaptionPreset preset = CaptionPreset::pop;
    std::string font = "heavy";  // a font id of the caption font table
    double size = 1;             // multiplier of the preset's base font size
    Point center{0.5, 0.66};     // centre of the caption block, unit square of the output frame
    bool uppercase = true;
    RGBA textColor{1, 1, 1, 1};
    bool outline = true;
    RGBA outlineColor{0, 0, 0, 1};
    RGBA highlight{1, 0.84, 0.15, 1};  // the preset's accent colour
    int wordsPerCaption = 3;           // most words on one caption page

    friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;

    // Picks a preset: resets font, case, colours, outline and words per page to the common base
    // and applies the preset's own settings; `size` and `center` are kept.
    void choose(CaptionPreset preset);
};

// JSON: all ten keys in field order. Reading fills a missing or null key with the default; a
// "preset" that names no preset or is not a string also gives `pop`; a "size" outside the
// captions pane's range reads as its nearest end; any other present key of the wrong kind fails
// the read, and so does a negative "wordsPerCaption" (0 reads, and like 1 gives every word a
// page of its own).
Json toJson(const CaptionStyle& style);
void fromJson(const Json& json, CaptionStyle& style);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const CaptionStyle&);

}  // namespace tessary
