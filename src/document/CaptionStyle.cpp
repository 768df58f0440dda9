/*
 * Holds the caption presets as constant tables and turns a preset into a concrete style. Questions
 * about one preset go through a single row lookup in presetTexts, while the listing order comes
 * from two separate arrays. CaptionStyle::choose copies a preset's settings into the style's own
 * fields, and those fields are what JSON stores. Reading a style back does not call choose, so
 * missing keys take the struct's defaults whatever the preset is.
 */
#include "document/CaptionStyle.h"

#include <algorithm>

namespace tessary {

namespace {
using P = CaptionPreset;
// The range of CaptionStyle::size, the captions pane's.
constexpr double minimumCaptionSize = 0.5;
constexpr double maximumCaptionSize = 2.5;
using G = CaptionPresetGroup;

struct PresetTexts {
    P preset;
    G group;
    std::string_view title;
    std::string_view highlightTitle;  // empty: none
    bool usesOutline;
    std::string_view detail;
};

constexpr PresetTexts presetTexts[] = {
    {P::pop, G::trending, "Pop", "Highlight", true,
     "A few bold words at a time; the spoken word lights up and grows. The classic TikTok look."},
    {P::dynamic, G::trending, "Dynamic", "Highlight", true,
     "Words pop in one by one, alternating colors. The newer trend on TikTok."},
    {P::box, G::trending, "Box", "Box", false, "The spoken word sits on a colored box, like CapCut's highlight captions."},
    {P::marker, G::trending, "Marker", "Marker", true, "A highlighter swipes across each word as it's spoken."},
    {P::bounce, G::trending, "Bounce", "Highlight", true, "Words drop in and bounce into place as they're spoken."},
    {P::neon, G::bold, "Neon", "Glow", false, "Glowing tube letters; the spoken word shines brightest."},
    {P::retro, G::bold, "Retro", "Shadow", true, "Bold letters with a hard, colored 3D shadow."},
    {P::comic, G::bold, "Comic", "Spoken word", true, "Yellow cartoon lettering with a thick outline, slightly tilted."},
    {P::outline, G::bold, "Outline", "Highlight", true, "Hollow letters that fill with color as each word is spoken."},
    {P::underline, G::bold, "Underline", "Underline", true, "A thick colored bar slides under the spoken word."},
    {P::classic, G::clean, "Classic", "", true, "Plain subtitles: a full line in white with an outline."},
    {P::karaoke, G::clean, "Karaoke", "", true, "The whole line shows; words brighten as they're spoken."},
    {P::minimal, G::clean, "Minimal", "", false, "Calm sentence-case words that fade in as they're spoken."},
    {P::bubble, G::clean, "Bubble", "Bubble", false, "Dark text on a rounded bubble, like TikTok's own text style."},
    {P::typewriter, G::clean, "Typewriter", "", true, "Letters type out as each word is spoken."},
};

// Separate from presetTexts: a new preset needs an entry here to be listed and a row there for its
// texts.
constexpr P presets[] = {P::pop,     P::dynamic,   P::box,     P::marker,  P::bounce,  P::neon,   P::retro,     P::comic,
                         P::outline, P::underline, P::classic, P::karaoke, P::minimal, P::bubble, P::typewriter};
constexpr G groups[] = {G::trending, G::bold, G::clean};

// Searches by preset value, so the rows may stand in any order except the first, which also
// answers for a preset without a row.
const PresetTexts& textsOf(P preset) {
    for (const PresetTexts& t : presetTexts)
        if (t.preset == preset) return t;
    return presetTexts[0];
}
}  // namespace

std::span<const CaptionPreset> allCaptionPresets() { return presets; }
std::span<const CaptionPresetGroup> allCaptionPresetGroups() { return groups; }

std::string_view title(CaptionPresetGroup group) {
    switch (group) {
    case G::trending: return "Trending";
    case G::bold: return "Bold";
    case G::clean: return "Clean";
    }
    return {};
}

std::string_view title(CaptionPreset preset) { return textsOf(preset).title; }
std::string_view detail(CaptionPreset preset) { return textsOf(preset).detail; }
// The table marks a missing accent with an empty title, turned into nullopt here. Classic,
// Karaoke, Minimal and Typewriter have none, yet choose still leaves the base highlight in their
// style.
std::optional<std::string_view> highlightTitle(CaptionPreset preset) {
    const std::string_view t = textsOf(preset).highlightTitle;
    if (t.empty()) return std::nullopt;
    return t;
}
bool usesOutline(CaptionPreset preset) { return textsOf(preset).usesOutline; }
CaptionPresetGroup group(CaptionPreset preset) { return textsOf(preset).group; }

void CaptionStyle::choose(CaptionPreset p) {
    preset = p;
    // The base is written in full before the switch, so no look setting of the previous preset
    // survives. Going from Neon to Classic, outline returns to true and highlight to the base
    // yellow, then the Classic case sets uppercase to false and wordsPerCaption to 7.
    font = "heavy";
    uppercase = true;
    textColor = {1, 1, 1, 1};
    outline = true;
    outlineColor = {0, 0, 0, 1};
    highlight = {1, 0.84, 0.15, 1};
    wordsPerCaption = 3;
    switch (p) {
    case P::pop:
    // Box keeps outline true although usesOutline is false for it, so the stored flag alone does
    // not tell whether an outline is drawn.
    case P::box: break;
    case P::dynamic: wordsPerCaption = 2; break;
    // Marker starts without an outline, yet usesOutline is true for it, so the pane still offers
    // the switch.
    case P::marker:
        outline = false;
        highlight = {1, 0.3, 0.55, 1};
        break;
    case P::bounce:
        font = "rounded";
        wordsPerCaption = 2;
        highlight = {0.35, 0.95, 0.55, 1};
        break;
    case P::neon:
        font = "rounded";
        outline = false;
        highlight = {1, 0.25, 0.75, 1};
        break;
    case P::retro:
        font = "Futura-CondensedExtraBold";
        highlight = {1, 0.32, 0.5, 1};
        break;
    case P::comic:
        font = "ChalkboardSE-Bold";
        textColor = {1, 0.84, 0.15, 1};
        highlight = {1, 1, 1, 1};
        break;
    case P::outline: font = "Impact"; break;
    case P::underline:
        font = "Futura-Bold";
        highlight = {0.36, 0.55, 1, 1};
        break;
    case P::classic:
        uppercase = false;
        wordsPerCaption = 7;
        break;
    case P::karaoke:
        font = "rounded";
        uppercase = false;
        wordsPerCaption = 5;
        break;
    case P::minimal:
        font = "rounded";
        uppercase = false;
        outline = false;
        wordsPerCaption = 4;
        break;
    // The accent colours the bubble itself here, as its title in presetTexts says; white keeps the
    // near-black text readable.
    case P::bubble:
        font = "rounded";
        uppercase = false;
        outline = false;
        wordsPerCaption = 5;
        textColor = {0.07, 0.07, 0.08, 1};
        highlight = {1, 1, 1, 1};
        break;
    case P::typewriter:
        font = "AmericanTypewriter-Bold";
        uppercase = false;
        wordsPerCaption = 5;
        break;
    }
}

Json toJson(const CaptionStyle& s) {
    // The keys must match those in fromJson and styleFields; a key renamed on one side only would
    // read back as its default.
    return JsonObjectWriter()
        .add("preset", s.preset)
        .add("font", s.font)
        .add("size", s.size)
        .add("center", s.center)
        .add("uppercase", s.uppercase)
        .add("textColor", s.textColor)
        .add("outline", s.outline)
        .add("outlineColor", s.outlineColor)
        .add("highlight", s.highlight)
        .add("wordsPerCaption", s.wordsPerCaption)
        .take();
}

namespace {
using Outside = JsonNumber::Outside;
// The size runs over the captions pane's range: far outside it a caption fills nothing or
// overflows every measure. The centre lies in the output frame. A page of more than 50 words
// fills the frame many times over; a negative count is no limit at all.
constexpr JsonNumber styleFields[] = {
    {"size", minimumCaptionSize, maximumCaptionSize},
    {"center", 0, 1},
    {"wordsPerCaption", 0, 50, Outside::refuse, Outside::clamp, "a caption page cannot hold fewer than no words"},
};
constexpr JsonBound fontBound{"font", 100};
}  // namespace

// The argument only picks the overload. fromJson reads with this same table, so reported and
// applied ranges cannot differ.
std::span<const JsonNumber> jsonNumbers(const CaptionStyle&) { return styleFields; }

void fromJson(const Json& json, CaptionStyle& s) {
    JsonObjectReader r(json);
    // Fallbacks come from a fresh style, so old contents of s do not show through. They are not
    // the preset's own settings: a stored style with only the preset "classic" reads with
    // uppercase true and wordsPerCaption 3, where choose would give false and 7.
    const CaptionStyle d;
    // An unknown or mistyped preset falls back to the default rather than failing the style.
    s.preset = d.preset;
    // The type test must come before get_ref, which throws on a value that is not a string.
    if (const Json* p = r.find("preset"); p && p->is_string())
        s.preset = enumFromName<CaptionPreset>(p->get_ref<const std::string&>()).value_or(d.preset);
    s.font = r.value(fontBound, d.font);
    // styleFields is indexed by position, so its rows must stay in the order size, center,
    // wordsPerCaption. A stored size of 3 reads as 2.5.
    s.size = r.value(styleFields[0], d.size);
    s.center = r.value(styleFields[1], d.center);
    s.uppercase = r.value("uppercase", d.uppercase);
    s.textColor = r.value("textColor", d.textColor);
    s.outline = r.value("outline", d.outline);
    s.outlineColor = r.value("outlineColor", d.outlineColor);
    s.highlight = r.value("highlight", d.highlight);
    // A limit of 0 or 1 puts every word on its own page.
    s.wordsPerCaption = r.value(styleFields[2], d.wordsPerCaption);
}

}  // namespace tessary
