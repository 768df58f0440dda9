#pragma once

#include <algorithm>
#include <cmath>

namespace tessary {

// Plain geometry values with a top-left origin and y growing downward, in whatever unit the
// caller uses (unit square, points or pixels). Pure arithmetic, no allocation: per-frame code
// uses these freely. Rectangles keep a possibly negative size as given; standardized() fixes it.

struct Point {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
    constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
};

struct Size {
    double width = 0;
    double height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr Size operator*(double s) const { return {width * s, height * s}; }
    constexpr Size transposed() const { return {height, width}; }
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr Point center() const { return {midX(), midY()}; }
    constexpr bool isEmpty() const { return size.width == 0 || size.height == 0; }

    constexpr Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    constexpr bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    constexpr Rect insetBy(double dx, double dy) const {
        Rect r = standardized();
        return {r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy};
    }
    constexpr Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Empty rectangle at the origin when the two do not overlap.
    constexpr Rect intersection(const Rect& o) const {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    constexpr bool intersects(const Rect& o) const { return !intersection(o).isEmpty(); }
    constexpr Rect unionWith(const Rect& o) const {
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Smallest rectangle of whole numbers that contains this one.
    Rect integral() const {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
    // The rectangle r of a canvas of height `canvasHeight` in a bottom-left-origin system,
    // and back: both directions are the same flip.
    constexpr Rect flippedVertically(double canvasHeight) const {
        return {origin.x, canvasHeight - maxY(), size.width, size.height};
    }
    // A unit-square rectangle scaled into `bounds`.
    constexpr Rect denormalized(const Rect& bounds) const {
        return {bounds.origin.x + origin.x * bounds.size.width, bounds.origin.y + origin.y * bounds.size.height,
                size.width * bounds.size.width, size.height * bounds.size.height};
    }
};

inline bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool isFinite(Size s) { return std::isfinite(s.width) && std::isfinite(s.height); }
inline bool isFinite(const Rect& r) { return isFinite(r.origin) && isFinite(r.size); }

}  // namespace tessary
