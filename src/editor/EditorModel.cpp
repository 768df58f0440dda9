/*
 * Builds the editor's parts around one opened recording, joins them by signals, and takes them
 * down again in order. The constructor reads the sidecars, connects the parts and then starts the
 * load; from there the parts' signals are passed on as the model's own, while finished voice and
 * transcript jobs act on the edit. setDocument swaps the edit held by the history and tells
 * observers which fields differ. close ends the work and returns once the edit is written, and the
 * destructor falls back on it. screenPanel works out which part of the picture the camera leaves
 * free.
 */
#include "editor/EditorModel.h"

#include "editor/CaptionEdits.h"
#include "editor/QmlValue.h"

namespace tessary {

namespace {

// True for a camera as wide as the picture but not as high. The 0.001 margin absorbs rounding: a
// height of 0.9995 counts as full, so such a camera is no band.
bool isBand(const Rect& r) { return r.height() < 0.999 && r.width() > 0.999; }

}  // namespace

EditorModel::EditorModel(const QString& moviePath, QObject* parent)
    : QObject(parent),
      m_recording(std::make_shared<const OpenedRecording>(OpenedRecording::readSidecars(moviePath))),
      m_history(moviePath),
      m_playback(m_history, m_recording),
      m_live(m_history, m_recording, m_playback.player()),
      m_jobs(moviePath),
      m_media(m_jobs.pool(), m_recording) {
    // Connected before the load starts, so no signal the load causes is missed.
    connectParts();
    startLoad();
}

// Closing in the destructor's body matters: the members are still alive here, and close needs the
// history, the playback and the jobs.
EditorModel::~EditorModel() {
    if (!m_closed) close();
}

void EditorModel::close() {
    if (m_closed) return;
    // An open drag is committed so the last value the user saw is not lost.
    if (m_history.isDragging()) commitDrag(m_history.document(), m_history.dragAction());
    // Set before the parts are stopped: the scans, voice isolation and the transcript check this
    // flag, so a signal sent during the teardown cannot start them again.
    m_closed = true;
    m_playback.close();
    m_builds.stop();  // a rebuild still rendering lands nowhere
    m_jobs.cancel();
    m_media.close();
    m_export.stopSample();  // a size sample for the export sheet
    // The edit is on disk before the editor is gone: the same recording may be opened again at
    // once, or the application is quitting.
    m_history.saver().flush();
    // Comes after the drag's commit above, which can add an undo step of its own.
    m_history.clearUndo();
    m_builds.finishFirst();
}

void EditorModel::connectParts() {
    // The views hand the typed commands ids and document values as QML holds them.
    qml::registerConverters();
    // The parts' observed fields are the model's.
    connect(&m_history.saver(), &EditSaver::errorChanged, this, &EditorModel::saveErrorChanged);
    connect(&m_history.saver(), &EditSaver::notice, this, &EditorModel::notice);
    connect(&m_playback, &EditPlayback::isPlayingChanged, this, &EditorModel::isPlayingChanged);
    connect(&m_selected, &EditSelection::clipChanged, this, &EditorModel::selectionChanged);
    connect(&m_selected, &EditSelection::zoomChanged, this, &EditorModel::selectedZoomChanged);
    connect(&m_selected, &EditSelection::layoutChanged, this, &EditorModel::selectedLayoutChanged);
    connect(&m_selected, &EditSelection::sceneChanged, this, &EditorModel::selectedSceneChanged);
    connect(&m_selected, &EditSelection::transitionChanged, this, &EditorModel::selectedTransitionChanged);
    connect(&m_media, &StillsAndWaveforms::waveformChanged, this, &EditorModel::waveformChanged);
    connect(&m_media, &StillsAndWaveforms::musicWaveformChanged, this, &EditorModel::musicWaveformChanged);
    connect(&m_media, &StillsAndWaveforms::lookPictureChanged, this, &EditorModel::lookPictureChanged);
    connect(&m_export, &EditExport::progressChanged, this, &EditorModel::exportProgressChanged);
    connect(&m_jobs, &BackgroundJobs::privacyScanChanged, this, &EditorModel::privacyScanChanged);
    connect(&m_jobs, &BackgroundJobs::faceScanChanged, this, &EditorModel::faceScanChanged);
    connect(&m_jobs, &BackgroundJobs::privacyScanErrorChanged, this, &EditorModel::privacyScanErrorChanged);
    connect(&m_jobs, &BackgroundJobs::faceScanErrorChanged, this, &EditorModel::faceScanErrorChanged);
    connect(&m_jobs, &BackgroundJobs::voiceIsolationProgressChanged, this, &EditorModel::voiceIsolationProgressChanged);
    connect(&m_jobs, &BackgroundJobs::voiceIsolationErrorChanged, this, &EditorModel::voiceIsolationErrorChanged);
    connect(&m_jobs, &BackgroundJobs::transcribingChanged, this, &EditorModel::transcribingChanged);
    connect(&m_jobs, &BackgroundJobs::transcriptErrorChanged, this, &EditorModel::transcriptErrorChanged);
    connect(&m_jobs, &BackgroundJobs::lookChanged, this, &EditorModel::redrawFrame);
    connect(&m_jobs, &BackgroundJobs::privacyStored, this, &EditorModel::picturesChanged);
    // The job may end after the edit has switched voice isolation off; the check then leaves the
    // sound as it is.
    connect(&m_jobs, &BackgroundJobs::voiceReady, this, [this] {
        // The mix and the waveform now use the isolated voice.
        if (document().voiceIsolation.value_or(false)) voiceChanged();
    });
    connect(&m_jobs, &BackgroundJobs::transcriptReady, this,
            [this](const std::vector<CaptionWord>& words, const QString& locale) {
                // Reads the document when the words arrive, not when the job began, so edits made
                // during the transcription are kept. Going through apply makes the transcript one
                // undo step and saves it.
                apply(CaptionEdits::withTranscript(document(), words, locale.toStdString()),
                      QStringLiteral("Generate Transcript"));
            });
    // The video's size follows the document's shape, the screen size and the orientation.
    connect(this, &EditorModel::aspectChanged, this, &EditorModel::videoSizeChanged);
    connect(this, &EditorModel::screenSizeChanged, this, &EditorModel::videoSizeChanged);
    connect(this, &EditorModel::isLandscapeChanged, this, &EditorModel::videoSizeChanged);
}

// --- The timeline's view state.

void EditorModel::setTimelineZoom(double zoom) {
    // Returning on an equal value also stops a view that writes back what it was just notified of
    // from going round in a loop.
    if (zoom == m_timeline.zoom) return;
    m_timeline.zoom = zoom;
    emit timelineZoomChanged();
}

void EditorModel::setIsCutting(bool cutting) {
    if (cutting == m_timeline.cutting) return;
    m_timeline.cutting = cutting;
    emit isCuttingChanged();
}

void EditorModel::setIsMovingCut(bool moving) {
    if (moving == m_timeline.movingCut) return;
    m_timeline.movingCut = moving;
    emit isMovingCutChanged();
}

// --- The document.

void EditorModel::setDocument(const EditDocument& document) {
    const EditDocument& old = m_history.document();
    if (document == old) return;
    // The differences are taken now because `old` refers to the history's own document, which the
    // call to setDocument below replaces.
    const bool segments = old.segments != document.segments;
    const bool zooms = old.zooms != document.zooms;
    const bool fullscreens = old.fullscreens != document.fullscreens;
    const bool music = old.music != document.music;
    const bool aspect = old.aspect != document.aspect;
    const bool volume = old.volume != document.volume;
    const bool cursor = old.cursor != document.cursor;
    const bool scenes = old.scenes != document.scenes;
    const bool transitions = old.transitions != document.transitions;
    m_history.setDocument(document);
    // Sent only after the new document is in place, so a slot that reads the model sees the new
    // values.
    if (segments) emit segmentsChanged();
    if (zooms) emit zoomRegionsChanged();
    if (fullscreens) emit layoutRegionsChanged();
    if (music) emit musicChanged();
    if (aspect) emit aspectChanged();
    if (volume) emit volumeChanged();
    if (cursor) emit cursorSettingsChanged();
    if (scenes) emit sceneRegionsChanged();
    if (transitions) emit transitionsChanged();
    // Follows the field signals and is the sole notice for fields not compared above: switching
    // voiceIsolation alone emits just this one.
    emit documentChanged();
}

DesktopStyle EditorModel::desktopStyle(const EditDocument& document) const {
    return editedDesktopStyle(document, m_recording->sources);
}

// Gives the panel as fractions of the picture. The whole picture is returned when there is no
// camera track, no camera at time t, or a camera that is not a full-width band.
Rect EditorModel::screenPanel(double t) const {
    const Rect whole{0, 0, 1, 1};
    if (!m_recording->cameraTrack || m_recording->cameraTrack->empty()) return whole;
    const auto r = cameraRect(*m_recording->cameraTrack, t);
    if (!r || !isBand(*r)) return whole;
    // Camera at the bottom: with its top at 0.6, the screen is the area above, from 0 to 0.6.
    if (r->minY() > 0.001) return Rect{0, 0, 1, r->minY()};
    // Camera at the top: if it ends at 0.4, the screen starts there and is 0.6 high.
    return Rect{0, r->maxY(), 1, 1 - r->maxY()};
}

}  // namespace tessary

#include "moc_EditorModel.cpp"
#include "moc_PlaybackClock.cpp"
#include "moc_TimelineHover.cpp"
