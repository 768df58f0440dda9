/*
 * Turns an aspect choice into a pixel size: named shapes return straight from the switch, while
 * automatic leaves it to be computed from the content's ratio.
 */
#include "layout/OutputAspect.h"

#include <algorithm>
#include <cmath>

namespace tessary {

Size outputSize(OutputAspect aspect, std::optional<Size> content) {
    switch (aspect) {
    case OutputAspect::automatic: break;
    case OutputAspect::wide: return {1920, 1080};
    case OutputAspect::square: return {1080, 1080};
    case OutputAspect::classic: return {1440, 1080};
    case OutputAspect::landscape: return {1350, 1080};
    case OutputAspect::vertical: return {1080, 1920};
    case OutputAspect::tall: return {1080, 1440};
    case OutputAspect::portrait: return {1080, 1350};
    }
    // Not-a-number sizes fail "> 1" and fall back too.
    if (!content || !(content->width > 1) || !(content->height > 1) || !isFinite(*content)) return {1920, 1080};
    // Both sides exceed 1 here, so the division is sound. A 3440 × 1440 screen (2.39) is clamped
    // to 7/3 and gives 2520 × 1080.
    const double r = std::clamp(content->width / content->height, 0.5625, 7.0 / 3.0);
    // std::round takes halves away from zero.
    if (r >= 1) return {2 * std::round(r * 1080 / 2), 1080};
    // Rounding the half and doubling it keeps the side even: 1000 × 1100 gives 2 × 594 = 1188.
    return {1080, 2 * std::round(1080 / r / 2)};
}

}  // namespace tessary
