#include "editor/EditorModel.h"

#include "document/SidecarFile.h"
#include "editor/EditorLog.h"
#include "effects/ScrubAudio.h"
#include "effects/VoiceIsolation.h"
#include "render/EditRenderer.h"

#include <QSizeF>
#include <QUndoStack>

#include <algorithm>

namespace tessary {

namespace {

std::optional<Uuid> parseId(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return Uuid::parse(text.toStdString());
}

QString idText(const std::optional<Uuid>& id) { return id ? QString::fromStdString(id->toString()) : QString(); }

template <class T>
std::optional<T> findId(const std::vector<T>& list, const std::optional<Uuid>& id) {
    if (!id) return std::nullopt;
    for (const auto& item : list)
        if (item.id == *id) return item;
    return std::nullopt;
}

bool isBand(const Rect& r) { return r.height() < 0.999 && r.width() > 0.999; }

}  // namespace

EditorModel::EditorModel(const QString& moviePath, QObject* parent)
    : QObject(parent),
      m_recording(std::make_shared<const OpenedRecording>(OpenedRecording::readSidecars(moviePath))),
      m_jobs(moviePath) {
    m_hostClock.start();
    m_scrubAudio = std::make_unique<ScrubAudio>();
    m_pool.setMaxThreadCount(2);
    m_frameBuilder = [](const FrameInputs& in) -> std::shared_ptr<FrameFunction> {
        return lookComposition(in.document, *in.composition, in.lookBox, in.cameraTrack, in.cursorTimeline, in.sources,
                               in.renderSize, in.frameRate, in.relayout, in.desktopCompositor)
            .renderer;
    };
    connect(&m_export, &EditExport::progressChanged, this, &EditorModel::exportProgressChanged);
    connect(&m_player, &EditPlayer::statusChanged, this,
            [this] { assign(m_isPlaying, m_player.status() != PlaybackStatus::paused, &EditorModel::isPlayingChanged); });
    connectCommands();
    startLoad();
}

EditorModel::~EditorModel() {
    if (!m_closed) close();
    // Background work holds no pointer to the model once it has been handed back, but it must
    // not outlive the members it reads from.
    m_pool.waitForDone();
}

bool EditorModel::isWorking() const { return m_pool.activeThreadCount() > 0; }

void EditorModel::close() {
    if (m_closed) return;
    // An open drag is committed so the last value the user saw is not lost.
    if (m_documentAtDragStart) commitDrag(m_storedDocument, m_dragAction);
    m_closed = true;
    m_player.pause();
    if (m_timeObserver) disconnect(*m_timeObserver);
    m_timeObserver.reset();
    ++m_rebuildGeneration;  // a rebuild still rendering lands nowhere
    m_pool.clear();
    cancelJobs();
    m_export.stopSample();  // a size sample for the export sheet
    m_scrubAudio->shutDown();
    m_player.clear();
    if (m_undoStack) m_undoStack->clear();
    finishFirstBuild();
}

void EditorModel::setUndoStack(QUndoStack* stack) { m_undoStack = stack; }

// --- Fields.

void EditorModel::setWaveform(QList<float> peaks) { assign(m_waveform, peaks, &EditorModel::waveformChanged); }
void EditorModel::setTimelineZoom(double zoom) { assign(m_timelineZoom, zoom, &EditorModel::timelineZoomChanged); }
void EditorModel::setLookPicture(const QImage& picture) {
    // Pictures compare by identity: comparing pixels would cost more than the refresh it saves.
    if (picture.cacheKey() == m_lookPicture.cacheKey()) return;
    m_lookPicture = picture;
    emit lookPictureChanged();
}
void EditorModel::setMusicWaveform(QList<float> peaks) {
    assign(m_musicWaveform, peaks, &EditorModel::musicWaveformChanged);
}
void EditorModel::setIsCutting(bool cutting) { assign(m_isCutting, cutting, &EditorModel::isCuttingChanged); }
void EditorModel::setIsMovingCut(bool moving) { assign(m_isMovingCut, moving, &EditorModel::isMovingCutChanged); }

QVariant EditorModel::screenSizeValue() const {
    const auto size = screenSize();
    return size ? QVariant(QSizeF(size->width, size->height)) : QVariant();
}
QVariant EditorModel::voiceIsolationProgressValue() const {
    return voiceIsolationProgress() ? QVariant(*voiceIsolationProgress()) : QVariant();
}
QVariant EditorModel::voiceIsolationErrorValue() const {
    return voiceIsolationError() ? QVariant(*voiceIsolationError()) : QVariant();
}
QVariant EditorModel::transcriptErrorValue() const { return transcriptError() ? QVariant(*transcriptError()) : QVariant(); }
QString EditorModel::selectionText() const { return idText(m_selection); }
void EditorModel::setSelectionText(const QString& id) { setSelection(parseId(id)); }
QString EditorModel::selectedZoomText() const { return idText(m_selectedZoom); }
void EditorModel::setSelectedZoomText(const QString& id) { setSelectedZoom(parseId(id)); }
QString EditorModel::selectedLayoutText() const { return idText(m_selectedLayout); }
void EditorModel::setSelectedLayoutText(const QString& id) { setSelectedLayout(parseId(id)); }
QString EditorModel::selectedSceneText() const { return idText(m_selectedScene); }
void EditorModel::setSelectedSceneText(const QString& id) { setSelectedScene(parseId(id)); }
QString EditorModel::selectedTransitionText() const { return idText(m_selectedTransition); }
void EditorModel::setSelectedTransitionText(const QString& id) { setSelectedTransition(parseId(id)); }

// --- The document and its views.

void EditorModel::setDocument(const EditDocument& document) {
    if (document == m_storedDocument) return;
    const EditDocument& old = m_storedDocument;
    const bool segments = old.segments != document.segments;
    const bool zooms = old.zooms != document.zooms;
    const bool fullscreens = old.fullscreens != document.fullscreens;
    const bool music = old.music != document.music;
    const bool aspect = old.aspect != document.aspect;
    const bool volume = old.volume != document.volume;
    const bool cursor = old.cursor != document.cursor;
    const bool scenes = old.scenes != document.scenes;
    const bool transitions = old.transitions != document.transitions;
    m_storedDocument = document;
    if (segments) emit segmentsChanged();
    if (zooms) emit zoomRegionsChanged();
    if (fullscreens) emit layoutRegionsChanged();
    if (music) emit musicChanged();
    if (aspect) emit aspectChanged();
    if (volume) emit volumeChanged();
    if (cursor) emit cursorSettingsChanged();
    if (scenes) emit sceneRegionsChanged();
    if (transitions) emit transitionsChanged();
    emit documentChanged();
}

bool EditorModel::isDesktop() const { return m_recording->isDesktop(); }

bool EditorModel::hasSplit() const { return m_recording->hasSplit(); }

QString EditorModel::heardPath() const {
    if (m_storedDocument.voiceIsolation.value_or(false) && VoiceIsolation::isReady(m_recording->moviePath))
        return VoiceIsolation::sidecarPath(m_recording->moviePath);
    return m_recording->moviePath;
}

DesktopStyle EditorModel::desktopStyle(const EditDocument& document) const {
    return editedDesktopStyle(document, m_recording->sources);
}

// --- Selection.

std::optional<ZoomRegion> EditorModel::selectedZoomRegion() const { return findId(zoomRegions(), m_selectedZoom); }
std::optional<LayoutRegion> EditorModel::selectedLayoutRegion() const { return findId(layoutRegions(), m_selectedLayout); }
std::optional<SceneRegion> EditorModel::selectedSceneRegion() const { return findId(sceneRegions(), m_selectedScene); }
std::optional<CutTransition> EditorModel::selectedCutTransition() const {
    return findId(transitions(), m_selectedTransition);
}
std::optional<Segment> EditorModel::selectedSegment() const { return findId(segments(), m_selection); }

void EditorModel::setSelection(std::optional<Uuid> id) {
    assign(m_selection, id, &EditorModel::selectionChanged);
    // Runs also for the same id again: a clip picked again still clears the other selections.
    if (m_selection && m_selectedZoom) setSelectedZoom(std::nullopt);
    if (m_selection && m_selectedLayout) setSelectedLayout(std::nullopt);
    if (m_selection && m_selectedScene) setSelectedScene(std::nullopt);
    if (m_selection && m_selectedTransition) setSelectedTransition(std::nullopt);
}

void EditorModel::seekInto(double start, double end, double ramp, double cap) {
    const double p = m_clock.sourceTime();
    if (p < start + ramp || p > end - ramp) seek(std::min(end, start + std::min((end - start) * 0.5, cap)));
}

void EditorModel::setSelectedZoom(std::optional<Uuid> id) {
    const auto previous = m_selectedZoom;
    assign(m_selectedZoom, id, &EditorModel::selectedZoomChanged);
    if (id == previous) return;
    const auto zoom = selectedZoomRegion();
    if (!zoom) return;
    setSelection(std::nullopt);
    setSelectedTransition(std::nullopt);
    setSelectedLayout(std::nullopt);
    setSelectedScene(std::nullopt);
    seekInto(zoom->start, zoom->end, 0.3, 0.65);
}

void EditorModel::setSelectedLayout(std::optional<Uuid> id) {
    const auto previous = m_selectedLayout;
    assign(m_selectedLayout, id, &EditorModel::selectedLayoutChanged);
    if (id == previous) return;
    const auto region = selectedLayoutRegion();
    if (!region) return;
    setSelection(std::nullopt);
    setSelectedTransition(std::nullopt);
    setSelectedZoom(std::nullopt);
    setSelectedScene(std::nullopt);
    const double d = region->transition.value_or(0.5);
    seekInto(region->start, region->end, d, d + 0.1);
}

void EditorModel::setSelectedScene(std::optional<Uuid> id) {
    const auto previous = m_selectedScene;
    assign(m_selectedScene, id, &EditorModel::selectedSceneChanged);
    if (id == previous) return;
    const auto region = selectedSceneRegion();
    if (!region) return;
    setSelection(std::nullopt);
    setSelectedTransition(std::nullopt);
    setSelectedZoom(std::nullopt);
    setSelectedLayout(std::nullopt);
    const double d = region->transition.value_or(0.6);
    seekInto(region->start, region->end, d, d + 0.1);
}

void EditorModel::setSelectedTransition(std::optional<Uuid> id) {
    const auto previous = m_selectedTransition;
    assign(m_selectedTransition, id, &EditorModel::selectedTransitionChanged);
    if (id == previous) return;
    const auto transition = selectedCutTransition();
    if (!transition) return;
    setSelection(std::nullopt);
    setSelectedZoom(std::nullopt);
    setSelectedLayout(std::nullopt);
    setSelectedScene(std::nullopt);
    const auto placed = m_storedDocument.placed(*transition);
    if (!placed) return;
    double t = placed->time;
    switch (transition->place) {
    case CutTransition::Place::start: t += 0.3 * placed->length; break;
    case CutTransition::Place::cut: t -= 0.15 * placed->length; break;
    case CutTransition::Place::end: t -= 0.3 * placed->length; break;
    }
    t = std::clamp(t, 0.0, std::max(0.0, m_storedDocument.outputDuration() - 0.02));
    seek(m_storedDocument.sourceTime(t));
}

Rect EditorModel::screenPanel(double t) const {
    const Rect whole{0, 0, 1, 1};
    if (!m_recording->cameraTrack || m_recording->cameraTrack->empty()) return whole;
    const auto r = cameraRect(*m_recording->cameraTrack, t);
    if (!r || !isBand(*r)) return whole;
    if (r->minY() > 0.001) return Rect{0, 0, 1, r->minY()};
    return Rect{0, r->maxY(), 1, 1 - r->maxY()};
}

}  // namespace tessary

#include "moc_EditorModel.cpp"
#include "moc_PlaybackClock.cpp"
#include "moc_TimelineHover.cpp"
