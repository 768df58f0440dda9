/*
 * Checks the helpers behind the desktop style controls, without a window or a display. A style
 * travels as a QVariantMap: toMap writes one from a DesktopStyle, fromMap reads it back or returns
 * nothing, and framePreview and roundness take their numbers straight from such a map. The
 * remaining cases cover the slider captions and the choice of wallpapers. The tests share no
 * state, but several expected numbers rest on the defaults of DesktopStyle, so a changed default
 * can break them.
 */
#include "ui/desktop/DesktopStyleRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

TEST(DesktopStyleRules, WritesSliderValuesIncludingStoredOnesOutOfRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        QString (*text)(double);
        double value;
        const char* want;
    } cases[] = {
        {"padding default", &DesktopStyleRules::paddingText, 0.07, "44%"},
        {"padding maximum", &DesktopStyleRules::paddingText, 0.16, "100%"},
        {"corners pixels", &DesktopStyleRules::pixelsText, 18, "18 px"},
        {"strength off", &DesktopStyleRules::strengthText, 0.0, "Off"},
        {"strength at 0.01", &DesktopStyleRules::strengthText, 0.01, "1%"},
        {"angle", &DesktopStyleRules::degreesText, 360, "360°"},
        {"circle", &DesktopStyleRules::cornersText, 0.5, "Circle"},
        {"rounded", &DesktopStyleRules::cornersText, 0.24, "48%"},
        {"square", &DesktopStyleRules::cornersText, 0.05, "Square"},
        {"0.49", &DesktopStyleRules::cornersText, 0.49, "98%"},
        {"0.07", &DesktopStyleRules::cornersText, 0.07, "14%"},
        {"zoom same", &DesktopStyleRules::zoomText, 1.0, "Same"},
        {"zoom 0.7", &DesktopStyleRules::zoomText, 0.7, "70%"},
        {"zoom 1.6", &DesktopStyleRules::zoomText, 1.6, "160%"},
        {"size", &DesktopStyleRules::percentText, 0.26, "26%"},
        {"not a number", &DesktopStyleRules::percentText, nan, "0%"},
        {"infinite", &DesktopStyleRules::pixelsText, inf, "0 px"},
        {"beyond whole numbers", &DesktopStyleRules::degreesText, 1e30, "2147483647°"},
    };
    // The degree sign takes more than one byte in UTF-8, so the wanted text is decoded as UTF-8
    // before the comparison.
    for (const Case& c : cases) EXPECT_EQ(c.text(c.value), QString::fromUtf8(c.want)) << c.name;
}

// The card is 300 by 150 and the padding follows the shorter side: 150 * 0.07 = 10.5.
TEST(DesktopStyleRules, PreviewsTheFrameAndItsShadow) {
    DesktopStyle style;
    QVariantMap card = DesktopStyleRules::framePreview(DesktopStyleRules::toMap(style), 300, 150);
    EXPECT_NEAR(card["radius"].toDouble(), 4.0, 1e-9);
    EXPECT_NEAR(card["innerRadius"].toDouble(), 1.0, 1e-9);
    EXPECT_NEAR(card["padding"].toDouble(), 150 * 0.07, 1e-9);
    EXPECT_NEAR(card["shadowOpacity"].toDouble(), 0.61, 1e-9);
    EXPECT_NEAR(card["shadowRadius"].toDouble(), 13.6, 1e-9);
    EXPECT_NEAR(card["shadowY"].toDouble(), 7.4, 1e-9);

    // Only the shadow's style differs from the first card. At the default angle the directional
    // shadow falls straight down, so its sideways offset is 0.
    style.shadowStyle = ShadowStyle::directional;
    card = DesktopStyleRules::framePreview(DesktopStyleRules::toMap(style), 300, 150);
    EXPECT_NEAR(card["shadowRadius"].toDouble(), 10.4, 1e-9);
    EXPECT_NEAR(card["shadowX"].toDouble(), 0.0, 1e-9);
    EXPECT_NEAR(card["shadowY"].toDouble(), 4.9, 1e-9);

    // An amount of 0 hides the shadow through its opacity alone: the radius and offset keep base
    // values of 4 and 2. Square corners must give an inner radius of exactly 0, never a negative
    // one.
    style.shadowAmount = 0;
    style.shadowStyle = ShadowStyle::classic;
    style.cornerRadius = 0;
    card = DesktopStyleRules::framePreview(DesktopStyleRules::toMap(style), 300, 150);
    EXPECT_EQ(card["shadowOpacity"].toDouble(), 0.0);
    EXPECT_NEAR(card["shadowRadius"].toDouble(), 4.0, 1e-9);
    EXPECT_NEAR(card["shadowY"].toDouble(), 2.0, 1e-9);
    EXPECT_EQ(card["innerRadius"].toDouble(), 0.0);
}

TEST(DesktopStyleRules, DefaultsCarryEveryValueOfTheDefaultStyle) {
    // The controls read their values and resets from this map and restate none of them.
    const QVariantMap defaults = DesktopStyleRules().defaults();
    // fromMap returns an optional, and an empty one is unequal to any style, so a map that fails
    // to parse fails here too.
    EXPECT_EQ(DesktopStyleRules::fromMap(defaults), DesktopStyle{});
    for (const char* key : {"padding", "cornerRadius", "shadowAmount", "shadowDistance", "shadowAngle", "shadowBlur",
                            "cameraSize", "zoomCamera", "backgroundKind", "background", "blur", "shadowStyle",
                            "cameraLayout", "corner", "cameraAspect", "splitRatio"})
        EXPECT_TRUE(defaults.contains(QLatin1String(key))) << key;
    EXPECT_DOUBLE_EQ(defaults.value("cornerRadius").toDouble(), DesktopStyle{}.cornerRadius);
}

TEST(DesktopStyleRules, RoundTripsStylesAndReadsRoundness) {
    DesktopStyle style;
    style.shape = BubbleShape::rounded;
    style.corner = BubbleCorner::topLeft;
    const QVariantMap map = DesktopStyleRules::toMap(style);
    EXPECT_EQ(DesktopStyleRules::fromMap(map), style);
    // With no camera radius set, the roundness comes from the shape, 0.24 for rounded. An explicit
    // cameraRadius, below, wins over the shape.
    EXPECT_NEAR(DesktopStyleRules::roundness(map), 0.24, 1e-9);
    QVariantMap withRadius = map;
    withRadius["cameraRadius"] = 0.1;
    EXPECT_NEAR(DesktopStyleRules::roundness(withRadius), 0.1, 1e-9);
    QVariantMap broken = map;
    // One unknown name rejects the whole map; the corner does not fall back to its default.
    broken["corner"] = QStringLiteral("middle");
    EXPECT_FALSE(DesktopStyleRules::fromMap(broken));
}

TEST(DesktopStyleRules, PicksRandomWallpapersOtherThanTheCurrentOne) {
    EXPECT_EQ(DesktopStyleRules::resolvedCollection(QStringLiteral("nonsense")), QStringLiteral("tessary"));
    EXPECT_EQ(DesktopStyleRules::resolvedCollection(QStringLiteral("mine")), QStringLiteral("mine"));
    EXPECT_EQ(DesktopStyleRules::wallpapers(QStringLiteral("tessary")).size(), 12);
    // The pick is random, so one draw proves little. If the current wallpaper were not left out of
    // an even draw among 12, 50 rounds would still miss it about 1.3% of the time.
    for (int i = 0; i < 50; ++i) {
        const QString id = DesktopStyleRules::randomWallpaper(QStringLiteral("tessary"), QStringLiteral("tessary:3"));
        EXPECT_TRUE(id.startsWith(QStringLiteral("tessary:")));
        EXPECT_NE(id, QStringLiteral("tessary:3"));
    }
}

}  // namespace
}  // namespace tessary
