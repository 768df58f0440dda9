#pragma once

namespace tessary {

// When a value slider offers its "Reset" button.
struct SliderRule {
    // True when the value is off the reset value by more than half a percent of the range's
    // width (strictly: at exactly that distance the button stays hidden).
    static bool showsReset(double value, double reset, double lower, double upper);
};

}  // namespace tessary
