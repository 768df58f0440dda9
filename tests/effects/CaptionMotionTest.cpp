// The timing rules of caption animation: the page's fade and scale, each preset's word looks
// over time, and when a page comes to rest.
#include "effects/CaptionMotion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessary {
namespace {

using P = CaptionPreset;

// Feeds fixed times to the caption timing functions and compares the numbers, with no drawing
// involved. Page progress runs from 0 to 1 over the first 0.12 s and stays at 0 before the page
// starts; it drives the page scale, which begins at 0.88 for some presets and at 1 for the rest.
// Word looks take the style, the word, its index, whether it is active, the time and the page's
// alpha. Settle times and outline factors depend on the preset, and the former on the word's
// length as well.
TEST(CaptionMotion, PageFadesAndPopsInOverAnEighthOfASecond) {
    EXPECT_DOUBLE_EQ(CaptionMotion::pageProgress(5.0, 5.0), 0);
    EXPECT_DOUBLE_EQ(CaptionMotion::pageProgress(5.12, 5.0), 1);
    EXPECT_DOUBLE_EQ(CaptionMotion::pageProgress(4.0, 5.0), 0);
    EXPECT_DOUBLE_EQ(CaptionMotion::pageScale(P::pop, 0), 0.88);
    EXPECT_DOUBLE_EQ(CaptionMotion::pageScale(P::pop, 1), 1);
    EXPECT_GT(CaptionMotion::pageScale(P::pop, 0.6), 1) << "overshoots";
    for (P p : {P::pop, P::box, P::comic, P::retro, P::neon, P::underline})
        EXPECT_DOUBLE_EQ(CaptionMotion::pageScale(p, 0), 0.88) << rawValue(p);
    for (P p : {P::dynamic, P::marker, P::bounce, P::outline, P::classic, P::karaoke, P::minimal, P::bubble, P::typewriter})
        EXPECT_DOUBLE_EQ(CaptionMotion::pageScale(p, 0), 1) << rawValue(p);
}

// One instant in a word's life: the inputs first, then the look expected. An empty fill means a
// hollow word, a positive lift puts it above its resting place, and reveal is the share of the
// word shown. When drawn is false the values after it are not compared.
struct Moment {
    const char* name;
    P preset;
    bool outlineOn;
    double sinceStart;  // t − word start
    bool active;
    bool drawn;
    double alpha;
    std::optional<RGBA> fill;
    bool outline;
    double scale;
    double lift;  // font sizes
    double reveal;
};

TEST(CaptionMotion, WordLooksOfEachPreset) {
    // Written out as numbers and not read from the style, so a changed preset colour fails here.
    const RGBA white{1, 1, 1, 1};
    const RGBA yellow{1, 0.84, 0.15, 1};
    // An ease-out curve that overshoots, taken half-way through 0.12 s: 1 - 0.3377 + 0.4254 =
    // 1.0877. The active pop word is therefore 1 + 0.12 × 1.0877, about 1.13 times its size, at
    // that moment.
    const double eob12 = 1 + 2.70158 * std::pow(-0.5, 3) + 1.70158 * 0.25;  // E(0.12) at 0.06 s
    // Times are picked to hit known points of each curve. Bounce takes 0.28 s, so 0.168 s is its
    // 0.6 mark, where the word touches down, and 0.224 s is its 0.8 mark, where it is up again by
    // 0.55 × 0.18 font sizes.
    const Moment moments[] = {
        {"pop, waiting", P::pop, true, -0.2, false, true, 1, white, true, 1, 0, 1},
        {"pop, active half-way", P::pop, true, 0.06, true, true, 1, yellow, true, 1 + 0.12 * eob12, 0, 1},
        {"dynamic, unspoken", P::dynamic, true, -0.1, false, false, 1, white, true, 1, 0, 1},
        {"dynamic, entering", P::dynamic, true, 0.03, true, true, 0.5, white, true,
         0.55 + 0.45 * (1 + 2.70158 * std::pow(0.03 / 0.14 - 1, 3) + 1.70158 * std::pow(0.03 / 0.14 - 1, 2)), 0, 1},
        {"box never outlines", P::box, true, 1, false, true, 1, white, false, 1, 0, 1},
        {"neon never outlines", P::neon, true, 1, false, true, 1, RGBA{1, 1, 1, 0.92}, false, 1, 0, 1},
        {"bounce lands at 0.6", P::bounce, true, 0.168, true, true, 1, RGBA{0.35, 0.95, 0.55, 1}, true, 1, 0, 1},
        {"bounce springs up at 0.8", P::bounce, true, 0.224, false, true, 1, white, true, 1, 0.55 * 0.18, 1},
        {"bounce drops from above", P::bounce, true, 0, false, true, 0, white, true, 1, 0.55, 1},
        {"outline, not active, hollow even with the switch off", P::outline, false, 1, false, true, 1, std::nullopt, true, 1,
         0, 1},
        {"outline, active, no outline when off, grown at rest", P::outline, false, 1, true, true, 1, yellow, false, 1.08, 0, 1},
        {"karaoke, unspoken", P::karaoke, true, -0.5, false, true, 1, RGBA{1, 1, 1, 0.42}, true, 1, 0, 1},
        {"minimal, unspoken", P::minimal, true, -0.5, false, false, 1, white, false, 1, 0, 1},
        {"minimal, fading in", P::minimal, true, 0.09, true, true, 0.5, white, false, 1, 0, 1},
        {"bubble, unspoken", P::bubble, false, -0.5, false, true, 1, RGBA{0.07, 0.07, 0.08, 0.4}, false, 1, 0, 1},
        {"typewriter, a short word half typed", P::typewriter, true, 0.06, true, true, 1, white, true, 1, 0, 0.5},
        {"typewriter, unspoken", P::typewriter, true, -0.1, false, false, 1, white, true, 1, 0, 1},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        CaptionStyle style;
        style.choose(m.preset);
        style.outline = m.outlineOn;
        // The word lasts just 0.05 s, yet the typewriter row has it half typed at 0.06 s: typing
        // follows a minimum time here, not the word's own end. Starting at 10 and not at 0 catches
        // a rule that forgets to subtract the start.
        const CaptionWord word{Uuid::create(), "word", 10, 10.05};
        const CaptionWordLook look = CaptionMotion::wordLook(style, word, 0, m.active, 10 + m.sinceStart, 1);
        EXPECT_EQ(look.drawn, m.drawn);
        if (!m.drawn) continue;
        // A tolerance is needed because adding the offset to 10 and subtracting 10 again does not
        // give back exactly the same double.
        EXPECT_NEAR(look.alpha, m.alpha, 1e-9);
        EXPECT_EQ(look.fill, m.fill);
        EXPECT_EQ(look.outline.has_value(), m.outline);
        EXPECT_NEAR(look.scale, m.scale, 1e-9);
        EXPECT_NEAR(look.lift, m.lift, 1e-9);
        EXPECT_NEAR(look.reveal, m.reveal, 1e-9);
    }
}

TEST(CaptionMotion, DynamicColoursFollowTheIndexInTheWholeTranscript) {
    CaptionStyle style;
    style.choose(P::dynamic);
    const CaptionWord word{Uuid::create(), "w", 0, 0.2};
    // The colour is picked by index modulo 3, so 7 gives the highlight and 11 the green. The index
    // counts through the whole transcript, so a new page does not restart the cycle.
    const RGBA expected[] = {style.textColor, style.highlight, RGBA{0.35, 0.95, 0.55, 1}};
    for (int index : {0, 1, 2, 3, 7, 11})
        EXPECT_EQ(CaptionMotion::wordLook(style, word, index, false, 1, 1).fill, expected[index % 3]) << index;
}

TEST(CaptionMotion, PageAlphaOnlyWhereTheRuleKeepsIt) {
    CaptionStyle pop;
    const CaptionWord word{Uuid::create(), "w", 0, 0.2};
    // A page faded to 0.4 passes that alpha on to its word here, while minimal, below, ignores it
    // and is fully opaque by 0.5 s.
    EXPECT_DOUBLE_EQ(CaptionMotion::wordLook(pop, word, 0, true, 0.05, 0.4).alpha, 0.4);
    CaptionStyle minimal;
    minimal.choose(P::minimal);
    EXPECT_DOUBLE_EQ(CaptionMotion::wordLook(minimal, word, 0, true, 0.5, 0.4).alpha, 1);
}

TEST(CaptionMotion, SettleTimes) {
    // The two lengths fall on either side of the typewriter's minimum. The short word settles at
    // 0.14 s however brief it is, the long one at its own 0.9 s plus 0.02 s. Pop stays at 0.32 s
    // even for the long word.
    const CaptionWord shortWord{Uuid::create(), "w", 0, 0.05};
    const CaptionWord longWord{Uuid::create(), "w", 0, 0.9};
    EXPECT_DOUBLE_EQ(CaptionMotion::settleTime(P::pop, longWord), 0.32);
    EXPECT_DOUBLE_EQ(CaptionMotion::settleTime(P::typewriter, shortWord), 0.14);
    EXPECT_DOUBLE_EQ(CaptionMotion::settleTime(P::typewriter, longWord), 0.92);
}

TEST(CaptionMotion, OutlineFactors) {
    EXPECT_DOUBLE_EQ(CaptionMotion::outlineFactor(P::classic), 0.1);
    EXPECT_DOUBLE_EQ(CaptionMotion::outlineFactor(P::karaoke), 0.1);
    EXPECT_DOUBLE_EQ(CaptionMotion::outlineFactor(P::typewriter), 0.1);
    EXPECT_DOUBLE_EQ(CaptionMotion::outlineFactor(P::comic), 0.18);
    EXPECT_DOUBLE_EQ(CaptionMotion::outlineFactor(P::pop), 0.14);
}

}  // namespace
}  // namespace tessary
