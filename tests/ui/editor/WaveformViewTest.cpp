// The waveform of a clip as it is drawn on screen, under Xvfb: the envelope of its peaks filled
// up from the bottom edge, on the scene graph in use (the software one draws no geometry of ours,
// so it is given the same shape as a picture).
#include "support/Screenshot.h"
#include "ui/QuickPage.h"

#include "ui/editor/WaveformItem.h"

#include <QQmlContext>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// Two seconds of peaks (200 a second): the first second at half height, the second silent.
constexpr auto kWaveformPage = R"(
import QtQuick
import Tessary.Ui.Editor
Rectangle {
    color: "black"
    WaveformItem {
        objectName: "waveform"
        x: 20; y: 20; width: 400; height: 100
        peaks: peakList
        start: 0; end: 2
        topColor: "#ff0000"; bottomColor: "#ff0000"
    }
}
)";

TEST(WaveformView, FillsTheEnvelopeUpFromTheBottomEdge) {
    QList<float> peaks(400, 0.f);
    for (int i = 0; i < 200; ++i) peaks[i] = 0.5f;
    QuickPage quick;
    quick.context()->setContextProperty(QStringLiteral("peakList"), QVariant::fromValue(peaks));
    ASSERT_EQ(quick.show(kWaveformPage, {440, 140}), "");
    const bool software = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
    ASSERT_EQ(quick.view().rendererInterface()->graphicsApi() == QSGRendererInterface::Software, software);
    auto* waveform = quick.find<WaveformItem>("waveform");
    ASSERT_TRUE(waveform);

    // Points of the item (x, y from its top) and whether the waveform covers them.
    struct Point {
        const char* where;
        double x, y;
        bool filled;
    } points[] = {
        {"loud second, near the bottom", 100, 90, true},
        {"loud second, below half height", 100, 60, true},
        {"loud second, near the top", 100, 15, false},
        {"silent second, just above the bottom", 320, 85, false},
    };
    const qreal dpr = quick.view().devicePixelRatio();
    const auto filledAt = [&](const QImage& seen, const Point& p) {
        const QPointF at = waveform->mapToScene(QPointF(p.x, p.y)) * dpr;
        const QRgb pixel = seen.pixel(at.toPoint());
        return qRed(pixel) > 128 && qGreen(pixel) < 64;
    };
    QImage seen;
    const bool drawn = waitFor([&] {
        seen = quick.view().grabWindow();
        for (const Point& p : points)
            if (filledAt(seen, p) != p.filled) return false;
        return true;
    });
    for (const Point& p : points) EXPECT_EQ(filledAt(seen, p), p.filled) << p.where;
    EXPECT_TRUE(drawn);
    EXPECT_FALSE(
        saveScreenshot(quick.view(), software ? QStringLiteral("Waveform-software") : QStringLiteral("Waveform")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
