/*
 * Turns drags over the player into caption values: a move becomes a fraction of the overlay, and a
 * size follows the ratio of two distances to an anchor. A corner drag chains the functions:
 * boxInPoints() gives the box, anchor() the fixed point and scaled() the new size.
 */
#include "ui/editor/CaptionHandleMath.h"

#include <algorithm>
#include <cmath>

namespace tessary::CaptionHandleMath {

Point moved(Point startCenter, double dx, double dy, Size overlay) {
    if (overlay.width <= 0 || overlay.height <= 0) return startCenter;
    double x = startCenter.x + dx / overlay.width;
    // Snapping comes before the clamp and concerns x alone: from 0.4, a drag of 110 points over a
    // width of 1000 gives 0.51, which becomes 0.5.
    if (std::abs(x - 0.5) < snap) x = 0.5;
    const double y = startCenter.y + dy / overlay.height;
    return {std::clamp(x, edgeMargin, 1 - edgeMargin), std::clamp(y, edgeMargin, 1 - edgeMargin)};
}

std::optional<double> scaled(double startSize, Point from, Point to, Point anchor) {
    const double start = std::hypot(from.x - anchor.x, from.y - anchor.y);
    if (start <= deadZone) return std::nullopt;
    const double now = std::hypot(to.x - anchor.x, to.y - anchor.y);
    // The dead zone check above keeps the divisor over 4. Size 1.0 with distances of 50 at the
    // start and 75 now becomes 1.5.
    return std::clamp(startSize * now / start, smallest, largest);
}

Point anchor(Point startCenter, const Rect& box, Size overlay) {
    return {overlay.width * startCenter.x, box.y() + box.height() / 2};
}

Rect boxInPoints(const Rect& unit, Size overlay) {
    return {overlay.width * unit.x(), overlay.height * unit.y(), overlay.width * unit.width(), overlay.height * unit.height()};
}

Point corner(const Rect& box, int i) {
    return {i % 2 == 1 ? box.x() + box.width() : box.x(), i > 1 ? box.y() + box.height() : box.y()};
}

}  // namespace tessary::CaptionHandleMath
