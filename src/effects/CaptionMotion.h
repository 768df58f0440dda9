#pragma once

#include "document/Captions.h"

#include <optional>

namespace tessary {

// How one word of a caption page looks at one moment: the preset's rule applied to the word's
// timing. Colours are straight sRGB; a colour "with alpha a" has its alpha replaced, not
// multiplied.
struct CaptionWordLook {
    bool drawn = true;
    double alpha = 1;
    std::optional<RGBA> fill;
    std::optional<RGBA> outline;
    double scale = 1;
    double lift = 0;    // in font sizes, upward
    double reveal = 1;  // share of the word's characters shown
    std::optional<RGBA> box;
    std::optional<RGBA> marker;
    double swipe = 1;  // share of the marker band drawn, from the left
    std::optional<RGBA> bar;
    double barFraction = 0;  // share of the bar drawn, from the middle outward
    std::optional<RGBA> shadowCopy;
    std::optional<RGBA> glow;

    friend bool operator==(const CaptionWordLook&, const CaptionWordLook&) = default;
};

// The timing rules of caption animation. Pure functions of the style and the clock.
namespace CaptionMotion {

// Ease-out with overshoot: 0 at 0, 1 at 1, a little past 1 in between.
double easeOutBack(double x);
// 1 − (1 − x)².
double easeOutQuad(double x);

// The page's fade-in progress (0...1 over the first 0.12 s).
double pageProgress(double t, double pageStart);
// The whole page's scale: pop-in presets grow from 0.88 as the page fades in; others stay at 1.
double pageScale(CaptionPreset preset, double progress);
// The outline's visible width in font sizes.
double outlineFactor(CaptionPreset preset);
// How long after the active word's start its animation comes to rest.
double settleTime(CaptionPreset preset, const CaptionWord& active);

// The look of `word` (index `index` in the whole word list) at time t on a page whose fade-in
// progress is `pageProgress`; `active` says it is the page's last started word.
CaptionWordLook wordLook(const CaptionStyle& style, const CaptionWord& word, int index, bool active, double t,
                         double pageProgress);

}  // namespace CaptionMotion
}  // namespace tessary
