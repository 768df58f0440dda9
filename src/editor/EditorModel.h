#pragma once

#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "document/SourceInfo.h"
#include "editor/BackgroundJobs.h"
#include "editor/EditExport.h"
#include "editor/ExportOptions.h"
#include "editor/ExportPlan.h"
#include "editor/PlaybackClock.h"
#include "editor/RegionEdits.h"
#include "editor/TimelineHover.h"
#include "layout/CameraRegion.h"
#include "layout/OutputSettings.h"
#include "platform/core/Geometry.h"
#include "platform/core/Uuid.h"
#include "render/DesktopEditCompositor.h"
#include "render/EditPlayer.h"
#include "render/FrameFunction.h"
#include "render/LookBox.h"
#include "render/OpenedRecording.h"
#include "render/Relayout.h"
#include "render/RenderedEdit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUndoStack>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace tessary {

class ScrubAudio;
class Settings;

// The editor's model of one open recording: the edit document and the view state the timeline
// and inspector share, the player that shows the edit, the live render state the frame function
// reads, and the one commit point every change of the edit goes through (undo, autosave, live
// push, rebuild or redraw).
//
// Threads: lives on the GUI thread, where every call is made and every signal delivered. Reading
// the recording, its sidecars and rendering compositions run on the model's own pool; their
// results are applied back on the GUI thread, after checking the model was not closed meanwhile.
//
// Every property notifies only on a real change; an absent value differs from an empty one.
class EditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double sourceDuration READ sourceDuration NOTIFY sourceDurationChanged)
    Q_PROPERTY(bool sourceDamaged READ sourceDamaged NOTIFY sourceDamagedChanged)
    Q_PROPERTY(bool hasCursorTimeline READ hasCursorTimeline NOTIFY cursorTimelineChanged)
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
    // --- Commands, stills and background jobs (EditorModelSegments.cpp ... EditorJobs.cpp).
    Q_PROPERTY(QVariant commonSpeed READ commonSpeedValue NOTIFY segmentsChanged)
    Q_PROPERTY(bool canAddScenes READ canAddScenes CONSTANT)
    Q_PROPERTY(bool canFullscreen READ canFullscreen CONSTANT)
    Q_PROPERTY(QStringList sceneKinds READ sceneKindNames CONSTANT)
    Q_PROPERTY(QSizeF videoSize READ videoSizeValue NOTIFY videoSizeChanged)
    Q_PROPERTY(QVariant transcribing READ transcribingValue NOTIFY transcribingChanged)
    Q_PROPERTY(QVariant privacyScanError READ privacyScanErrorValue NOTIFY privacyScanErrorChanged)
    Q_PROPERTY(QVariant faceScanError READ faceScanErrorValue NOTIFY faceScanErrorChanged)

public:
    using Transcribing = BackgroundJobs::Transcribing;
    struct RenderFormat {
        Size size;
        float rate = 30;
    };
    // Everything a frame function of the edit is built from; handed to the frame-function
    // builder by the rebuild and by redraws.
    struct FrameInputs {
        EditDocument document;
        std::shared_ptr<const Composition> composition;
        std::shared_ptr<LookBox> lookBox;
        std::optional<std::vector<CameraRegion>> cameraTrack;
        std::shared_ptr<const CursorTimeline> cursorTimeline;
        std::optional<SourceInfo> sources;
        Size renderSize;
        float frameRate = 30;
        std::shared_ptr<Relayout> relayout;
        std::shared_ptr<DesktopEditCompositor> desktopCompositor;
    };
    using FrameFunctionBuilder = std::function<std::shared_ptr<FrameFunction>(const FrameInputs&)>;

    // Opens `moviePath`: reads the camera regions and the source sidecar at once and starts
    // loading the rest in the background. Never fails: anything unreadable leaves a default.
    explicit EditorModel(const QString& moviePath, QObject* parent = nullptr);
    ~EditorModel() override;

    // Ends the model: stops playback, the playhead observer, a rebuild in progress and the
    // background work, commits an open drag, empties the player and the undo history it wrote.
    Q_INVOKABLE void close();
    bool isClosed() const { return m_closed; }
    // True once loading has finished (or stopped because the model was closed).
    bool isLoaded() const { return m_loaded; }
    // Background work of this model still running (loading, rendering a composition).
    bool isWorking() const;

    // --- The builder of the per-frame function, used when the live settings need per-frame
    // processing: the edit renderer unless replaced.
    void setFrameFunctionBuilder(FrameFunctionBuilder builder) { m_frameBuilder = std::move(builder); }
    // The window's undo stack; commits register there. May be null: commits are then kept and
    // saved without undo. Not owned.
    void setUndoStack(QUndoStack* stack);
    QUndoStack* undoStack() const { return m_undoStack; }

    // --- Fields.
    QString moviePath() const { return m_recording->moviePath; }
    // The recording as read when it was opened: its sidecars at once, its movies once loaded.
    const std::shared_ptr<const OpenedRecording>& recording() const { return m_recording; }
    EditPlayer* player() { return &m_player; }
    PlaybackClock* clock() { return &m_clock; }
    TimelineHover* hover() { return &m_hover; }
    const std::shared_ptr<GainBox>& gain() const { return m_gain; }
    const std::shared_ptr<GainBox>& musicGain() const { return m_musicGain; }
    const std::shared_ptr<LookBox>& lookBox() const { return m_lookBox; }
    const std::optional<std::vector<CameraRegion>>& cameraTrack() const { return m_recording->cameraTrack; }
    const std::optional<SourceInfo>& sources() const { return m_recording->sources; }
    std::shared_ptr<const CursorTimeline> cursorTimeline() const { return m_recording->cursorTimeline; }
    bool hasCursorTimeline() const { return m_recording->cursorTimeline != nullptr; }
    double sourceDuration() const { return m_recording->duration().value_or(0.0); }
    // The recording's file ends before the media its header describes (a copy cut short, a
    // disk that filled): `sourceDuration`, the player and the export take only what decodes.
    bool sourceDamaged() const { return m_recording->truncated(); }
    QList<float> waveform() const { return m_waveform; }
    void setWaveform(QList<float> peaks);
    bool isPlaying() const { return m_isPlaying; }
    std::optional<double> exportProgress() const { return m_export.progress(); }
    void setExportProgress(std::optional<double> progress) { m_export.setProgress(progress); }
    // Exports the committed edit to `path` (EditorModelExport.cpp): pauses playback, waits for
    // the scans and the voice isolation, then renders, encodes and writes off the GUI thread
    // into a temporary file beside the target, which replaces the target only when complete.
    // `exportProgress` goes from 0 to 1 and back to none before `done` runs on the GUI thread,
    // even when the model was closed or destroyed meanwhile. The caller refuses a second export
    // while `exportProgress` is set. Closing the model does not stop an export.
    void exportEdit(const ExportOptions& options, OutputSettings::Codec codec, const QString& path,
                    std::function<void(Status<ExportError>)> done);
    // Ends a running export early (quitting): its temporary file is removed, the target is left
    // as it was, and `done` gets MediaError::Code::cancelled.
    void cancelExport();
    // The render state an export of `document` draws with: a new box filled from the document
    // alone, not from the live state, with this recording's scan results and voice activity for
    // a desktop recording.
    std::shared_ptr<LookBox> exportLookBox(const EditDocument& document) const;
    // What an export with `options` takes per second of the edited video, measured rather than
    // taken from nominal rates (an encoder spends far less on a still screen than on a busy
    // one): up to kRateSampleSeconds from the middle of the committed edit are exported the same
    // way into the private temporary folder on a worker, and the file's size is divided by their
    // length; the file is removed. `done` runs on the GUI thread with bytes per second, or none
    // for a GIF, an empty edit or a failed sample. A later call stops an earlier one, whose
    // `done` then never runs.
    void measureExportRate(const ExportOptions& options, OutputSettings::Codec codec,
                           std::function<void(std::optional<double>)> done);
    static constexpr double kRateSampleSeconds = 2.0;
    double timelineZoom() const { return m_timelineZoom; }
    void setTimelineZoom(double zoom);
    QImage lookPicture() const { return m_lookPicture; }
    void setLookPicture(const QImage& picture);
    bool isLandscape() const { return m_recording->isLandscape(); }
    std::optional<Size> screenSize() const { return m_recording->screenSize(); }
    int recordedFPS() const { return m_recording->recordedFPS(); }
    QList<float> musicWaveform() const { return m_musicWaveform; }
    void setMusicWaveform(QList<float> peaks);
    bool isCutting() const { return m_isCutting; }
    void setIsCutting(bool cutting);
    bool hasVoice() const { return m_recording->voiceTrack().has_value(); }
    std::optional<double> voiceIsolationProgress() const { return m_jobs.voiceIsolationProgress(); }
    void setVoiceIsolationProgress(std::optional<double> progress) { m_jobs.setVoiceIsolationProgress(progress); }
    std::optional<QString> voiceIsolationError() const { return m_jobs.voiceIsolationError(); }
    void setVoiceIsolationError(std::optional<QString> error) { m_jobs.setVoiceIsolationError(std::move(error)); }
    bool isMovingCut() const { return m_isMovingCut; }
    void setIsMovingCut(bool moving);
    std::optional<Transcribing> transcribing() const { return m_jobs.transcribing(); }
    void setTranscribing(std::optional<Transcribing> transcribing) { m_jobs.setTranscribing(std::move(transcribing)); }
    std::optional<QString> transcriptError() const { return m_jobs.transcriptError(); }
    void setTranscriptError(std::optional<QString> error) { m_jobs.setTranscriptError(std::move(error)); }
    const std::map<FullscreenTarget, Size>& sourceSizes() const { return m_recording->sourceSizes; }
    std::optional<double> privacyScan() const { return m_jobs.privacyScan(); }
    void setPrivacyScan(std::optional<double> progress) { m_jobs.setPrivacyScan(progress); }
    std::optional<double> faceScan() const { return m_jobs.faceScan(); }
    void setFaceScan(std::optional<double> progress) { m_jobs.setFaceScan(progress); }
    // The last failed save of the edit, shown once by the page and then cleared by it.
    std::optional<QString> saveError() const { return m_saveError; }
    Q_INVOKABLE void clearSaveError() { setOptional(m_saveError, std::nullopt, &EditorModel::saveErrorChanged); }
    // The last failed composition build; cleared by the next one that succeeds.
    std::optional<QString> rebuildError() const { return m_rebuildError; }
    float soundThreshold() const { return m_soundThreshold; }
    void setSoundThreshold(float threshold) { m_soundThreshold = threshold; }
    std::optional<RenderFormat> renderFormat() const { return m_renderFormat; }
    // The periodic playhead observer is installed (from the end of loading until close()).
    bool hasTimeObserver() const { return bool(m_timeObserver); }

    // --- The edit document and the views over it. Setting the document notifies `document` and
    // the derived properties whose part changed; it never registers undo nor saves.
    const EditDocument& document() const { return m_storedDocument; }
    void setDocument(const EditDocument& document);
    const std::vector<Segment>& segments() const { return m_storedDocument.segments; }
    std::vector<ZoomRegion> zoomRegions() const { return m_storedDocument.zooms.value_or(std::vector<ZoomRegion>{}); }
    std::vector<LayoutRegion> layoutRegions() const {
        return m_storedDocument.fullscreens.value_or(std::vector<LayoutRegion>{});
    }
    std::vector<SceneRegion> sceneRegions() const { return m_storedDocument.scenes.value_or(std::vector<SceneRegion>{}); }
    std::vector<CutTransition> transitions() const {
        return m_storedDocument.transitions.value_or(std::vector<CutTransition>{});
    }
    std::optional<MusicSettings> music() const { return m_storedDocument.music; }
    double volume() const { return m_storedDocument.volume; }
    std::optional<OutputAspect> aspect() const { return m_storedDocument.aspect; }
    CursorSettings cursorSettings() const { return m_storedDocument.cursorSettings(); }
    double outputDuration() const { return m_storedDocument.outputDuration(); }

    bool isDesktop() const;
    bool canAddScenes() const { return isDesktop(); }
    bool hasSplit() const;
    bool canFullscreen() const { return hasSplit(); }
    // The sound the waveform and the scrubber hear: the isolated voice when it is on and ready.
    QString heardPath() const;
    // The edit's desktop style: the document's, else the first recorded layout's, else the default.
    DesktopStyle desktopStyle(const EditDocument& document) const;

    // --- The commit point. Stores `document` as the edit with one undo step named `action`,
    // saves it, pushes changed live settings and redraws, or rebuilds the composition when its
    // structure changed. A document equal to the current one does nothing at all.
    void apply(EditDocument document, const QString& action);
    // The drag protocol: `beginDrag` snapshots the document when no drag is open (later calls
    // keep the first snapshot) and `dragUpdate` shows a live value without undo or save;
    // `commitDrag` writes the snapshot back and commits `final` as one undo step. `action`
    // names the step a drag still open at close() is committed under.
    void beginDrag(const QString& action);
    void dragUpdate(const EditDocument& document, const QString& action);
    void commitDrag(EditDocument final, const QString& action);
    bool isDragging() const { return m_documentAtDragStart.has_value(); }

    // Whether the live settings need the per-frame function at all.
    bool needsComposition() const;
    // The recorded clicks that are heard in `document` (source seconds).
    std::vector<double> clickTimes(const EditDocument& document) const;

    // --- Playback, seeking and selection.
    Q_INVOKABLE void togglePlay();
    // Exact seek; `done` runs when the player shows the frame.
    void seek(double sourceSeconds, std::function<void()> done = {});
    Q_INVOKABLE void seekTo(double sourceSeconds) { seek(sourceSeconds); }
    Q_INVOKABLE void scrub(double sourceSeconds);
    Q_INVOKABLE void peek(double sourceSeconds);
    Q_INVOKABLE void endPeek();
    Q_INVOKABLE double livePlayheadTime() const;
    int seeksInFlight() const { return m_seeksInFlight; }
    bool isPeeking() const { return m_peeking; }

    std::optional<Uuid> selection() const { return m_selection; }
    void setSelection(std::optional<Uuid> id);
    std::optional<Uuid> selectedZoom() const { return m_selectedZoom; }
    void setSelectedZoom(std::optional<Uuid> id);
    std::optional<Uuid> selectedLayout() const { return m_selectedLayout; }
    void setSelectedLayout(std::optional<Uuid> id);
    std::optional<Uuid> selectedScene() const { return m_selectedScene; }
    void setSelectedScene(std::optional<Uuid> id);
    std::optional<Uuid> selectedTransition() const { return m_selectedTransition; }
    void setSelectedTransition(std::optional<Uuid> id);
    std::optional<ZoomRegion> selectedZoomRegion() const;
    std::optional<LayoutRegion> selectedLayoutRegion() const;
    std::optional<SceneRegion> selectedSceneRegion() const;
    std::optional<CutTransition> selectedCutTransition() const;
    std::optional<Segment> selectedSegment() const;
    // The part of the recorded picture that shows the screen at source time t.
    Rect screenPanel(double sourceSeconds) const;

    // ===== Editing commands (EditorModelSegments/Transitions/Regions/Settings/Playhead.cpp).
    // GUI thread only; none reports an error. A request naming nothing that exists does
    // nothing; one without room or sense at its place sounds the beeper and changes nothing.
    // The views call the typed commands marked Q_INVOKABLE directly: an id as its 36-character
    // UUID text, a document value (region, transition, setting) as an object of its stored JSON
    // form, both read through qml::registerConverters().
    // Non-finite or non-positive speeds, non-finite or negative volumes and non-finite times
    // are ignored: the edit file could not hold them.
    using Beeper = std::function<void()>;
    // Replaces the system beep (tests count beeps through it).
    void setBeeper(Beeper beeper) { m_beeper = std::move(beeper); }
    // The settings store that remembers the last transition kind and the desktop style new
    // recordings start from, and that the inspector's views keep their choices in. Not owned;
    // without one nothing is remembered.
    void setSettings(Settings* settings) { m_settings = settings; }
    Settings* settings() const { return m_settings; }

    // Segments and cuts.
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

    // Transitions.
    std::optional<TransitionSpot> nearestTransitionSpot(double sourceSeconds) const;
    // {place, into, time} of the nearest spot, or null without a kept clip.
    Q_INVOKABLE QVariant transitionSpot(double sourceSeconds) const;
    void addTransition(CutTransition::Place place, std::optional<Uuid> into, std::optional<TransitionKind> kind);
    Q_INVOKABLE void setTransition(const CutTransition& transition, bool editing);
    Q_INVOKABLE void removeTransition(const Uuid& id);
    // The kind stored under "lastTransitionKind", `whip` when missing or unknown.
    TransitionKind lastTransitionKind() const;

    // Zooms, fullscreen regions and layout regions (scenes).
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

    // Settings of the picture and the sound. Neutral values are stored as absent: a neutral
    // look, a divider of style none, pointer settings equal to the defaults.
    void setCaptions(std::optional<Captions> captions, bool editing);
    Q_INVOKABLE void setCursor(const CursorSettings& cursor, bool editing);
    void setMusic(std::optional<MusicSettings> music, bool editing);
    Q_INVOKABLE void setDesktop(const DesktopStyle& desktop, bool editing);
    Q_INVOKABLE void setLook(const CameraLook& look, bool editing);
    Q_INVOKABLE void setDivider(const DividerSettings& divider, bool editing);
    Q_INVOKABLE void setWord(const Uuid& word, const QString& text);
    // The pixel size of the edited video.
    Size videoSize() const;

    // At the playhead, and the selection.
    Q_INVOKABLE void addZoomAtPlayhead();
    void addLayoutAtPlayhead(FullscreenTarget target);
    void addSceneAtPlayhead(std::optional<SceneKind> kind);
    Q_INVOKABLE void deleteSelection();
    void setAspect(OutputAspect aspect);
    // The size of the target's picture (the separate movie's, else its panel on the vertical
    // canvas), and the focus a fullscreen region shows when it has none of its own.
    Size fullscreenContentSize(FullscreenTarget target, double sourceSeconds) const;
    Point fullscreenFocus(const LayoutRegion& region, double sourceSeconds) const;

    // Playback commands (togglePlay and scrub are above).
    Q_INVOKABLE void previewTransition(const Uuid& id);
    Q_INVOKABLE void jumpToPreviousCut();
    Q_INVOKABLE void jumpToNextCut();
    bool isPreviewingTransition() const { return m_transitionPreview != nullptr; }

    // ===== Stills, source sizes and waveforms (EditorModelStills.cpp). Read on the job pool;
    // results land on the GUI thread unless the model was closed meanwhile.
    // A frame of the separate camera movie at the playhead (at most 1920 x 1920), for the crop
    // sheet; `done` gets a null image when there is none.
    void cameraFrame(std::function<void(QImage)> done);
    // Reloads the voice waveform, the silence threshold and the voice activity from the heard
    // sound; only the newest of overlapping loads stores its result.
    void loadWaveform();
    // Reloads the song's waveform; a newer load drops an older one's result.
    void loadMusicWaveform();
    // The silence threshold of a waveform: between the 10th and 90th percentile peaks, at 0.15
    // of the way up, at least 0.04.
    static float silenceThreshold(const QList<float>& peaks);

    // ===== Background jobs (EditorJobs.cpp): the privacy and face scans of desktop
    // recordings, voice isolation and the transcript. Each runs once at a time on the model's
    // low-priority job pool, reports progress through its observed field, and is cancelled by
    // close(); a job closed mid-way saves nothing.
    void ensurePrivacyScan();
    void ensureFaceScan();
    void ensureVoiceIsolation();
    // Transcribes the recording into captions (one undo step "Generate Transcript"), keeping
    // the caption style. `locale` like "en-US".
    Q_INVOKABLE void generateTranscript(const QString& locale);
    // Stops the transcript being made and clears `transcribing` at once; the stopped run then
    // writes nothing, also not over a run started after it.
    Q_INVOKABLE void cancelTranscript();
    // Calls `then` on the GUI thread once the privacy and face scans (only when `includeScans`)
    // and the voice isolation running now have ended; at once when none runs. Jobs started later
    // are not waited for. Dropped without a call when the model is destroyed first.
    void whenJobsEnd(bool includeScans, std::function<void()> then);
    bool isPrivacyScanning() const { return m_jobs.isPrivacyScanning(); }
    bool isFaceScanning() const { return m_jobs.isFaceScanning(); }
    bool isIsolatingVoice() const { return m_jobs.isIsolatingVoice(); }
    // The last failure of a scan, for the page and the export to warn about; cleared when the
    // scan runs again.
    std::optional<QString> privacyScanError() const { return m_jobs.privacyScanError(); }
    std::optional<QString> faceScanError() const { return m_jobs.faceScanError(); }

signals:
    void sourceDurationChanged();
    void sourceDamagedChanged();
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
    // Something about saving the edit the user must hear of (a save that failed, another window's
    // version of the edit kept aside), as a sentence naming the file; the application shows it
    // as a notice.
    void notice(const QString& message);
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
    // Commands, stills and jobs.
    void videoSizeChanged();
    void privacyScanErrorChanged();
    void faceScanErrorChanged();

private:
    // What an export of `document` reads, taken now (EditorModelExport.cpp).
    EditExport::Job exportJob(const EditDocument& document, const ExportOptions& options, OutputSettings::Codec codec) const;
    struct LoadResult;

    template <class T, class Signal>
    void assign(T& field, const T& value, Signal signal) {
        if (field == value) return;
        field = value;
        emit(this->*signal)();
    }
    template <class T, class Signal>
    void setOptional(std::optional<T>& field, std::type_identity_t<std::optional<T>> value, Signal signal) {
        assign(field, value, signal);
    }

    // Loading and rebuilding.
    void startLoad();
    void finishLoad(LoadResult result);
    void fillLiveState();
    void scheduleRebuild();
    void landRebuild(std::uint64_t generation, double keep, const EditDocument& document,
                     Result<RenderedEdit, MediaError> rendered);
    void finishFirstBuild();
    std::shared_ptr<FrameFunction> frameFunctionFor(const EditDocument& document,
                                                    std::shared_ptr<const Composition> composition, Size size,
                                                    float rate) const;
    void onPeriodicTime(double outputSeconds);

    // The commit point.
    void commit(EditDocument document, const QString& action, bool registerUndo);
    void save(const EditDocument& document);
    void redrawFrame();
    void performRedraw();
    void voiceChanged();

    // Selection change rules.
    void clearSelectionsExcept(std::optional<Uuid> EditorModel::*keep);
    void seekInto(double start, double end, double ramp, double cap);

    // Commands, stills and jobs.
    void beep();
    void connectCommands();
    void startBackgroundWork();
    void cancelJobs();
    // Shows `document` at once: opens a drag, makes it current and fills the live render state
    // from it; no undo, no save, no rebuild.
    void liveEdit(const EditDocument& document, const QString& action);
    template <class Region>
    void addRegion(double t, RegionEdits::List<Region> list, RegionEdits::Room room, Region region, const QString& action,
                   void (EditorModel::*select)(std::optional<Uuid>));
    template <class Region>
    void changeRegion(const Region& region, bool editing, RegionEdits::List<Region> list, const QString& action);
    template <class Region>
    void removeRegion(const Uuid& id, RegionEdits::List<Region> list, const QString& action);
    Layout recordedLayout(double sourceSeconds) const;
    void loadCameraStill();
    QVariant commonSpeedValue() const;
    QStringList sceneKindNames() const;
    QSizeF videoSizeValue() const;
    QVariant transcribingValue() const;
    QVariant privacyScanErrorValue() const { return privacyScanError() ? QVariant(*privacyScanError()) : QVariant(); }
    QVariant faceScanErrorValue() const { return faceScanError() ? QVariant(*faceScanError()) : QVariant(); }

    // QML adapters.
    QVariant exportProgressValue() const { return exportProgress() ? QVariant(*exportProgress()) : QVariant(); }
    QVariant screenSizeValue() const;
    QVariant voiceIsolationProgressValue() const;
    QVariant voiceIsolationErrorValue() const;
    QVariant transcriptErrorValue() const;
    QVariant privacyScanValue() const { return privacyScan() ? QVariant(*privacyScan()) : QVariant(); }
    QVariant faceScanValue() const { return faceScan() ? QVariant(*faceScan()) : QVariant(); }
    QVariant saveErrorValue() const { return m_saveError ? QVariant(*m_saveError) : QVariant(); }
    QVariant rebuildErrorValue() const { return m_rebuildError ? QVariant(*m_rebuildError) : QVariant(); }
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

    std::shared_ptr<const OpenedRecording> m_recording;
    EditPlayer m_player;
    PlaybackClock m_clock;
    TimelineHover m_hover;
    std::shared_ptr<GainBox> m_gain = std::make_shared<GainBox>(1.0f);
    std::shared_ptr<LookBox> m_lookBox = std::make_shared<LookBox>();
    std::shared_ptr<GainBox> m_musicGain = std::make_shared<GainBox>(1.0f);
    EditDocument m_storedDocument{0.0};
    QList<float> m_waveform;
    bool m_isPlaying = false;
    EditExport m_export;
    std::optional<Uuid> m_selection;
    double m_timelineZoom = 1;
    QImage m_lookPicture;
    QList<float> m_musicWaveform;
    bool m_isCutting = false;
    QPointer<QUndoStack> m_undoStack;
    std::optional<QMetaObject::Connection> m_timeObserver;
    std::uint64_t m_rebuildGeneration = 0;
    std::optional<EditDocument> m_documentAtDragStart;
    QString m_dragAction;
    int m_seeksInFlight = 0;
    float m_soundThreshold = 0.2f;
    bool m_closed = false;
    bool m_loaded = false;
    bool m_isMovingCut = false;
    bool m_redrawScheduled = false;
    QElapsedTimer m_hostClock;
    double m_lastRedraw = -1;  // host seconds of the last redraw; none yet
    std::optional<RenderFormat> m_renderFormat;
    bool m_drawsPerFrame = false;  // the player's composition has the edit's frame function
    std::optional<Uuid> m_selectedZoom;
    std::optional<Uuid> m_selectedLayout;
    std::optional<Uuid> m_selectedScene;
    std::optional<Uuid> m_selectedTransition;
    bool m_peeking = false;
    std::unique_ptr<ScrubAudio> m_scrubAudio;
    std::optional<QString> m_saveError;
    std::optional<QString> m_rebuildError;
    bool m_rebuildFailed = false;    // the last build failed: the next change tries again
    bool m_storedEditUnfit = false;  // a stored edit did not fit: keep it aside before saving
    QByteArray m_storedVersion;      // the edit file as last read or written (EditStore::StoredVersion)
    FrameFunctionBuilder m_frameBuilder;
    std::function<void()> m_afterFirstBuild;  // the end of loading, run when the first build lands
    std::shared_ptr<Relayout> m_relayout = std::make_shared<Relayout>();
    std::shared_ptr<DesktopEditCompositor> m_desktopCompositor = std::make_shared<DesktopEditCompositor>();
    QThreadPool m_pool;
    // Commands, stills and jobs.
    Beeper m_beeper;
    Settings* m_settings = nullptr;
    std::shared_ptr<bool> m_transitionPreview;  // the running preview's cancel flag
    std::uint64_t m_waveformGeneration = 0;
    std::uint64_t m_musicWaveformGeneration = 0;
    // Last: destroyed first, so its threads end while the members they report to still exist.
    BackgroundJobs m_jobs;
};

}  // namespace tessary
