/*
 * Checks the chrome's rules for texts, tip placement, slider resets and swatches as plain
 * calculations, with no window or QML. Each test walks its own table of inputs and expected
 * results, so a new case is one more row. The tests share no state and can run in any order.
 */
#include "ui/chrome/ClockText.h"
#include "ui/chrome/HoverTipFit.h"
#include "ui/chrome/SliderRule.h"
#include "ui/chrome/SwatchPalette.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// Fractions are dropped before the text is split, so 3599.99 stays "59:59" and the hours form
// starts at exactly 3600. Minutes gain a leading zero only behind hours: 3725.5 is 1 h, 2 min, 5
// s. A negative time reads as zero.
TEST(ChromeRules, ClockTextRoundsDownAndAddsHoursFromOneHour) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},       {59.9, "0:59"},      {61, "1:01"},        {3599, "59:59"}, {3599.99, "59:59"},
        {3600, "1:00:00"}, {3725.5, "1:02:05"}, {36000, "10:00:00"}, {-3, "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClockText::clock(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// An eighth is exact in binary, so 12.5 and -12.5 are true halves and must give 13 and -13.
TEST(ChromeRules, PercentRoundsHalvesAwayFromZero) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0.5, "50%"}, {0.125, "13%"}, {1, "100%"}, {0.05, "5%"}, {0, "0%"}, {0.004, "0%"}, {0.994, "99%"}, {-0.125, "-13%"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClockText::percent(c.fraction), QString::fromLatin1(c.text)) << c.fraction;
}

// The tip is 20 wider than its text: 80 gives 100, half of it 50. At centre 10 the left edge would
// be at -40, so 48 brings it to 8; at 780 the right edge would be at 830 and moves back 38 to 792.
// A tip that cannot keep both margins is not shifted.
TEST(ChromeRules, HoverTipShiftKeepsEightPointsToTheNearerEdge) {
    const struct {
        const char* name;
        double centre, textWidth, content, shift;
    } cases[] = {
        {"near the left edge", 10, 80, 800, 48},
        {"centred, room on both sides", 400, 80, 800, 0},
        {"near the right edge", 780, 80, 800, -(780 + 50 - 792)},
        {"exactly at the margin", 58, 80, 800, 0},
        {"too wide for the window", 10, 300, 320, 0},
        {"width plus 16 equals the content", 10, 284, 320, 0},
        {"no window", 10, 80, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HoverTipFit::shift(c.centre, HoverTipFit::tipWidth(c.textWidth), c.content), c.shift) << c.name;
}

// The limit itself still hides the button. It scales with the range: 0.01 over a range of 2 is
// hidden and 0.011 shown, while a range of 60 puts the limit at 0.3, so 30.4 against 30 shows it.
TEST(ChromeRules, ResetShowsOnlyPastHalfAPercentOfTheRange) {
    const struct {
        double value, reset, lower, upper;
        bool shown;
    } cases[] = {
        {0.005, 0, 0, 1, false}, {0.006, 0, 0, 1, true},   {0, 0, 0, 1, false},    {0.01, 0, -1, 1, false},
        {0.011, 0, -1, 1, true}, {-0.011, 0, -1, 1, true}, {30, 30, 0, 60, false}, {30.4, 30, 0, 60, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderRule::showsReset(c.value, c.reset, c.lower, c.upper), c.shown)
            << c.value << " vs " << c.reset << " over " << c.lower << "..." << c.upper;
}

// A result of -1 means that no swatch matches. Alphas of 0.3 and 0 still match, since only red,
// green and blue are compared.
TEST(ChromeRules, SwatchMatchesOnColourWithinOneHundredthIgnoringAlpha) {
    const struct {
        RGBA color;
        int index;
    } cases[] = {
        {{1, 1, 1, 0.3}, 0},         {{0, 0, 0, 1}, 1},          {{0.935, 0.615, 0.225, 1}, 3},
        {{0.95, 0.62, 0.22, 1}, -1}, {{0.13, 0.77, 0.37, 0}, 8}, {{0.5, 0.5, 0.5, 1}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwatchPalette::selectedIndex(c.color), c.index)
            << c.color.red << "," << c.color.green << "," << c.color.blue;
}

}  // namespace
}  // namespace tessary::test
