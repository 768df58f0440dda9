#pragma once

#include "editor/EditorModel.h"
#include "ui/editor/inspector/DividerRules.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The divider section's view of the edit: its seam settings (the defaults while it has none)
// and the commands of the style tiles, sliders, swatches and label field. Every handler reads
// the edit's settings as they are when it runs, replaces one field and hands the whole value
// to EditorModel::setDivider. Label typing is shown live and committed by LabelDebounce's
// rule; GUI thread only.
class DividerSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    // The settings in their stored form ("style", "lineColor" {red, green, blue, alpha}, ...).
    Q_PROPERTY(QVariantMap settings READ settingsMap NOTIFY changed)
    Q_PROPERTY(QString style READ style NOTIFY changed)
    Q_PROPERTY(double intensity READ intensity NOTIFY changed)
    Q_PROPERTY(QString labelText READ labelText NOTIFY changed)

public:
    explicit DividerSectionModel(QObject* parent = nullptr);
    ~DividerSectionModel() override;

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);

    DividerSettings current() const;
    QVariantMap settingsMap() const;
    QString style() const;
    double intensity() const { return DividerRules::effectiveIntensity(current()); }
    QString labelText() const { return QString::fromStdString(current().labelText); }

    // A style tile: one committed change (which also takes in waiting label typing).
    Q_INVOKABLE void chooseStyle(const QString& style);
    // "lineThickness", "shadowSize" or "shadowOpacity".
    Q_INVOKABLE void setNumber(const QString& field, double value, bool editing);
    // "lineColor", "labelColor" or "labelBackground".
    Q_INVOKABLE void setColor(const QString& field, const QColor& color, bool editing);
    // A keystroke in the label field; Return; the label controls going away.
    Q_INVOKABLE void typeLabel(const QString& text);
    Q_INVOKABLE void commitLabel();
    Q_INVOKABLE void closeLabel();
    bool labelPending() const { return m_debounce.pending(); }

    Q_INVOKABLE static QString thicknessText(double thickness) { return DividerRules::thicknessText(thickness); }
    Q_INVOKABLE static double lineHeight(double thickness) { return DividerRules::diagramLineHeight(thickness); }
    Q_INVOKABLE static double shadowHeight(double size) { return DividerRules::diagramShadowHeight(size); }

signals:
    void changed();

private:
    void commit(const DividerSettings& settings, bool editing);
    void timerFired();

    QPointer<EditorModel> m_editor;
    LabelDebounce m_debounce;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

}  // namespace tessary
