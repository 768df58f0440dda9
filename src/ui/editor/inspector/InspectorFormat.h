#pragma once

#include <QString>

namespace tessary {

// The texts of the inspector's amounts and progress rows.
class InspectorFormat {
public:
    // An amount 0...1 as a percentage rounded to the nearest whole number, halves away from
    // zero ("35%"), or "Off" below 0.01.
    static QString amount(double value);
    // A running job's progress 0...1 as a whole percentage truncated towards zero, so 0.999
    // reads "99%" and the row never claims to be done early.
    static QString progress(double value);
};

}  // namespace tessary
