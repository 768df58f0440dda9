/*
 * Computes the numbers the divider section shows, and keeps the single due time that decides when
 * typed label text is committed.
 */
#include "ui/editor/inspector/DividerRules.h"

#include <algorithm>
#include <cmath>

namespace tessary {

// With nothing stored, size 0.4 gives 0.5 + 0.14 = 0.64. A stored 0 still counts as stored and is
// returned.
double DividerRules::effectiveIntensity(const DividerSettings& settings) {
    return settings.shadowOpacity.value_or(0.5 + 0.35 * settings.shadowSize);
}

double DividerRules::diagramLineHeight(double thickness) { return std::max(std::min(thickness / 12.0, 8.0), 1.5); }

double DividerRules::diagramShadowHeight(double shadowSize) { return 14.0 * shadowSize + 6.0; }

QString DividerRules::thicknessText(double thickness) {
    const double value = std::isfinite(thickness) ? thickness : 0.0;
    return QString::number(static_cast<long long>(std::lround(value))) + QStringLiteral(" px");
}

bool LabelDebounce::fire(std::int64_t now) {
    if (!m_due || now < *m_due) return false;
    m_due.reset();
    return true;
}

bool LabelDebounce::close() {
    const bool waiting = pending();
    m_due.reset();
    return waiting;
}

}  // namespace tessary
