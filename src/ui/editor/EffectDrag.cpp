/*
 * Keeps the kind of the effect being dragged, storing unknown kinds as empty and signalling only
 * real changes.
 */
#include "ui/editor/EffectDrag.h"

#include "ui/editor/EffectKind.h"

namespace tessary {

void EffectDrag::setCurrent(const QString& kind) {
    const QString value = EffectKinds::fromRawValue(kind) ? kind : QString();
    if (value == m_current) return;
    m_current = value;
    emit currentChanged();
}

}  // namespace tessary

#include "moc_EffectDrag.cpp"
