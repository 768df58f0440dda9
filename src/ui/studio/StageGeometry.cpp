/*
 * Hands the stage arithmetic to QML as plain values: the calls pass their numbers on to
 * StageMetrics or ControlBarRules and flatten the result into a map, a name or a number. The map
 * keys and frame names are what the caller looks up, so a renamed one must change there too.
 * Nothing is kept between calls.
 */
#include "ui/studio/StageGeometry.h"

#include "ui/studio/ControlBarRules.h"
#include "ui/studio/StageMetrics.h"

namespace tessary {

QVariantMap StageGeometry::available(double pageWidth, double pageHeight) {
    const Size s = StageMetrics::available({pageWidth, pageHeight});
    return {{"width", s.width}, {"height", s.height}};
}

QString StageGeometry::frame(double aspect, bool plain, bool landscape, bool deviceFrame) {
    // Zero, a negative number and NaN all fail the test and count as no aspect.
    switch (StageMetrics::choose(aspect > 0 ? std::optional(aspect) : std::nullopt, plain, landscape, deviceFrame)) {
    case StageMetrics::Frame::plainCard: return QStringLiteral("plainCard");
    case StageMetrics::Frame::monitor: return QStringLiteral("monitor");
    case StageMetrics::Frame::phone: return QStringLiteral("phone");
    case StageMetrics::Frame::portraitCard: break;
    }
    return QStringLiteral("portraitCard");
}

// The screen's origin is measured from the device's corner, the canvas's from the screen's:
// canvasX is 0 while screenX is the bezel.
QVariantMap StageGeometry::phone(double width, double height) {
    const auto p = StageMetrics::phone({width, height});
    return {{"deviceWidth", p.device.width},
            {"deviceHeight", p.device.height},
            {"screenX", p.screen.origin.x},
            {"screenY", p.screen.origin.y},
            {"screenWidth", p.screen.size.width},
            {"screenHeight", p.screen.size.height},
            {"canvasX", p.canvas.origin.x},
            {"canvasY", p.canvas.origin.y},
            {"canvasWidth", p.canvas.size.width},
            {"canvasHeight", p.canvas.size.height},
            {"unit", p.unit}};
}

QVariantMap StageGeometry::monitor(double width, double height, bool framed) {
    const auto m = StageMetrics::monitor({width, height}, framed);
    return {{"deviceWidth", m.deviceWidth},
            {"bezel", m.bezel},
            {"screenWidth", m.screen.width},
            {"screenHeight", m.screen.height},
            {"standHeight", m.standHeight}};
}

// The aspect must be above 0 here, since the height comes from dividing by it.
QVariantMap StageGeometry::card(double width, double height, double aspect) {
    const Size s = StageMetrics::card({width, height}, aspect);
    return {{"width", s.width}, {"height", s.height}};
}

int StageGeometry::litBars(double level) { return ControlBarRules::litBars(level); }

}  // namespace tessary

#include "moc_StageGeometry.cpp"
