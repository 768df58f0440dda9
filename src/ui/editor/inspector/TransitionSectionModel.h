#pragma once

#include "editor/EditorModel.h"
#include "ui/editor/inspector/RememberedSelection.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// The transition section's view of the selected transition: its place, kind and length, and
// the commands of the kind tiles, the length slider, the preview, delete and Done. Edits start
// from the transition as the model holds it now, or, once it is gone, from the last one this
// section showed (the model then finds nothing to change). GUI thread only.
class TransitionSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    // The transition in its stored form; undefined when none was ever selected.
    Q_PROPERTY(QVariant transition READ transitionValue NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)
    Q_PROPERTY(double length READ length NOTIFY changed)

public:
    explicit TransitionSectionModel(QObject* parent = nullptr) : QObject(parent) {}

    EditorModel* editor() const { return m_selection.editor(); }
    void setEditor(EditorModel* editor);

    std::optional<CutTransition> shown() const { return m_selection.shown(); }
    QVariant transitionValue() const;
    QString kind() const;
    QString header() const;
    QString help() const;
    double length() const { return shownLength(shown() ? shown()->duration : std::nullopt); }

    // A kind tile: one committed change, then the preview of the new kind.
    Q_INVOKABLE void chooseKind(const QString& kind);
    Q_INVOKABLE void setLength(double seconds, bool editing);
    Q_INVOKABLE void preview();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void done();

    // [{raw, title, symbol}] in the kinds' order.
    Q_INVOKABLE static QVariantList kinds();
    // Where a transition sits, as the section's heading and help text.
    static QString header(CutTransition::Place place);
    static QString help(CutTransition::Place place);
    // The length shown: the stored one (0.7 s while none), kept within 0.3 to 2 s.
    static double shownLength(std::optional<double> duration);
    // Seconds with two decimals and the unit ("0.70 s").
    Q_INVOKABLE static QString secondsText(double seconds);

signals:
    void changed();

private:
    CutTransition working() const;

    RememberedSelection<CutTransition> m_selection{&EditorModel::selectedCutTransition,
                                                   &EditorModel::selectedTransitionChanged};
};

}  // namespace tessary
