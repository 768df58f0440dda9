/*
 * Turns a drag of the seam into a split and words the shares; the caller carries the snap state
 * from step to step.
 */
#include "ui/studio/SplitRule.h"

#include <algorithm>
#include <cmath>

namespace tessary {

SplitRule::Step SplitRule::drag(double start, double dy, double height, bool wasSnapped) {
    Step step;
    double value = std::clamp(start + (height > 0 ? dy / height : 0.0), 0.2, 0.8);
    if (std::abs(value - 0.5) < 0.015) {
        step.tap = !wasSnapped;
        step.snapped = true;
        value = 0.5;
    }
    step.split = value;
    return step;
}

QString SplitRule::proportions(double split, bool screenOnTop) {
    // Rounded once, so the shares add up to 100: 0.625 gives 63 and 37.
    const long n = std::lround(split * 100.0);
    const long screen = screenOnTop ? n : 100 - n;
    return QStringLiteral("Screen %1%  \u00B7  Camera %2%").arg(screen).arg(100 - screen);
}

}  // namespace tessary
