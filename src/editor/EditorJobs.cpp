// The editor's side of its background jobs (BackgroundJobs): which job the edit needs and when.
// The privacy and face scans run only for desktop recordings whose style asks for them, voice
// isolation only while the edit has it on and the recording has a voice; nothing starts once
// the model is closed.
#include "editor/EditorModel.h"

namespace tessary {

void EditorModel::whenJobsEnd(bool includeScans, std::function<void()> then) {
    m_jobs.whenJobsEnd(includeScans, std::move(then));
}

void EditorModel::cancelJobs() {
    m_jobs.cancel();
    if (m_transitionPreview) *m_transitionPreview = true;
    m_transitionPreview.reset();
}

void EditorModel::startBackgroundWork() {
    // After the first composition: the pictures the views need, then the jobs.
    loadMusicWaveform();
    loadCameraStill();
    ensurePrivacyScan();
    ensureFaceScan();
    loadWaveform();
    ensureVoiceIsolation();
}

void EditorModel::ensurePrivacyScan() {
    if (m_closed || !isDesktop()) return;
    const DesktopStyle style = desktopStyle(m_storedDocument);
    if (!style.hideSensitive && !style.hideFaces) return;
    m_jobs.ensurePrivacyScan(m_lookBox);
}

void EditorModel::ensureFaceScan() {
    if (m_closed || !isDesktop()) return;
    if (!desktopStyle(m_storedDocument).faceTracking) return;
    m_jobs.ensureFaceScan(m_lookBox);
}

void EditorModel::ensureVoiceIsolation() {
    if (!m_storedDocument.voiceIsolation.value_or(false) || m_closed || !hasVoice()) return;
    m_jobs.ensureVoiceIsolation();
}

void EditorModel::generateTranscript(const QString& locale) {
    if (m_closed) return;
    m_jobs.generateTranscript(locale);
}

void EditorModel::cancelTranscript() { m_jobs.cancelTranscript(); }

QVariant EditorModel::transcribingValue() const {
    const auto t = transcribing();
    if (!t) return {};
    return QVariantMap{{QStringLiteral("status"), t->status},
                       {QStringLiteral("progress"), t->progress ? QVariant(*t->progress) : QVariant()}};
}

}  // namespace tessary
