#pragma once

// Conversions between the geometry the layers compute with and Qt's, for the views.

#include "platform/core/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace tessary {

inline Rect rectOf(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline Rect rectOf(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }
inline QRectF qrect(const Rect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QPointF qpoint(Point p) { return {p.x, p.y}; }

}  // namespace tessary
