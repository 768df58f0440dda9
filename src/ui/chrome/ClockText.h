#pragma once

#include <QString>

namespace tessary {

// How the views write times and amounts.
struct ClockText {
    // Seconds as "m:ss", or "h:mm:ss" from one hour on, rounded down to whole seconds. Callers
    // pass finite times that are not negative; anything else reads as 0.
    static QString clock(double seconds);
    // A fraction 0...1 as a whole percentage ("45%"), rounded to the nearest percent.
    static QString percent(double fraction);
};

}  // namespace tessary
