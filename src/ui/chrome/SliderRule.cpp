/*
 * Scales the reset threshold with the range: from 0 to 2 it is 0.01.
 */
#include "ui/chrome/SliderRule.h"

#include <cmath>

namespace tessary {

bool SliderRule::showsReset(double value, double reset, double lower, double upper) {
    return std::abs(value - reset) > 0.005 * (upper - lower);
}

}  // namespace tessary
