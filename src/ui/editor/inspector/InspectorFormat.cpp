#include "ui/editor/inspector/InspectorFormat.h"

#include <algorithm>
#include <cmath>

namespace tessary {

QString InspectorFormat::amount(double value) {
    if (!std::isfinite(value) || value < 0.01) return QStringLiteral("Off");
    return QString::number(std::lround(value * 100)) + QLatin1Char('%');
}

QString InspectorFormat::progress(double value) {
    if (!std::isfinite(value)) value = 0;
    // 0.29 × 100 is 28.999… in binary: a hair of slack keeps it at 29 without rounding up
    // a real 0.999.
    const double percent = std::clamp(std::floor(value * 100 + 1e-9), 0.0, 100.0);
    return QString::number(int(percent)) + QLatin1Char('%');
}

}  // namespace tessary
