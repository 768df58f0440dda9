#pragma once

#include "editor/BackgroundJobs.h"
#include "editor/CompositionBuilds.h"
#include "editor/EditExport.h"
#include "editor/EditHistory.h"
#include "editor/EditPlayback.h"
#include "editor/EditSelection.h"
#include "editor/LiveRenderState.h"
#include "editor/RegionEdits.h"
#include "editor/StillsAndWaveforms.h"
#include "editor/TimelineHover.h"

#include <QSizeF>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

namespace tessary {

class Settings;

// The editor's model of one open recording: the facade the views and the application use over
// the editor's parts (docs/architecture.md, "The editor"). Its own code is the commit point every
// change of the edit goes through (undo, save, live push, rebuild or redraw) and the commands,
// document transforms applied through it. GUI thread only; the parts name their own threads.
// Every property notifies only on a real change; an absent value differs from an empty one.
class EditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double sourceDuration READ sourceDuration NOTIFY sourceDurationChanged)
    Q_PROPERTY(bool sourceDamaged READ sourceDamaged NOTIFY sourceDamagedChanged)
    Q_PROPERTY(QVariant unplayable READ unplayableValue NOTIFY unplayableChanged)
    Q_PROPERTY(QVariant unreadableEdit READ unreadableEditValue NOTIFY unreadableEditChanged)
    Q_PROPERTY(bool hasCursorTimeline READ hasCursorTimeline NOTIFY cursorTimelineChanged)
    // The desktop drew the pointer into the recording's pictures (a Wayland session's portal).
    Q_PROPERTY(bool pointerInPicture READ pointerInPicture NOTIFY cursorTimelineChanged)
    Q_PROPERTY(QList<float> waveform READ waveform NOTIFY waveformChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(QVariant exportProgress READ exportProgressValue NOTIFY exportProgressChanged)
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(double timelineZoom READ timelineZoom WRITE setTimelineZoom NOTIFY timelineZoomChanged)
    Q_PROPERTY(QImage lookPicture READ lookPicture NOTIFY lookPictureChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape NOTIFY isLandscapeChanged)
    Q_PROPERTY(QVariant screenSize READ screenSizeValue NOTIFY screenSizeChanged)
    Q_PROPERTY(int recordedFPS READ recordedFPS NOTIFY recordedFPSChanged)
    Q_PROPERTY(QList<float> musicWaveform READ musicWaveform NOTIFY musicWaveformChanged)
    Q_PROPERTY(bool isCutting READ isCutting WRITE setIsCutting NOTIFY isCuttingChanged)
    Q_PROPERTY(bool hasVoice READ hasVoice NOTIFY hasVoiceChanged)
    Q_PROPERTY(QVariant voiceIsolationProgress READ voiceIsolationProgressValue NOTIFY voiceIsolationProgressChanged)
    Q_PROPERTY(QVariant voiceIsolationError READ voiceIsolationErrorValue NOTIFY voiceIsolationErrorChanged)
    Q_PROPERTY(bool isMovingCut READ isMovingCut NOTIFY isMovingCutChanged)
    Q_PROPERTY(QVariant transcriptError READ transcriptErrorValue NOTIFY transcriptErrorChanged)
    Q_PROPERTY(QString selectedZoom READ selectedZoomText WRITE setSelectedZoomText NOTIFY selectedZoomChanged)
    Q_PROPERTY(QString selectedLayout READ selectedLayoutText WRITE setSelectedLayoutText NOTIFY selectedLayoutChanged)
    Q_PROPERTY(QString selectedScene READ selectedSceneText WRITE setSelectedSceneText NOTIFY selectedSceneChanged)
    Q_PROPERTY(QString selectedTransition READ selectedTransitionText WRITE setSelectedTransitionText NOTIFY
                   selectedTransitionChanged)
    Q_PROPERTY(QVariant privacyScan READ privacyScanValue NOTIFY privacyScanChanged)
    Q_PROPERTY(QVariant faceScan READ faceScanValue NOTIFY faceScanChanged)
    Q_PROPERTY(QVariant saveError READ saveErrorValue NOTIFY saveErrorChanged)
    Q_PROPERTY(QVariant rebuildError READ rebuildErrorValue NOTIFY rebuildErrorChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double outputDuration READ outputDuration NOTIFY segmentsChanged)
    Q_PROPERTY(bool isDesktop READ isDesktop CONSTANT)
    Q_PROPERTY(bool hasSplit READ hasSplit CONSTANT)
    Q_PROPERTY(tessary::PlaybackClock* clock READ clock CONSTANT)
    Q_PROPERTY(tessary::TimelineHover* hover READ hover CONSTANT)
    Q_PROPERTY(QVariant commonSpeed READ commonSpeedValue NOTIFY segmentsChanged)
    Q_PROPERTY(bool canAddScenes READ canAddScenes CONSTANT)
    Q_PROPERTY(bool canFullscreen READ canFullscreen CONSTANT)
    Q_PROPERTY(QStringList sceneKinds READ sceneKindNames CONSTANT)
    Q_PROPERTY(QSizeF videoSize READ videoSizeValue NOTIFY videoSizeChanged)
    Q_PROPERTY(QVariant transcribing READ transcribingValue NOTIFY transcribingChanged)
    Q_PROPERTY(QVariant privacyScanError READ privacyScanErrorValue NOTIFY privacyScanErrorChanged)
    Q_PROPERTY(QVariant faceScanError READ faceScanErrorValue NOTIFY faceScanErrorChanged)

public:
    using FrameInputs = LiveRenderState::FrameInputs;
    using FrameFunctionBuilder = LiveRenderState::FrameFunctionBuilder;

    // Opens `moviePath`: sidecars at once, the rest in the background; unreadable parts default.
    explicit EditorModel(const QString& moviePath, QObject* parent = nullptr);
    ~EditorModel() override;

    // Stops all work, commits an open drag, waits for its saving, empties player and undo.
    Q_INVOKABLE void close();
    bool isLoaded() const { return m_loaded; }
    // Loading, a composition build or a save still running.
    bool isWorking() const { return m_builds.isWorking() || m_history.saver().isSaving(); }
    void setFrameFunctionBuilder(FrameFunctionBuilder builder) { m_live.setFrameFunctionBuilder(std::move(builder)); }
    void setUndoStack(QUndoStack* stack) { m_history.setUndoStack(stack); }
    QUndoStack* undoStack() const { return m_history.undoStack(); }

    // --- The recording as opened.
    QString moviePath() const { return m_recording->moviePath; }
    const std::shared_ptr<const OpenedRecording>& recording() const { return m_recording; }
    const std::optional<std::vector<CameraRegion>>& cameraTrack() const { return m_recording->cameraTrack; }
    const std::optional<SourceInfo>& sources() const { return m_recording->sources; }
    std::shared_ptr<const CursorTimeline> cursorTimeline() const { return m_recording->cursorTimeline; }
    bool hasCursorTimeline() const { return m_recording->cursorTimeline != nullptr; }
    bool pointerInPicture() const { return m_recording->sources && m_recording->sources->pointerInPicture; }
    double sourceDuration() const { return m_recording->duration().value_or(0.0); }
    bool sourceDamaged() const { return m_recording->truncated(); }
    // Once loaded, what is wrong with a movie that cannot be played, in words for the user: it
    // cannot be opened, is not a movie, or holds no picture or sound (a take stopped before its
    // first media). Absent while loading and for a movie that plays.
    const std::optional<QString>& unplayable() const { return m_unplayable; }
    // Once loaded, in words for the user: the stored edit could not be read, so a fresh one
    // opened, and where the old file was kept. Absent when there was none or it was read.
    const std::optional<QString>& unreadableEdit() const { return m_unreadableEdit; }
    bool isLandscape() const { return m_recording->isLandscape(); }
    std::optional<Size> screenSize() const { return m_recording->screenSize(); }
    int recordedFPS() const { return m_recording->recordedFPS(); }
    bool hasVoice() const { return m_recording->voiceTrack().has_value(); }
    const std::map<FullscreenTarget, Size>& sourceSizes() const { return m_recording->sourceSizes; }
    bool isDesktop() const { return m_recording->isDesktop(); }
    bool canAddScenes() const { return isDesktop(); }
    bool hasSplit() const { return m_recording->hasSplit(); }
    bool canFullscreen() const { return hasSplit(); }

    // --- The parts.
    EditPlayback& playback() { return m_playback; }
    const LiveRenderState& live() const { return m_live; }
    const std::shared_ptr<LookBox>& lookBox() const { return m_live.lookBox(); }
    const std::shared_ptr<GainBox>& gain() const { return m_live.gain(); }
    const std::shared_ptr<GainBox>& musicGain() const { return m_live.musicGain(); }
    StillsAndWaveforms& media() { return m_media; }
    BackgroundJobs& jobs() { return m_jobs; }
    EditPlayer* player() { return &m_playback.player(); }
    PlaybackClock* clock() { return &m_playback.clock(); }
    TimelineHover* hover() { return &m_hover; }
    QList<float> waveform() const { return m_media.waveform(); }
    QList<float> musicWaveform() const { return m_media.musicWaveform(); }
    QImage lookPicture() const { return m_media.lookPicture(); }
    void cameraFrame(std::function<void(QImage)> done);
    double timelineZoom() const { return m_timeline.zoom; }
    void setTimelineZoom(double zoom);
    bool isCutting() const { return m_timeline.cutting; }
    void setIsCutting(bool cutting);
    bool isMovingCut() const { return m_timeline.movingCut; }
    void setIsMovingCut(bool moving);

    // --- Export (EditorModelExport.cpp): waits for the jobs the picture needs, then EditExport
    // writes the committed edit off the GUI thread. Closing the model does not stop an export.
    std::optional<double> exportProgress() const { return m_export.progress(); }
    void exportEdit(const ExportOptions& options, OutputSettings::Codec codec, const QString& path,
                    std::function<void(Status<ExportError>)> done);
    void cancelExport() { m_export.cancel(); }
    // A new render state for an export of `document`, with the scan results and voice activity.
    std::shared_ptr<LookBox> exportLookBox(const EditDocument& document) const;
    // Bytes per second an export writes, measured on kRateSampleSeconds of the edit's middle.
    void measureExportRate(const ExportOptions& options, OutputSettings::Codec codec,
                           std::function<void(std::optional<double>)> done);
    static constexpr double kRateSampleSeconds = 2.0;

    // --- Background jobs (EditorJobs.cpp, BackgroundJobs).
    std::optional<BackgroundJobs::Transcribing> transcribing() const { return m_jobs.transcribing(); }
    std::optional<QString> transcriptError() const { return m_jobs.transcriptError(); }
    std::optional<double> privacyScan() const { return m_jobs.privacyScan(); }
    std::optional<double> faceScan() const { return m_jobs.faceScan(); }
    std::optional<QString> privacyScanError() const { return m_jobs.privacyScanError(); }
    bool isPrivacyScanning() const { return m_jobs.isPrivacyScanning(); }
    bool isIsolatingVoice() const { return m_jobs.isIsolatingVoice(); }
    void ensurePrivacyScan();
    void ensureFaceScan();
    Q_INVOKABLE void generateTranscript(const QString& locale);
    Q_INVOKABLE void cancelTranscript() { m_jobs.cancelTranscript(); }
    void whenJobsEnd(bool includeScans, std::function<void()> then) { m_jobs.whenJobsEnd(includeScans, std::move(then)); }

    // --- The last failed save (cleared by the page once shown) and composition build.
    std::optional<QString> saveError() const { return m_history.saver().error(); }
    Q_INVOKABLE void clearSaveError() { m_history.saver().clearError(); }
    std::optional<QString> rebuildError() const { return m_builds.error(); }

    // --- The edit document. Setting it notifies the parts that changed; no undo, no save.
    const EditDocument& document() const { return m_history.document(); }
    void setDocument(const EditDocument& document);
    const std::vector<Segment>& segments() const { return document().segments; }
    std::vector<ZoomRegion> zoomRegions() const { return document().zooms.value_or(std::vector<ZoomRegion>{}); }
    std::vector<LayoutRegion> layoutRegions() const { return document().fullscreens.value_or(std::vector<LayoutRegion>{}); }
    std::vector<SceneRegion> sceneRegions() const { return document().scenes.value_or(std::vector<SceneRegion>{}); }
    std::vector<CutTransition> transitions() const { return document().transitions.value_or(std::vector<CutTransition>{}); }
    std::optional<MusicSettings> music() const { return document().music; }
    double volume() const { return document().volume; }
    std::optional<OutputAspect> aspect() const { return document().aspect; }
    CursorSettings cursorSettings() const { return document().cursorSettings(); }
    double outputDuration() const { return document().outputDuration(); }
    DesktopStyle desktopStyle(const EditDocument& document) const;
    std::vector<double> clickTimes(const EditDocument& document) const;

    // --- The commit point (EditorModelCommit.cpp): `document` becomes the edit as one undo step
    // `action`, is saved, and shown by a redraw or a rebuild. An equal document does nothing.
    void apply(EditDocument document, const QString& action);
    // A drag shows live values without undo or save and commits `final` once at its end.
    void dragUpdate(const EditDocument& document, const QString& action);
    void commitDrag(EditDocument final, const QString& action);
    bool isDragging() const { return m_history.isDragging(); }

    // --- Playback (EditPlayback).
    bool isPlaying() const { return m_playback.isPlaying(); }
    Q_INVOKABLE void togglePlay() { m_playback.togglePlay(); }
    void seek(double sourceSeconds, std::function<void()> done = {}) { m_playback.seek(sourceSeconds, std::move(done)); }
    Q_INVOKABLE void seekTo(double sourceSeconds) { seek(sourceSeconds); }
    Q_INVOKABLE void scrub(double sourceSeconds) { m_playback.scrub(sourceSeconds); }
    Q_INVOKABLE void peek(double sourceSeconds) { m_playback.peek(sourceSeconds); }
    Q_INVOKABLE void endPeek() { m_playback.endPeek(); }
    Q_INVOKABLE double livePlayheadTime() const { return m_playback.livePlayheadTime(); }
    int seeksInFlight() const { return m_playback.seeksInFlight(); }
    Q_INVOKABLE void previewTransition(const Uuid& id) { m_playback.previewTransition(id); }
    Q_INVOKABLE void jumpToPreviousCut() { m_playback.jumpToPreviousCut(); }
    Q_INVOKABLE void jumpToNextCut() { m_playback.jumpToNextCut(); }

    // --- Selection (EditorModelSelection.cpp).
    std::optional<Uuid> selection() const { return m_selected.clip(); }
    void setSelection(std::optional<Uuid> id);
    std::optional<Uuid> selectedZoom() const { return m_selected.zoom(); }
    void setSelectedZoom(std::optional<Uuid> id);
    std::optional<Uuid> selectedLayout() const { return m_selected.layout(); }
    void setSelectedLayout(std::optional<Uuid> id);
    std::optional<Uuid> selectedScene() const { return m_selected.scene(); }
    void setSelectedScene(std::optional<Uuid> id);
    std::optional<Uuid> selectedTransition() const { return m_selected.transition(); }
    void setSelectedTransition(std::optional<Uuid> id);
    std::optional<ZoomRegion> selectedZoomRegion() const;
    std::optional<LayoutRegion> selectedLayoutRegion() const;
    std::optional<SceneRegion> selectedSceneRegion() const;
    std::optional<CutTransition> selectedCutTransition() const;
    std::optional<Segment> selectedSegment() const;
    // The part of the recorded picture that shows the screen at source time t.
    Rect screenPanel(double sourceSeconds) const;

    // --- Editing commands (EditorModelSegments/Transitions/Regions/Settings/Playhead.cpp). A
    // request naming nothing that exists does nothing; one without room or sense at its place
    // beeps and changes nothing; values the edit file cannot hold are ignored.
    using Beeper = std::function<void()>;
    void setBeeper(Beeper beeper) { m_beeper = std::move(beeper); }
    // Remembers the last transition kind and the desktop style; not owned, may be null.
    void setSettings(Settings* settings) { m_settings = settings; }
    Settings* settings() const { return m_settings; }

    Q_INVOKABLE double snappedCutTime(double sourceSeconds, double tolerance) const;
    Q_INVOKABLE void split(double sourceSeconds);
    Q_INVOKABLE void mergeWithPrevious(const Uuid& clip);
    Q_INVOKABLE void removeCut(const Uuid& after);
    Q_INVOKABLE void moveCut(const Uuid& after, double sourceSeconds, bool editing);
    Q_INVOKABLE void toggleRemoved(std::optional<Uuid> clip);
    Q_INVOKABLE void removeAllCuts();
    Q_INVOKABLE void setSpeed(double speed, const Uuid& clip);
    Q_INVOKABLE void setSpeedForAll(double speed);
    std::optional<double> commonSpeed() const;
    Q_INVOKABLE void setVolume(double volume, bool editing);

    std::optional<TransitionSpot> nearestTransitionSpot(double sourceSeconds) const;
    Q_INVOKABLE QVariant transitionSpot(double sourceSeconds) const;
    void addTransition(CutTransition::Place place, std::optional<Uuid> into, std::optional<TransitionKind> kind);
    Q_INVOKABLE void setTransition(const CutTransition& transition, bool editing);
    Q_INVOKABLE void removeTransition(const Uuid& id);
    TransitionKind lastTransitionKind() const;

    std::vector<SceneKind> sceneKinds() const;
    Q_INVOKABLE void addZoom(double sourceSeconds);
    void addLayout(double sourceSeconds, FullscreenTarget target);
    void addScene(double sourceSeconds, std::optional<SceneKind> kind);
    Q_INVOKABLE void setZoom(const ZoomRegion& zoom, bool editing);
    Q_INVOKABLE void setLayout(const LayoutRegion& region, bool editing);
    Q_INVOKABLE void setScene(const SceneRegion& region, bool editing);
    Q_INVOKABLE void removeZoom(const Uuid& id);
    Q_INVOKABLE void removeLayout(const Uuid& id);
    Q_INVOKABLE void removeScene(const Uuid& id);

    void setCaptions(std::optional<Captions> captions, bool editing);
    Q_INVOKABLE void setCursor(const CursorSettings& cursor, bool editing);
    void setMusic(std::optional<MusicSettings> music, bool editing);
    Q_INVOKABLE void setDesktop(const DesktopStyle& desktop, bool editing);
    Q_INVOKABLE void setLook(const CameraLook& look, bool editing);
    Q_INVOKABLE void setDivider(const DividerSettings& divider, bool editing);
    Q_INVOKABLE void setWord(const Uuid& word, const QString& text);
    Size videoSize() const;

    Q_INVOKABLE void addZoomAtPlayhead();
    void addLayoutAtPlayhead(FullscreenTarget target);
    void addSceneAtPlayhead(std::optional<SceneKind> kind);
    Q_INVOKABLE void deleteSelection();
    void setAspect(OutputAspect aspect);
    Size fullscreenContentSize(FullscreenTarget target, double sourceSeconds) const;
    Point fullscreenFocus(const LayoutRegion& region, double sourceSeconds) const;

signals:
    void sourceDurationChanged();
    void sourceDamagedChanged();
    void unplayableChanged();
    void unreadableEditChanged();
    void cursorTimelineChanged();
    void waveformChanged();
    void isPlayingChanged();
    void exportProgressChanged();
    void selectionChanged();
    void timelineZoomChanged();
    void lookPictureChanged();
    void isLandscapeChanged();
    void screenSizeChanged();
    void recordedFPSChanged();
    void musicWaveformChanged();
    void isCuttingChanged();
    void hasVoiceChanged();
    void voiceIsolationProgressChanged();
    void voiceIsolationErrorChanged();
    void isMovingCutChanged();
    void transcribingChanged();
    void transcriptErrorChanged();
    void selectedZoomChanged();
    void selectedLayoutChanged();
    void sourceSizesChanged();
    void selectedSceneChanged();
    void selectedTransitionChanged();
    void privacyScanChanged();
    void faceScanChanged();
    void saveErrorChanged();
    // A failed save or another window's version kept aside, naming the file, for the user.
    void notice(const QString& message);
    // What the recording's stored pictures show changed while it is open (its privacy scan was
    // saved): the library draws them again.
    void picturesChanged();
    void rebuildErrorChanged();
    void documentChanged();
    void segmentsChanged();
    void zoomRegionsChanged();
    void layoutRegionsChanged();
    void musicChanged();
    void aspectChanged();
    void volumeChanged();
    void cursorSettingsChanged();
    void sceneRegionsChanged();
    void transitionsChanged();
    // Loading finished (or stopped because the model was closed).
    void loaded();
    // A rebuild put a new composition into the player.
    void playerItemChanged();
    void videoSizeChanged();
    void privacyScanErrorChanged();
    void faceScanErrorChanged();

private:
    struct LoadResult;
    void startLoad();
    void finishLoad(LoadResult result);
    void scheduleRebuild();
    void landRebuild(double keep, const EditDocument& document, Result<RenderedEdit, MediaError> rendered);
    void commit(EditDocument document, const QString& action, bool registerUndo);
    void save(const EditDocument& document);
    void redrawFrame();
    void voiceChanged();
    void ensureVoiceIsolation();
    void loadWaveform();
    void loadMusicWaveform();
    void liveEdit(const EditDocument& document, const QString& action);
    void connectParts();
    void startBackgroundWork();
    void beep();
    template <class Region>
    void addRegion(double t, RegionEdits::List<Region> list, RegionEdits::Room room, Region region, const QString& action,
                   void (EditorModel::*select)(std::optional<Uuid>));
    template <class Region>
    void changeRegion(const Region& region, bool editing, RegionEdits::List<Region> list, const QString& action);

    // QML forms (EditorModelQml.cpp).
    QVariant exportProgressValue() const;
    QVariant screenSizeValue() const;
    QVariant voiceIsolationProgressValue() const;
    QVariant voiceIsolationErrorValue() const;
    QVariant transcriptErrorValue() const;
    QVariant privacyScanValue() const;
    QVariant faceScanValue() const;
    QVariant saveErrorValue() const;
    QVariant rebuildErrorValue() const;
    QVariant unplayableValue() const;
    QVariant unreadableEditValue() const;
    QVariant privacyScanErrorValue() const;
    QVariant faceScanErrorValue() const;
    QVariant commonSpeedValue() const;
    QVariant transcribingValue() const;
    QStringList sceneKindNames() const;
    QSizeF videoSizeValue() const;
    QString selectionText() const;
    void setSelectionText(const QString& id);
    QString selectedZoomText() const;
    void setSelectedZoomText(const QString& id);
    QString selectedLayoutText() const;
    void setSelectedLayoutText(const QString& id);
    QString selectedSceneText() const;
    void setSelectedSceneText(const QString& id);
    QString selectedTransitionText() const;
    void setSelectedTransitionText(const QString& id);

    // The parts refer to the recording, the history and the player: declared first.
    std::shared_ptr<const OpenedRecording> m_recording;
    EditHistory m_history;
    EditPlayback m_playback;
    EditSelection m_selected;
    LiveRenderState m_live;
    CompositionBuilds m_builds;
    TimelineHover m_hover;
    TimelineView m_timeline;
    EditExport m_export;
    Beeper m_beeper;
    Settings* m_settings = nullptr;
    bool m_closed = false;
    bool m_loaded = false;
    std::optional<QString> m_unplayable;
    std::optional<QString> m_unreadableEdit;
    // Its threads end before the members they report to; the stills read on its pool.
    BackgroundJobs m_jobs;
    StillsAndWaveforms m_media;
};

}  // namespace tessary
