/*
 * Computes how a caption page and its words look at a given time, as plain numbers and colours
 * with no stored state, so times may be asked for in any order. The page's fade progress comes
 * first: pageScale uses it for the pop-in, and wordLook uses it as a word's starting alpha.
 * wordLook sets up a look common to the presets, then lets the preset's case override parts of it.
 */
#include "effects/CaptionMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary::CaptionMotion {

namespace {

RGBA withAlpha(RGBA c, double alpha) {
    c.alpha = alpha;
    return c;
}

// E(d): the ease-out with overshoot over the first d seconds of the word.
double eased(double sinceStart, double duration) { return easeOutBack(std::min(sinceStart / duration, 1.0)); }

// Presets whose words get no outline even when the style switches it on. drawsOutlines in
// CaptionPainter.cpp repeats this list and must agree with it: a look with an outline but no
// prepared band draws no outline.
bool dropsOutline(CaptionPreset p) {
    return p == CaptionPreset::box || p == CaptionPreset::neon || p == CaptionPreset::minimal || p == CaptionPreset::bubble;
}

}  // namespace

// With u = x − 1, x = 0.5 gives 1 − 0.338 + 0.425 ≈ 1.09; the peak is about 1.1 near x = 0.58.
double easeOutBack(double x) {
    const double u = x - 1;
    return 1 + 2.70158 * u * u * u + 1.70158 * u * u;
}

double easeOutQuad(double x) { return 1 - (1 - x) * (1 - x); }

double pageProgress(double t, double pageStart) { return std::clamp((t - pageStart) / 0.12, 0.0, 1.0); }

double pageScale(CaptionPreset preset, double progress) {
    switch (preset) {
    case CaptionPreset::pop:
    case CaptionPreset::box:
    case CaptionPreset::comic:
    case CaptionPreset::retro:
    case CaptionPreset::neon:
    case CaptionPreset::underline: return 0.88 + 0.12 * easeOutBack(progress);
    default: return 1;
    }
}

double outlineFactor(CaptionPreset preset) {
    switch (preset) {
    case CaptionPreset::classic:
    case CaptionPreset::karaoke:
    case CaptionPreset::typewriter: return 0.1;
    case CaptionPreset::comic: return 0.18;
    default: return 0.14;
    }
}

double settleTime(CaptionPreset preset, const CaptionWord& active) {
    // The 0.12 floor is the one wordLook uses for the reveal; the 0.02 s on top lies past the last
    // character.
    if (preset == CaptionPreset::typewriter) return std::max(active.end - active.start, 0.12) + 0.02;
    // Outlasts the longest fixed word animation in wordLook, the 0.28 s bounce.
    return 0.32;
}

CaptionWordLook wordLook(const CaptionStyle& style, const CaptionWord& word, int index, bool active, double t,
                         double progress) {
    using P = CaptionPreset;
    CaptionWordLook look;
    look.alpha = progress;
    look.fill = style.textColor;
    if (style.outline && !dropsOutline(style.preset)) look.outline = style.outlineColor;

    const double R = t - word.start;
    const bool spoken = word.start <= t;
    const RGBA& text = style.textColor;
    const RGBA& accent = style.highlight;

    switch (style.preset) {
    case P::pop:
        if (active) {
            look.fill = accent;
            look.scale = 1 + 0.12 * eased(R, 0.12);
        }
        break;
    case P::dynamic:
        if (!spoken) {
            look.drawn = false;
            break;
        }
        {
            const RGBA colours[] = {text, accent, RGBA{0.35, 0.95, 0.55, 1}};
            // The index counts through the whole word list, so the colours run on across pages;
            // adding 3 keeps a negative index inside the array. Index 4 takes the accent.
            look.fill = colours[((index % 3) + 3) % 3];
        }
        look.scale = 0.55 + 0.45 * eased(R, 0.14);
        look.alpha = std::min(R / 0.06, 1.0);
        break;
    case P::box:
        if (active) {
            look.box = accent;
            look.fill = RGBA{0.05, 0.05, 0.05, 1};
            look.outline.reset();
            look.scale = 1 + 0.06 * eased(R, 0.12);
        }
        break;
    case P::marker:
        if (spoken) {
            look.marker = withAlpha(accent, 0.85);
            look.swipe = active ? easeOutQuad(std::min(R / 0.18, 1.0)) : 1;
        }
        break;
    case P::bounce:
        if (!spoken) {
            look.drawn = false;
            break;
        }
        {
            const double w = std::min(R / 0.28, 1.0);
            // The word falls with growing speed for the first 60 % of 0.28 s, then rebounds once.
            // Lift goes from 0.55 to 0 at w = 0.6, back up to 0.55 × 0.18 ≈ 0.1 at w = 0.8, and to
            // 0 at w = 1.
            const double b = w < 0.6 ? (w / 0.6) * (w / 0.6) : 1 - 0.18 * std::sin(std::numbers::pi * (w - 0.6) / 0.4);
            look.lift = 0.55 * (1 - b);
            look.alpha = std::min(R / 0.08, 1.0);
        }
        if (active) look.fill = accent;
        break;
    case P::neon:
        if (active) {
            look.glow = accent;
            look.fill = RGBA{1, 1, 1, 1};
            look.scale = 1 + 0.06 * eased(R, 0.12);
        } else {
            look.glow = withAlpha(accent, 0.55);
            look.fill = withAlpha(text, 0.92);
        }
        break;
    case P::retro:
        look.shadowCopy = accent;
        if (active) {
            look.scale = 1 + 0.1 * eased(R, 0.12);
            look.lift = 0.04;
        }
        break;
    case P::comic:
        if (active) {
            look.fill = accent;
            look.scale = 1 + 0.14 * eased(R, 0.12);
        }
        break;
    case P::outline:
        if (active) {
            look.fill = accent;
            look.scale = 1 + 0.08 * eased(R, 0.12);
        } else {
            // Hollow letters in the text colour, whatever the outline switch says.
            look.fill.reset();
            // The missing fill is also the signal for drawWord to take the thin hollow band
            // instead of the wide outline.
            look.outline = text;
        }
        break;
    case P::underline:
        if (active) {
            look.bar = accent;
            look.barFraction = easeOutQuad(std::min(R / 0.16, 1.0));
        }
        break;
    case P::classic: break;
    case P::karaoke:
        if (!spoken) look.fill = withAlpha(text, 0.42);
        break;
    case P::minimal:
        if (!spoken) {
            look.drawn = false;
            break;
        }
        look.alpha = std::min(R / 0.18, 1.0);
        break;
    case P::bubble:
        if (!spoken) look.fill = withAlpha(text, 0.4);
        break;
    case P::typewriter:
        if (!spoken) {
            look.drawn = false;
            break;
        }
        // A 0.5 s word shows 0.4 of its characters after 0.2 s. The floor keeps a word of zero or
        // negative length from dividing by zero or running backwards.
        if (active) look.reveal = std::min(R / std::max(word.end - word.start, 0.12), 1.0);
        break;
    }
    return look;
}

}  // namespace tessary::CaptionMotion
