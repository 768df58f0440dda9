#pragma once

#include "editor/EditorModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The voice section's view of the edit: the voice volume with its presets and the voice
// isolation switch. The volume goes through EditorModel::setVolume; the switch commits a copy
// of the edit with isolation on (true) or off (absent), which starts or drops the cleanup job
// in the model. GUI thread only.
class VoiceSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool isolation READ isolation NOTIFY changed)
    // The isolation controls exist: the recording has a voice and the cleanup filters exist.
    Q_PROPERTY(bool offersIsolation READ offersIsolation NOTIFY changed)

public:
    explicit VoiceSectionModel(QObject* parent = nullptr) : QObject(parent) {}

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    double volume() const { return m_editor ? m_editor->document().volume : 1.0; }
    bool isolation() const { return m_editor && m_editor->document().voiceIsolation.value_or(false); }
    bool offersIsolation() const;

    Q_INVOKABLE void setIsolation(bool on);

    // The preset volumes with their labels: [{value, label}] ("Mute", "50%", ... "200%").
    Q_INVOKABLE static QVariantList presets();
    // A preset is selected while the volume is within 0.005 of it.
    Q_INVOKABLE static bool presetSelected(double volume, double preset);
    // Above 100 % (by more than half a percent) the value is shown as a warning.
    Q_INVOKABLE static bool loud(double volume) { return volume > 1.005; }
    Q_INVOKABLE static QString symbol(double volume);

signals:
    void changed();

private:
    QPointer<EditorModel> m_editor;
};

}  // namespace tessary
