/*
 * Passes voice settings between the section and the editor's document, and supplies the fixed
 * presets and icon names. The model holds no copy of the settings: getters read the document, and
 * the editor's signals are forwarded as changed so that bindings read again.
 */
#include "ui/editor/inspector/VoiceSectionModel.h"

#include "effects/VoiceIsolation.h"
#include "ui/chrome/ClockText.h"

#include <QVariantMap>

#include <cmath>

namespace tessary {

void VoiceSectionModel::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // Without this, an editor that was replaced but still lives would keep firing changed here.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        connect(editor, &EditorModel::documentChanged, this, &VoiceSectionModel::changed);
        connect(editor, &EditorModel::hasVoiceChanged, this, &VoiceSectionModel::changed);
    }
    emit changed();
}

bool VoiceSectionModel::offersIsolation() const { return m_editor && m_editor->hasVoice() && VoiceIsolation::isAvailable(); }

void VoiceSectionModel::setIsolation(bool on) {
    if (!m_editor) return;
    EditDocument next = m_editor->document();
    // Off is stored as an absent value, not as false; isolation() reads both as off.
    next.voiceIsolation = on ? std::optional<bool>(true) : std::nullopt;
    m_editor->apply(std::move(next),
                    on ? QStringLiteral("Turn On Voice Isolation") : QStringLiteral("Turn Off Voice Isolation"));
}

QVariantList VoiceSectionModel::presets() {
    QVariantList list;
    // Zero is labelled by word, the others as percentages, so 0.5 reads "50%".
    for (double value : {0.0, 0.5, 1.0, 1.5, 2.0})
        list.append(QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("label"), value == 0 ? QStringLiteral("Mute") : ClockText::percent(value)}});
    return list;
}

bool VoiceSectionModel::presetSelected(double volume, double preset) { return std::abs(volume - preset) < 0.005; }

QString VoiceSectionModel::symbol(double volume) {
    // Volumes below 1 % already get the muted icon, not just exact zero.
    return volume < 0.01 ? QStringLiteral("speaker.slash.fill") : QStringLiteral("waveform");
}

}  // namespace tessary

#include "moc_VoiceSectionModel.cpp"
