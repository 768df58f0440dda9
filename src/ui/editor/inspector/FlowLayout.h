#pragma once

#include "platform/core/Geometry.h"

#include <optional>
#include <span>
#include <vector>

namespace tessary {

// Lays items of fixed sizes out like words of a paragraph: left to right, a new line when the
// next item would pass the width, lines top-aligned and left-aligned, nothing stretched. An item
// wider than the width stays alone on its line and overflows it. Pure; keeps no cache.
struct FlowLayout {
    double spacing = 0;      // between neighbouring items of a line
    double lineSpacing = 0;  // between lines

    // Without a width the lines wrap at this many points.
    static constexpr double defaultWidth = 300;

    struct Placement {
        std::vector<Point> origins;  // top-left corner of each item, in order
        Size size;                   // the proposed width (or the widest line without one) x height
    };
    Placement place(std::span<const Size> items, std::optional<double> width) const;
};

}  // namespace tessary
