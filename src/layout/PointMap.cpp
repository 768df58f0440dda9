#include "layout/PointMap.h"

#include <algorithm>
#include <cmath>

namespace tessary {
namespace {

// a / b, or 0 when b is 0 or the quotient is not finite: a placement without size maps every
// position onto its origin instead of spreading NaN through the frame.
double ratio(double a, double b) {
    const double r = a / b;
    return std::isfinite(r) ? r : 0.0;
}

}  // namespace

Point PointMap::map(Point p) const {
    const Size out = outputCanvas();
    const double x = to.origin.x + to.size.width * ratio(p.x * canvas.width - from.origin.x, from.size.width);
    const double y = to.origin.y + to.size.height * ratio(p.y * canvas.height - from.origin.y, from.size.height);
    return {ratio(x, out.width), ratio(y, out.height)};
}

double PointMap::sizeFactor() const {
    const Size out = outputCanvas();
    return ratio(ratio(to.size.width, out.width), std::max(ratio(from.size.width, canvas.width), 0.000001));
}

Rect PointMap::recordedArea() const {
    return {ratio(from.origin.x, canvas.width), ratio(from.origin.y, canvas.height), ratio(from.size.width, canvas.width),
            ratio(from.size.height, canvas.height)};
}

}  // namespace tessary
