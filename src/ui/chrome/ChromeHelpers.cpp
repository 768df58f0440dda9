/*
 * Hands calls from QML on to the chrome's plain rule types, converting colours and widths on the
 * way and keeping no state.
 */
#include "ui/chrome/ChromeHelpers.h"

#include "ui/chrome/ClockText.h"
#include "ui/chrome/HoverTipFit.h"
#include "ui/chrome/SliderRule.h"
#include "ui/chrome/SwatchPalette.h"

namespace tessary {

QString ChromeHelpers::clock(double seconds) { return ClockText::clock(seconds); }

QString ChromeHelpers::percent(double fraction) { return ClockText::percent(fraction); }

double ChromeHelpers::tipShift(double centreX, double textWidth, double contentWidth) {
    // The rule wants the whole tip's width, so the text's width is padded first: 40 becomes 60.
    return HoverTipFit::shift(centreX, HoverTipFit::tipWidth(textWidth), contentWidth);
}

bool ChromeHelpers::showsReset(double value, double reset, double lower, double upper) {
    return SliderRule::showsReset(value, reset, lower, upper);
}

QVariantList ChromeHelpers::swatches() {
    QVariantList list;
    // Keeps the palette's order, as views pair this list with the position from swatchIndex().
    for (const RGBA& c : SwatchPalette::swatches())
        list.append(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    return list;
}

int ChromeHelpers::swatchIndex(const QColor& color) {
    // Channels go over as fractions 0...1, the same scale swatches() reads.
    return SwatchPalette::selectedIndex({color.redF(), color.greenF(), color.blueF(), color.alphaF()});
}

}  // namespace tessary

#include "moc_ChromeHelpers.cpp"
