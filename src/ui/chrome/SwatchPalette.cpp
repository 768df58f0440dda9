/*
 * Holds a fixed colour table and finds a colour in it by a linear search with a small tolerance.
 */
#include "ui/chrome/SwatchPalette.h"

#include <cmath>

namespace tessary {

// selectedIndex returns positions in this table, so reordering it changes what a given index
// means.
const std::array<RGBA, 9>& SwatchPalette::swatches() {
    static const std::array<RGBA, 9> table{{
        {1.0, 1.0, 1.0, 1.0},
        {0.0, 0.0, 0.0, 1.0},
        {1.0, 0.84, 0.2, 1.0},
        {0.93, 0.62, 0.22, 1.0},
        {0.94, 0.27, 0.27, 1.0},
        {0.93, 0.3, 0.62, 1.0},
        {0.55, 0.33, 0.95, 1.0},
        {0.23, 0.51, 0.96, 1.0},
        {0.13, 0.77, 0.37, 1.0},
    }};
    return table;
}

int SwatchPalette::selectedIndex(const RGBA& color) {
    const auto& table = swatches();
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const RGBA& s = table[static_cast<std::size_t>(i)];
        // The tolerance absorbs 8-bit rounding: 0.84 stored as 214/255 comes back as about 0.8392
        // and still matches.
        if (std::abs(s.red - color.red) < 0.01 && std::abs(s.green - color.green) < 0.01 &&
            std::abs(s.blue - color.blue) < 0.01)
            return i;
    }
    return -1;
}

}  // namespace tessary
