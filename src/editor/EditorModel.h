#pragma once

#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "document/SourceInfo.h"
#include "editor/ExportOptions.h"
#include "editor/ExportPlan.h"
#include "editor/PlaybackClock.h"
#include "editor/TimelineHover.h"
#include "layout/CameraRegion.h"
#include "layout/OutputSettings.h"
#include "platform/core/Geometry.h"
#include "platform/core/Uuid.h"
#include "render/DesktopEditCompositor.h"
#include "render/EditPlayer.h"
#include "render/FrameFunction.h"
#include "render/LookBox.h"
#include "render/Relayout.h"
#include "render/RenderedEdit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QUndoStack>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

namespace tessary {

class ScrubAudio;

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
    Q_PROPERTY(QString selectedTransition READ selectedTransitionText WRITE setSelectedTransitionText
                   NOTIFY selectedTransitionChanged)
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

public:
    struct Transcribing {
        QString status;
        std::optional<double> progress;
        friend bool operator==(const Transcribing&, const Transcribing&) = default;
    };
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
    QString moviePath() const { return m_url; }
    EditPlayer* player() { return &m_player; }
    PlaybackClock* clock() { return &m_clock; }
    TimelineHover* hover() { return &m_hover; }
    const std::shared_ptr<GainBox>& gain() const { return m_gain; }
    const std::shared_ptr<GainBox>& musicGain() const { return m_musicGain; }
    const std::shared_ptr<LookBox>& lookBox() const { return m_lookBox; }
    const std::optional<std::vector<CameraRegion>>& cameraTrack() const { return m_cameraTrack; }
    const std::optional<SourceInfo>& sources() const { return m_sources; }
    std::shared_ptr<const CursorTimeline> cursorTimeline() const { return m_cursorTimeline; }
    bool hasCursorTimeline() const { return m_cursorTimeline != nullptr; }
    void setCursorTimeline(std::shared_ptr<const CursorTimeline> timeline);
    double sourceDuration() const { return m_sourceDuration; }
    QList<float> waveform() const { return m_waveform; }
    void setWaveform(QList<float> peaks);
    bool isPlaying() const { return m_isPlaying; }
    std::optional<double> exportProgress() const { return m_exportProgress; }
    void setExportProgress(std::optional<double> progress);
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
    double timelineZoom() const { return m_timelineZoom; }
    void setTimelineZoom(double zoom);
    QImage lookPicture() const { return m_lookPicture; }
    void setLookPicture(const QImage& picture);
    bool isLandscape() const { return m_isLandscape; }
    std::optional<Size> screenSize() const { return m_screenSize; }
    int recordedFPS() const { return m_recordedFPS; }
    QList<float> musicWaveform() const { return m_musicWaveform; }
    void setMusicWaveform(QList<float> peaks);
    bool isCutting() const { return m_isCutting; }
    void setIsCutting(bool cutting);
    bool hasVoice() const { return m_hasVoice; }
    std::optional<double> voiceIsolationProgress() const { return m_voiceIsolationProgress; }
    void setVoiceIsolationProgress(std::optional<double> progress);
    std::optional<QString> voiceIsolationError() const { return m_voiceIsolationError; }
    void setVoiceIsolationError(std::optional<QString> error);
    bool isMovingCut() const { return m_isMovingCut; }
    void setIsMovingCut(bool moving);
    std::optional<Transcribing> transcribing() const { return m_transcribing; }
    void setTranscribing(std::optional<Transcribing> transcribing);
    std::optional<QString> transcriptError() const { return m_transcriptError; }
    void setTranscriptError(std::optional<QString> error);
    const std::map<FullscreenTarget, Size>& sourceSizes() const { return m_sourceSizes; }
    void setSourceSizes(std::map<FullscreenTarget, Size> sizes);
    std::optional<double> privacyScan() const { return m_privacyScan; }
    void setPrivacyScan(std::optional<double> progress);
    std::optional<double> faceScan() const { return m_faceScan; }
    void setFaceScan(std::optional<double> progress);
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

signals:
    void sourceDurationChanged();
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

private:
    friend class EditCommit;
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

    // QML adapters.
    QVariant exportProgressValue() const { return m_exportProgress ? QVariant(*m_exportProgress) : QVariant(); }
    QVariant screenSizeValue() const;
    QVariant voiceIsolationProgressValue() const;
    QVariant voiceIsolationErrorValue() const;
    QVariant transcriptErrorValue() const;
    QVariant privacyScanValue() const { return m_privacyScan ? QVariant(*m_privacyScan) : QVariant(); }
    QVariant faceScanValue() const { return m_faceScan ? QVariant(*m_faceScan) : QVariant(); }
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

    QString m_url;
    EditPlayer m_player;
    PlaybackClock m_clock;
    TimelineHover m_hover;
    std::shared_ptr<GainBox> m_gain = std::make_shared<GainBox>(1.0f);
    std::shared_ptr<LookBox> m_lookBox = std::make_shared<LookBox>();
    std::shared_ptr<GainBox> m_musicGain = std::make_shared<GainBox>(1.0f);
    std::optional<std::vector<CameraRegion>> m_cameraTrack;
    std::shared_ptr<const CursorTimeline> m_cursorTimeline;
    std::optional<SourceInfo> m_sources;
    EditDocument m_storedDocument{0.0};
    double m_sourceDuration = 0;
    QList<float> m_waveform;
    bool m_isPlaying = false;
    std::optional<double> m_exportProgress;
    std::shared_ptr<std::atomic<bool>> m_exportCancel;  // the running export's cancel flag
    std::optional<Uuid> m_selection;
    double m_timelineZoom = 1;
    QImage m_lookPicture;
    bool m_isLandscape = false;
    std::optional<Size> m_screenSize;
    int m_recordedFPS = 30;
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
    bool m_hasVoice = false;
    std::optional<double> m_voiceIsolationProgress;
    std::optional<QString> m_voiceIsolationError;
    bool m_isMovingCut = false;
    bool m_redrawScheduled = false;
    QElapsedTimer m_hostClock;
    double m_lastRedraw = -1;  // host seconds of the last redraw; none yet
    std::optional<RenderFormat> m_renderFormat;
    bool m_drawsPerFrame = false;  // the player's composition has the edit's frame function
    std::optional<Transcribing> m_transcribing;
    std::optional<QString> m_transcriptError;
    std::optional<Uuid> m_selectedZoom;
    std::optional<Uuid> m_selectedLayout;
    std::map<FullscreenTarget, Size> m_sourceSizes;
    std::optional<Uuid> m_selectedScene;
    std::optional<Uuid> m_selectedTransition;
    bool m_peeking = false;
    std::unique_ptr<ScrubAudio> m_scrubAudio;
    std::optional<double> m_privacyScan;
    std::optional<double> m_faceScan;
    std::optional<QString> m_saveError;
    std::optional<QString> m_rebuildError;
    bool m_rebuildFailed = false;       // the last build failed: the next change tries again
    bool m_durationKnown = false;       // the recording's length was read
    bool m_storedEditUnfit = false;     // a stored edit did not fit: keep it aside before saving
    FrameFunctionBuilder m_frameBuilder;
    std::function<void()> m_afterFirstBuild;  // the end of loading, run when the first build lands
    std::shared_ptr<Relayout> m_relayout = std::make_shared<Relayout>();
    std::shared_ptr<DesktopEditCompositor> m_desktopCompositor = std::make_shared<DesktopEditCompositor>();
    QThreadPool m_pool;
};

} // namespace tessary
