/*
 * Moves, resizes and reshapes a crop held as fractions of the picture, and converts its fields to
 * and from pixels. The editing operations first pass their rectangle through keptInside(), so the
 * steps after it can count on finite sides between 0 and 1. Aspect work goes through unitRatio(),
 * which takes its size from pixels() and so does not divide by zero. Nothing is stored between
 * calls: a drag supplies its starting rectangle and the offset from it.
 */
#include "ui/editor/inspector/CropMath.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

bool usable(const std::optional<Size>& size) {
    return size && std::isfinite(size->width) && std::isfinite(size->height) && size->width > 0 && size->height > 0;
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The sides are settled before the position, because the limit for x is 1 - w: x 0.9 with width
// 0.3 becomes x 0.7 and the width stays. A side that is not finite becomes the full 1, a position
// that is not finite becomes 0.
Rect keptInside(Rect r) {
    const double w = std::clamp(finiteOr(r.width(), 1.0), 0.0, 1.0);
    const double h = std::clamp(finiteOr(r.height(), 1.0), 0.0, 1.0);
    const double x = std::min(1 - w, std::max(0.0, finiteOr(r.x(), 0.0)));
    const double y = std::min(1 - h, std::max(0.0, finiteOr(r.y(), 0.0)));
    return {x, y, w, h};
}

}  // namespace

Size CropMath::pixels(std::optional<Size> camera, std::optional<Size> picture) {
    if (usable(camera)) return *camera;
    if (usable(picture)) return *picture;
    return {1920, 1080};
}

// A ratio of 1 on 1920 × 1080 gives 0.5625: a crop of height 1 is then 0.5625 wide, and both sides
// are 1080 pixels.
double CropMath::unitRatio(CameraAspect aspect, Size pixels) {
    const Size p = CropMath::pixels(pixels, std::nullopt);
    return aspectRatio(aspect) * p.height / p.width;
}

Rect CropMath::moved(const Rect& start, double dx, double dy) {
    const Rect s = keptInside(start);
    return keptInside({s.x() + finiteOr(dx, 0), s.y() + finiteOr(dy, 0), s.width(), s.height()});
}

Rect CropMath::resized(const Rect& start, int hx, int hy, double dx, double dy, std::optional<CameraAspect> aspect,
                       Size pixels) {
    const Rect s = keptInside(start);
    dx = finiteOr(dx, 0);
    dy = finiteOr(dy, 0);
    double minX = s.minX(), maxX = s.maxX(), minY = s.minY(), maxY = s.maxY();
    // The minimum side is applied last and wins over the picture's edge. With the right edge at
    // 0.05, the left one goes to -0.03, and keptInside() at the end shifts the 0.08 wide result
    // back to x 0.
    if (hx < 0) minX = std::min(maxX - minSide, std::max(0.0, s.minX() + dx));
    if (hx > 0) maxX = std::max(minX + minSide, std::min(1.0, s.maxX() + dx));
    if (hy < 0) minY = std::min(maxY - minSide, std::max(0.0, s.minY() + dy));
    if (hy > 0) maxY = std::max(minY + minSide, std::min(1.0, s.maxY() + dy));
    double width = maxX - minX;
    double height = maxY - minY;
    if (aspect) {
        const double k = unitRatio(*aspect, pixels);
        if (hx != 0) {
            // The height can grow only away from the edge that stays put: up from the bottom for a
            // top handle, otherwise down from the top. When the room cuts it short, the width is
            // worked out again to keep the ratio: with k 0.5625, width 0.9 and top 0.2, the height
            // stops at 0.8 and the width becomes 0.45.
            const double room = hy < 0 ? maxY : 1 - minY;
            height = std::min(room, width / k);
            width = k * height;
            if (hy < 0) minY = maxY - height;
            if (hx < 0) minX = maxX - width;
        } else {
            // A top or bottom handle lets the height lead. The left edge stays, so the width can
            // grow only as far as the picture's right edge.
            width = std::min(1 - minX, k * height);
            height = width / k;
            if (hy < 0) minY = maxY - height;
        }
    }
    return keptInside({minX, minY, width, height});
}

Rect CropMath::withAspect(const Rect& crop, CameraAspect aspect, Size pixels) {
    const Rect c = keptInside(crop);
    const double k = unitRatio(aspect, pixels);
    double width = c.width();
    double height = width / k;
    // The full width is tried first, and the height leads if that comes out too tall: a 0.5 × 0.5
    // crop with k 0.5625 would need height 0.889, so it becomes 0.28125 × 0.5.
    if (height > c.height()) {
        height = c.height();
        width = k * height;
    }
    return keptInside({c.midX() - width / 2, c.midY() - height / 2, width, height});
}

Rect CropMath::withField(const Rect& crop, Field field, double value, Size pixels) {
    const Rect c = keptInside(crop);
    if (!std::isfinite(value)) return c;
    const Size p = CropMath::pixels(pixels, std::nullopt);
    double x = c.x(), y = c.y(), w = c.width(), h = c.height();
    switch (field) {
    // The position stays, so an oversized width stops at the edge: 1500 typed at x 0.5 of 1920
    // gives 0.5, which is 960 pixels. Here the edge wins over the minimum side.
    case Field::width: w = std::min(1 - x, std::max(minSide, value / p.width)); break;
    case Field::height: h = std::min(1 - y, std::max(minSide, value / p.height)); break;
    case Field::x: x = std::min(1 - w, std::max(0.0, value / p.width)); break;
    case Field::y: y = std::min(1 - h, std::max(0.0, value / p.height)); break;
    }
    return {x, y, w, h};
}

int CropMath::fieldValue(const Rect& crop, Field field, Size pixels) {
    const Size p = CropMath::pixels(pixels, std::nullopt);
    double v = 0;
    switch (field) {
    case Field::width: v = crop.width() * p.width; break;
    case Field::height: v = crop.height() * p.height; break;
    case Field::x: v = crop.x() * p.width; break;
    case Field::y: v = crop.y() * p.height; break;
    }
    // A typed number comes back through a division: a hair under the whole number it was must
    // still show that number, not the one below.
    return std::isfinite(v) ? int(std::trunc(v + 1e-6)) : 0;
}

std::optional<Rect> CropMath::confirmed(const Rect& crop) {
    // Both sides must exceed the limit, so a full-width crop of height 0.9 is kept. A NaN side
    // fails the comparison and is repaired by keptInside().
    if (crop.width() > wholeSide && crop.height() > wholeSide) return std::nullopt;
    return keptInside(crop);
}

}  // namespace tessary
