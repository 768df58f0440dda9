// The chrome's glows and rounded corners as the window draws them, on the scene graph the test
// runs on (the graphics hardware's, or QT_QUICK_BACKEND=software, which runs no shaders).
#include "QuickPage.h"
#include "support/Screenshot.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tessary::test {
namespace {

bool software(QQuickWindow& window) { return window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software; }

struct GlowCase {
    const char* what;
    int width, height;
    double glowRadius, spread, cornerRadius;
};

// The glows the views use (the stage's shadow, a glass capsule, the library's big card), one
// with spread, and one too small to stretch.
const GlowCase kGlows[] = {
    {"stage", 300, 180, 30, 0, 40},    {"capsule", 120, 30, 16, 0, 31}, {"card", 220, 120, 30, 0, 56},
    {"spread", 100, 100, 20, 0.5, 25}, {"small", 24, 16, 10, 0, 10},
};
constexpr int kRow = 320;  // height of each case's row, more than any case with its glow

// One row per case: the graphical effects' glow at the left, ours at the right, on white.
QByteArray glowPage() {
    QString rows;
    int y = 0;
    for (const GlowCase& c : kGlows) {
        const QString props = QStringLiteral("y: %1; width: %2; height: %3; glowRadius: %4; spread: %5; cornerRadius: %6; "
                                             "color: Qt.rgba(0, 0, 0, 0.45)")
                                  .arg(y + 100)
                                  .arg(c.width)
                                  .arg(c.height)
                                  .arg(c.glowRadius)
                                  .arg(c.spread)
                                  .arg(c.cornerRadius);
        rows += QStringLiteral("    RectangularGlow { x: 120; %1 }\n    RoundedGlow { x: 620; %1 }\n").arg(props);
        y += kRow;
    }
    return QStringLiteral("import QtQuick\nimport Qt5Compat.GraphicalEffects\nimport Tessary.Ui.Chrome\n"
                          "Rectangle {\n    color: \"white\"\n%1}\n")
        .arg(rows)
        .toUtf8();
}

TEST(ChromeEffectsView, TheRoundedGlowDrawsAsTheGraphicalEffectsGlow) {
    QuickPage page;
    const QByteArray source = glowPage();
    ASSERT_EQ(page.show(source.constData(), {1100, kRow * int(std::size(kGlows))}), "");
    QImage seen;
    ASSERT_TRUE(waitFor([&] {
        seen = page.view().grabWindow().convertToFormat(QImage::Format_RGB32);
        return !seen.isNull() && qRed(seen.pixel(620 + 150, 100 + 180)) < 250;  // the first glow drawn
    })) << "no glow drawn";
    (void)saveScreenshot(page.view(),
                         software(page.view()) ? QStringLiteral("RoundedGlow-software") : QStringLiteral("RoundedGlow"));
    const qreal dpr = page.view().devicePixelRatio();
    for (size_t i = 0; i < std::size(kGlows); ++i) {
        const GlowCase& c = kGlows[i];
        SCOPED_TRACE(c.what);
        const int top = int(i) * kRow;
        const int reach = int(c.glowRadius + std::min(c.cornerRadius, std::min(c.width, c.height) / 2.0 + c.glowRadius));
        const auto px = [&](int x, int y) { return qRed(seen.pixel(int(x * dpr), int(y * dpr))); };
        // Ours: darkest over the item, fading out across the glow, nothing beyond it.
        EXPECT_LT(px(620 + c.width / 2, top + 100 + c.height / 2), 200);
        EXPECT_LT(px(619, top + 100 + c.height / 2), 250) << "no glow just outside the item";
        EXPECT_EQ(px(620 - reach - 2, top + 100 + c.height / 2), 255) << "glow beyond its reach";
        EXPECT_EQ(px(620 + c.width / 2, top + 100 + c.height + reach + 2), 255) << "glow beyond its reach";
        if (software(page.view())) continue;  // the shader's glow is not drawn there
        // Pixel for pixel as the shader draws it, in and around the item.
        int worst = 0;
        for (int y = top; y < top + kRow; ++y)
            for (int x = 0; x < 500; ++x) worst = std::max(worst, std::abs(px(x, y) - px(x + 500, y)));
        EXPECT_LE(worst, 3) << "the glows differ by up to " << worst << " of 255";
    }
}

// On the software scene graph a cut last in a layer clears the layer's corners to the backdrop;
// on the graphics hardware's it draws nothing (a shader masks there).
TEST(ChromeEffectsView, TheCornerCutRoundsALayerOnTheSoftwareSceneGraphOnly) {
    QuickPage page;
    ASSERT_EQ(page.show(R"(
import QtQuick
import Tessary.Ui.Chrome
Rectangle {
    color: "blue"
    Item {
        x: 40; y: 30; width: 200; height: 120
        layer.enabled: true
        Item {
            anchors.fill: parent
            opacity: 0.999
            Rectangle { anchors.fill: parent; color: "red" }
            Rectangle { x: 150; y: 0; width: 50; height: 50; color: "lime" }
        }
        CornerCut { anchors.fill: parent; radius: 16 }
    }
}
)",
                        {300, 200}),
              "");
    const bool cuts = software(page.view());
    const qreal dpr = page.view().devicePixelRatio();
    QImage seen;
    const auto at = [&](int x, int y) { return seen.pixel(int((40 + x) * dpr), int((30 + y) * dpr)); };
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 && std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    ASSERT_TRUE(waitFor([&] {
        seen = page.view().grabWindow().convertToFormat(QImage::Format_RGB32);
        return !seen.isNull() && near(at(100, 60), qRgb(255, 0, 0));
    })) << "the layer is not drawn: "
        << std::hex << at(100, 60);
    (void)saveScreenshot(page.view(), cuts ? QStringLiteral("CornerCut-software") : QStringLiteral("CornerCut"));
    struct Point {
        int x, y;
        QRgb inside;  // what the layer holds there
    };
    // Each corner's outermost pixel, and pixels inside the rounding and along the edges.
    const Point corners[] = {{0, 0, qRgb(255, 0, 0)},
                             {199, 0, qRgb(0, 255, 0)},
                             {0, 119, qRgb(255, 0, 0)},
                             {199, 119, qRgb(255, 0, 0)},
                             {2, 2, qRgb(255, 0, 0)}};
    for (const Point& p : corners)
        EXPECT_TRUE(near(at(p.x, p.y), cuts ? qRgb(0, 0, 255) : p.inside))
            << p.x << ", " << p.y << ": " << std::hex << at(p.x, p.y);
    const Point kept[] = {{16, 16, qRgb(255, 0, 0)}, {183, 16, qRgb(0, 255, 0)}, {100, 0, qRgb(255, 0, 0)},
                          {0, 60, qRgb(255, 0, 0)},  {199, 60, qRgb(255, 0, 0)}, {100, 119, qRgb(255, 0, 0)}};
    for (const Point& p : kept)
        EXPECT_TRUE(near(at(p.x, p.y), p.inside)) << p.x << ", " << p.y << ": " << std::hex << at(p.x, p.y);
}

}  // namespace
}  // namespace tessary::test
