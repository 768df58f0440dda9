#pragma once

#include "layout/RGBA.h"

#include <array>

namespace tessary {

// The nine preset colours of a swatch row, and which of them a colour matches.
struct SwatchPalette {
    static const std::array<RGBA, 9>& swatches();
    // The index of the first swatch whose red, green and blue each differ from the colour's by
    // less than 0.01 (alpha takes no part); -1 when none does.
    static int selectedIndex(const RGBA& color);
};

}  // namespace tessary
