#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The hand-over between an effect chip and the timeline's drop target: the chip names its kind
// when its drag begins, the drop target adds that kind and clears it. The kind is taken from
// here, never from the dragged text, so only this application's chips add effects; a chip whose
// drag ends anywhere but on the timeline clears it too, so a stale kind never waits for the
// next drop. GUI thread only.
class EffectDrag : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw kind ("zoom", "fullscreen", "layout", "transition"), empty when no chip is dragged.
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
public:
    using QObject::QObject;

    QString current() const { return m_current; }
    // Only the four raw kinds are taken; anything else clears the hand-over.
    void setCurrent(const QString& kind);
    Q_INVOKABLE void clear() { setCurrent({}); }

signals:
    void currentChanged();

private:
    QString m_current;
};

}  // namespace tessary
