/*
 * Lets QML use the placement functions by converting QRectF and QPointF to the program's own
 * geometry types, calling DesktopPlacement and converting the answer back. It holds no state, so
 * calls may come in any order. Only ring() and tileTip() work out their results here.
 */
#include "ui/desktop/DesktopRules.h"

#include "platform/core/QtGeometry.h"
#include "ui/desktop/DesktopPlacement.h"

namespace tessary {

QRectF DesktopRules::dragRect(QPointF start, QPointF current) {
    return qrect(DesktopPlacement::dragRect({start.x(), start.y()}, {current.x(), current.y()}));
}

bool DesktopRules::keepsDrawnArea(QRectF area) { return DesktopPlacement::keepsDrawnArea(rectOf(area)); }

QRectF DesktopRules::moved(QRectF start, qreal dx, qreal dy, QRectF bounds) {
    return qrect(DesktopPlacement::moved(rectOf(start), dx, dy, rectOf(bounds)));
}

QRectF DesktopRules::resized(QRectF start, int hx, int hy, qreal dx, qreal dy, QRectF bounds) {
    return qrect(DesktopPlacement::resized(rectOf(start), hx, hy, dx, dy, rectOf(bounds)));
}

QVariantList DesktopRules::handles() {
    QVariantList list;
    // Each handle becomes a map so that QML can read its fields by name, with the cursor already
    // chosen.
    for (const auto& h : DesktopPlacement::handles())
        list.push_back(QVariantMap{{QStringLiteral("hx"), h.hx},
                                   {QStringLiteral("hy"), h.hy},
                                   {QStringLiteral("cursor"), DesktopPlacement::handleCursor(h)}});
    return list;
}

QPointF DesktopRules::handlePoint(QRectF area, int hx, int hy) {
    return qpoint(DesktopPlacement::handlePoint(rectOf(area), {hx, hy}));
}

QPointF DesktopRules::labelPoint(QRectF area) { return qpoint(DesktopPlacement::labelPoint(rectOf(area))); }

QPointF DesktopRules::controlsPoint(QRectF area, QRectF bounds) {
    return qpoint(DesktopPlacement::controlsPoint(rectOf(area), rectOf(bounds)));
}

QString DesktopRules::sizeText(qreal width, qreal height) { return DesktopPlacement::sizeText({width, height}); }

qreal DesktopRules::levelFillWidth(qreal level, qreal trackWidth) {
    return DesktopPlacement::levelFillWidth(level, trackWidth);
}

QRectF DesktopRules::local(QRectF global, QRectF screen) {
    return qrect(DesktopPlacement::local(rectOf(global), rectOf(screen)));
}

QVariantList DesktopRules::ring(QRectF rect, qreal width, qreal outside) {
    // The strips are measured inward from the grown rectangle. With x 100, width 3 and outside 2,
    // the left strip covers 98 to 101: 2 beyond the edge and 1 within it. The strips overlap at
    // the corners, which makes no difference to a mask, and nothing is clipped to a screen.
    const QRectF o = rect.adjusted(-outside, -outside, outside, outside);
    const qreal w = width;
    return {QRectF(o.left(), o.top(), o.width(), w), QRectF(o.left(), o.bottom() - w, o.width(), w),
            QRectF(o.left(), o.top(), w, o.height()), QRectF(o.right() - w, o.top(), w, o.height())};
}

QString DesktopRules::tileTip(const QString& title, bool selected) {
    const QString lower = title.toLower();
    if (selected) return QStringLiteral("Point at the %1 to record. Click again to stop.").arg(lower);
    // "an area", "a display": the article goes by the sound the name starts with.
    const bool vowel = !lower.isEmpty() && QStringLiteral("aeiou").contains(lower.front());
    // The choice looks at the first letter of the lowercased title, so "Area" gives "Record an
    // area". An empty title takes "a", since front() may not be called on an empty string.
    return (vowel ? QStringLiteral("Record an %1") : QStringLiteral("Record a %1")).arg(lower);
}

}  // namespace tessary

#include "moc_DesktopRules.cpp"
