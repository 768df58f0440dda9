// The editor's side of its background work: which job the edit needs and when (BackgroundJobs),
// and the stills and waveforms the views show (StillsAndWaveforms). The privacy and face scans
// run only for desktop recordings whose style asks for them, voice isolation only while the
// edit has it on and the recording has a voice; nothing starts once the model is closed.
#include "editor/EditorModel.h"

namespace tessary {

void EditorModel::startBackgroundWork() {
    // After the first composition: the pictures the views need, then the jobs.
    loadMusicWaveform();
    m_media.loadCameraStill();
    ensurePrivacyScan();
    ensureFaceScan();
    loadWaveform();
    ensureVoiceIsolation();
}

void EditorModel::ensurePrivacyScan() {
    if (m_closed || !isDesktop()) return;
    const DesktopStyle style = desktopStyle(document());
    if (!style.hideSensitive && !style.hideFaces) return;
    m_jobs.ensurePrivacyScan(m_live.lookBox(), m_recording->sidecarSpan());
}

void EditorModel::ensureFaceScan() {
    if (m_closed || !isDesktop()) return;
    if (!desktopStyle(document()).faceTracking) return;
    m_jobs.ensureFaceScan(m_live.lookBox(), m_recording->sidecarSpan());
}

void EditorModel::ensureVoiceIsolation() {
    if (!document().voiceIsolation.value_or(false) || m_closed || !hasVoice()) return;
    m_jobs.ensureVoiceIsolation();
}

void EditorModel::generateTranscript(const QString& locale) {
    if (m_closed) return;
    m_jobs.generateTranscript(locale);
}

void EditorModel::cameraFrame(std::function<void(QImage)> done) {
    m_media.cameraFrame(m_playback.clock().sourceTime(), std::move(done));
}

void EditorModel::loadWaveform() {
    m_media.loadWaveform(EditPlayback::heardPath(document(), m_recording->moviePath), m_live.lookBox());
}

void EditorModel::loadMusicWaveform() { m_media.loadMusicWaveform(document().music); }

}  // namespace tessary
