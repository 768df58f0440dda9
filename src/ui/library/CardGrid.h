#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <vector>

namespace tessary {

// Equal columns for the cards of one library section: the column count follows the width
// (1 to 12), every column is equally wide, and each row is as tall as its tallest card. Pure
// arithmetic; CardGridLayout applies it to the items of a view.
struct CardGrid {
    double minimum = 230;    // the narrowest a column may be (positive)
    double spacing = 18;     // between neighbouring columns (not negative)
    double rowSpacing = 22;  // between neighbouring rows

    struct Columns {
        int count = 1;
        double width = 0;
        friend bool operator==(const Columns&, const Columns&) = default;
    };
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    // A card's height when offered a column's width.
    using HeightFor = std::function<double(int index, double width)>;

    // Zero, negative, infinite or NaN widths count as four minimum columns and their gaps.
    double usableWidth(double width) const;
    Columns columns(double width) const;
    // The size for `count` cards; an unspecified proposed width (none) counts as four minimum
    // columns without gaps.
    Size sizeThatFits(const double* proposedWidth, int count, const HeightFor& heightFor) const;
    // Each card's frame inside `bounds`, row by row, left to right; a card is offered the
    // column's width and its row's full height.
    std::vector<QRectF> place(const QRectF& bounds, int count, const HeightFor& heightFor) const;

    // The lazy grid of large sections: as many columns of at least `minimum` as fit, no upper
    // bound, each the same width.
    Columns adaptiveColumns(double width) const;
};

}  // namespace tessary
