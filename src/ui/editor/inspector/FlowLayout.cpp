/*
 * Places the items in a single greedy pass, tracking the next free x, the line's top and its
 * tallest item.
 */
#include "ui/editor/inspector/FlowLayout.h"

#include <algorithm>

namespace tessary {

FlowLayout::Placement FlowLayout::place(std::span<const Size> items, std::optional<double> width) const {
    const double limit = width.value_or(defaultWidth);
    Placement out;
    out.origins.reserve(items.size());
    double x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const Size& item : items) {
        // With limit 100, spacing 10 and items 45 wide, the second ends at exactly 100 and stays;
        // the third starts a new line.
        if (x > 0 && x + item.width > limit) {
            y += lineSpacing + lineHeight;
            x = 0;
            lineHeight = 0;
        }
        out.origins.push_back({x, y});
        x += item.width + spacing;
        // Takes off the gap added after the item.
        widest = std::max(widest, x - spacing);
        lineHeight = std::max(lineHeight, item.height);
    }
    out.size = {width ? *width : widest, y + lineHeight};
    return out;
}

}  // namespace tessary
