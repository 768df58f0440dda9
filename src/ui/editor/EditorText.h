#pragma once

#include <QString>

namespace tessary {

// How the editor writes times, lengths and speeds. Every function takes any double: values that
// are negative or not finite read as 0 (or 1× for a speed) rather than producing "nan" texts.
struct EditorText {
    // "m:ss.hh": minutes without padding and seconds with two decimals ("1:15.50", "60:00.00").
    // The time is rounded to hundredths before it is split, so 59.996 s reads "1:00.00", never
    // "0:60.00".
    static QString preciseClock(double seconds);
    // A clip length: below 10 s with one decimal in the user's locale ("3.5s"), else whole
    // seconds rounded half away from zero ("13s").
    static QString shortDuration(double seconds);
    // A speed followed by "×": whole values as integers ("2×"), others with up to two decimals in
    // the user's locale ("1.25×", "1.23×" for 1.234).
    static QString speedLabel(double speed);
    // A ruler tick: "m:ss.t" when the step is below a second (rounded to tenths before the
    // split), else "m:ss" with the seconds cut to whole ones.
    static QString rulerLabel(double seconds, double step);
};

}  // namespace tessary
