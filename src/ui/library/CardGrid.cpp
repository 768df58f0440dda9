/*
 * Computes column counts, column widths and card frames from a width and a height callback,
 * keeping no state beyond the three measures. The sizing and placing passes both go through
 * columns() and take the tallest card of each row, so they agree when given the same width and
 * heights.
 */
#include "ui/library/CardGrid.h"

#include <algorithm>
#include <cmath>

namespace tessary {

double CardGrid::usableWidth(double width) const {
    if (width > 0 && std::isfinite(width)) return width;
    return minimum * 4 + spacing * 3;
}

// Each column brings one gap except the last, so adding one spacing to the width makes the
// division exact. With the defaults, 1000 gives 1018 / 248 = 4.1, so 4 columns of (1000 - 54) / 4
// = 236.5. A width below the minimum still gives one column, as wide as the space.
CardGrid::Columns CardGrid::columns(double width) const {
    const double w = usableWidth(width);
    const double q = (w + spacing) / (minimum + spacing);
    // Clamped as a double first, so a quotient beyond any integer cannot overflow the cast.
    const int count = int(std::clamp(std::trunc(q), 1.0, 12.0));
    return {count, (w - spacing * (count - 1)) / count};
}

// The arithmetic of columns(), with the count held to 1 to 1000 instead of 1 to 12.
CardGrid::Columns CardGrid::adaptiveColumns(double width) const {
    const double w = usableWidth(width);
    const double q = (w + spacing) / (minimum + spacing);
    const int count = int(std::clamp(std::trunc(q), 1.0, 1000.0));
    return {count, (w - spacing * (count - 1)) / count};
}

CardGrid::Size CardGrid::sizeThatFits(const double* proposedWidth, int count, const HeightFor& heightFor) const {
    // With the defaults, no proposal means 920, which holds only 3 columns because the gaps need
    // room too.
    const double w = usableWidth(proposedWidth ? *proposedWidth : minimum * 4);
    const Columns c = columns(w);
    double height = 0;
    for (int first = 0; first < count; first += c.count) {
        double row = 0;
        for (int i = first; i < std::min(first + c.count, count); ++i) row = std::max(row, heightFor(i, c.width));
        height += row;
        if (first + c.count < count) height += rowSpacing;
    }
    return {w, height};
}

std::vector<QRectF> CardGrid::place(const QRectF& bounds, int count, const HeightFor& heightFor) const {
    const Columns c = columns(bounds.width());
    std::vector<QRectF> frames;
    frames.reserve(std::size_t(std::max(count, 0)));
    double y = bounds.top();
    for (int first = 0; first < count; first += c.count) {
        const int end = std::min(first + c.count, count);
        double row = 0;
        // The row's height must be known before its first frame is made, hence two passes over the
        // same cards.
        for (int i = first; i < end; ++i) row = std::max(row, heightFor(i, c.width));
        for (int i = first; i < end; ++i)
            frames.emplace_back(bounds.left() + (spacing + c.width) * (i - first), y, c.width, row);
        y += row + rowSpacing;
    }
    return frames;
}

}  // namespace tessary
