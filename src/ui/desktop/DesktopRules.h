#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The desktop views' geometry, reachable from QML as the `DesktopRules` singleton: the views
// draw and hit-test with these, and the rules themselves live in DesktopPlacement.
class DesktopRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopRules(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QRectF dragRect(QPointF start, QPointF current);
    Q_INVOKABLE static bool keepsDrawnArea(QRectF area);
    Q_INVOKABLE static QRectF moved(QRectF start, qreal dx, qreal dy, QRectF bounds);
    Q_INVOKABLE static QRectF resized(QRectF start, int hx, int hy, qreal dx, qreal dy, QRectF bounds);
    // The eight handles as {hx, hy, cursor} in drawing order.
    Q_INVOKABLE static QVariantList handles();
    Q_INVOKABLE static QPointF handlePoint(QRectF area, int hx, int hy);
    Q_INVOKABLE static QPointF labelPoint(QRectF area);
    Q_INVOKABLE static QPointF controlsPoint(QRectF area, QRectF bounds);
    Q_INVOKABLE static QString sizeText(qreal width, qreal height);
    Q_INVOKABLE static qreal levelFillWidth(qreal level, qreal trackWidth);
    // A global rectangle in the local space of the screen whose frame is `screen`.
    Q_INVOKABLE static QRectF local(QRectF global, QRectF screen);
    // The part of `rect` inside `bounds` as a list of rects that outline it: `width` thick, drawn
    // from `outside` beyond the rectangle inward (for window masks).
    Q_INVOKABLE static QVariantList ring(QRectF rect, qreal width, qreal outside);
    // The tips of the pick tiles: "Record a display", "Record an area" / "Point at the display to
    // record. ...".
    Q_INVOKABLE static QString tileTip(const QString& title, bool selected);
};

}  // namespace tessary
