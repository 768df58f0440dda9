#pragma once

#include "studio/DesktopTarget.h"
#include "studio/EditorHost.h"
#include "studio/LevelMeter.h"
#include "studio/RecordingPreset.h"
#include "studio/RecordingState.h"
#include "studio/ScreenSources.h"
#include "studio/StudioEngine.h"
#include "studio/StudioScheduler.h"

#include "layout/CameraLook.h"
#include "layout/Layout.h"
#include "layout/OutputSettings.h"
#include "platform/core/Uuid.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

class Library;
class PresetStore;
class ScreenSaverInhibitor;
class Settings;
struct StopMailbox;

// The one controller of the recording studio: its settings (remembered in the settings store),
// cameras, microphones and their access, the screen sources, when capture runs and what the
// screen stream shows, the recording from the record button through countdown, warm-up, pause,
// stop or discard, desktop mode, and the hand-off of recordings to the library and the editor
// and of exports to files or the clipboard. The studio page, the desktop panels, the menu
// commands and the app shell bind to its properties and call its operations.
//
// Threads: GUI thread only. Every wait (countdown, warm-up, grace, debounced writes) is a timer
// of the scheduler; capture answers arrive as StudioEngine completions on the GUI thread. A
// completion or timer that arrives after the model is gone does nothing.
//
// The operations are spread over files by concern: StudioModel.cpp (start-up and settings),
// StudioModelRecording.cpp, StudioModelCapture.cpp (capture activity and the screen stream),
// StudioModelScreens.cpp, StudioModelDevices.cpp, StudioModelFraming.cpp,
// StudioModelDesktop.cpp and StudioModelExport.cpp.
class StudioModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the studio")

    Q_PROPERTY(QString captureMode READ captureModeName NOTIFY layoutChanged)
    Q_PROPERTY(QString canvasFormat READ canvasFormatName NOTIFY layoutChanged)
    Q_PROPERTY(double split READ split NOTIFY layoutChanged)
    Q_PROPERTY(bool screenOnTop READ screenOnTop NOTIFY layoutChanged)
    Q_PROPERTY(QString screenFraming READ screenFramingName NOTIFY layoutChanged)
    Q_PROPERTY(int fps READ fps WRITE setFps NOTIFY outputChanged)
    Q_PROPERTY(bool countdownEnabled READ countdownEnabled WRITE setCountdownEnabled NOTIFY outputChanged)
    Q_PROPERTY(QVariantList cameras READ cameraList NOTIFY camerasChanged)
    Q_PROPERTY(QVariantList microphones READ microphoneList NOTIFY microphonesChanged)
    Q_PROPERTY(QString cameraID READ cameraIDText WRITE chooseCamera NOTIFY cameraIDChanged)
    Q_PROPERTY(QString microphoneID READ microphoneIDText WRITE chooseMicrophone NOTIFY microphoneIDChanged)
    Q_PROPERTY(bool microphoneLocked READ microphoneLocked NOTIFY recordingStateChanged)
    Q_PROPERTY(QVariantList screenOptions READ screenOptionList NOTIFY screenOptionsChanged)
    Q_PROPERTY(QString screenID READ screenIDText WRITE chooseScreen NOTIFY screenIDChanged)
    Q_PROPERTY(QString screenError READ screenErrorText NOTIFY screenErrorChanged)
    // The desktop's picker can be asked again with hope of a screen (not when its service is
    // missing).
    Q_PROPERTY(bool screenChoiceHelps READ screenChoiceHelps NOTIFY screenErrorChanged)
    // Listing the screen failed for a reason other than a refused permission: its message is
    // the screen panel's card.
    Q_PROPERTY(bool screenUnavailable READ screenUnavailable NOTIFY screenErrorChanged)
    // What the display server allows (a Wayland session's portal allows less than X11).
    Q_PROPERTY(bool screenChosenInPicker READ screenChosenInPicker NOTIFY screenAbilitiesChanged)
    Q_PROPERTY(bool screenWindowsOffered READ screenWindowsOffered NOTIFY screenAbilitiesChanged)
    Q_PROPERTY(bool pointerRestylable READ pointerRestylable NOTIFY screenAbilitiesChanged)
    Q_PROPERTY(bool clicksObserved READ clicksObserved NOTIFY screenAbilitiesChanged)
    Q_PROPERTY(bool ownWindowsHideable READ ownWindowsHideable NOTIFY screenAbilitiesChanged)
    Q_PROPERTY(QString cameraAccess READ cameraAccessName NOTIFY accessChanged)
    Q_PROPERTY(QString microphoneAccess READ microphoneAccessName NOTIFY accessChanged)
    Q_PROPERTY(QString screenAccess READ screenAccessName NOTIFY accessChanged)
    Q_PROPERTY(QString recordingPhase READ recordingPhaseName NOTIFY recordingStateChanged)
    Q_PROPERTY(int countdownValue READ countdownValue NOTIFY recordingStateChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(bool showDeviceFrame READ showDeviceFrame WRITE setShowDeviceFrame NOTIFY showDeviceFrameChanged)
    Q_PROPERTY(bool showPlatformOverlay READ showPlatformOverlay WRITE setShowPlatformOverlay NOTIFY showPlatformOverlayChanged)
    Q_PROPERTY(bool recordsSystemAudio READ recordsSystemAudio WRITE setRecordsSystemAudio NOTIFY recordsSystemAudioChanged)
    Q_PROPERTY(bool showsCameraBubble READ showsCameraBubble WRITE setShowsCameraBubble NOTIFY showsCameraBubbleChanged)
    Q_PROPERTY(bool showingLibrary READ showingLibrary WRITE setShowingLibrary NOTIFY showingLibraryChanged)
    Q_PROPERTY(bool showingExport READ showingExport WRITE setShowingExport NOTIFY showingExportChanged)
    Q_PROPERTY(QString editorPath READ editorPathText NOTIFY editorChanged)
    Q_PROPERTY(QString toastID READ toastID NOTIFY toastChanged)
    Q_PROPERTY(QString toastSymbol READ toastSymbol NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(tessary::LevelMeter* meter READ meter CONSTANT)

public:
    // The transient notice of the main window; one at a time, a fresh id each time.
    struct Toast {
        Uuid id;
        QString symbol;
        QString message;
        friend bool operator==(const Toast&, const Toast&) = default;
    };
    // What the studio is built on. All must outlive the model; `editor` may be null until the
    // application connects the editor (recordings then open nowhere and nothing exports).
    struct Services {
        StudioEngine& engine;
        Library& library;
        PresetStore& presets;
        Settings& settings;
        StudioScheduler& scheduler;
        EditorHost* editor = nullptr;
        // Shows an exported file to the user; showInFolder when not given.
        std::function<void(const QString&)> reveal;
        // Keeps the screen awake from the countdown to the end of each take; none: not kept.
        ScreenSaverInhibitor* screenSaver = nullptr;
    };

    // Start-up in its fixed order: settings read, devices chosen, the engine given its values
    // and marked inactive, settings persisted, devices observed, then access asked (capture is
    // switched only once both answers are in).
    explicit StudioModel(Services services, QObject* parent = nullptr);
    ~StudioModel() override;

    // --- Settings and published state ---
    const Layout& layout() const { return m_layout; }
    void setLayout(const Layout& layout);  // every assignment runs the layout observer
    const OutputSettings& output() const { return m_output; }
    void setOutput(const OutputSettings& output);
    const CameraLook& cameraLook() const { return m_cameraLook; }
    void setCameraLook(const CameraLook& look);
    const std::vector<DeviceOption>& cameras() const { return m_cameras; }
    const std::vector<DeviceOption>& microphones() const { return m_microphones; }
    const std::optional<std::string>& cameraID() const { return m_cameraID; }
    void setCameraID(std::optional<std::string> id);
    const std::optional<std::string>& microphoneID() const { return m_microphoneID; }
    // Refused (returns false) while a recording is under way: a take never changes microphone.
    bool setMicrophoneID(std::optional<std::string> id);
    AccessState cameraAccess() const { return m_cameraAccess; }
    AccessState microphoneAccess() const { return m_microphoneAccess; }
    AccessState screenAccess() const { return m_screenAccess; }
    // Why no camera picture can be had, when none can (access denied, or no camera connected):
    // the title and message the camera panel shows in its place.
    struct CameraNotice {
        QString title;
        QString message;
        bool asksAccess = false;  // access is not granted: the notice points to the settings
    };
    std::optional<CameraNotice> cameraNotice() const;
    const RecordingState& recordingState() const { return m_recordingState; }
    std::optional<double> pausedAt() const { return m_pausedAt; }
    const std::optional<Toast>& toast() const { return m_toast; }
    const std::optional<QString>& editor() const { return m_editorPath; }
    const std::vector<ScreenOption>& screenOptions() const { return m_sources.options; }
    const std::map<QString, QImage>& screenThumbnails() const { return m_screenThumbnails; }
    const std::optional<QString>& screenID() const { return m_screenID; }
    void setScreenID(std::optional<QString> id);
    const std::optional<QString>& screenError() const { return m_screenError; }
    const std::optional<Rect>& screenArea() const { return m_screenArea; }
    bool captureRunning() const { return m_captureRunning; }
    bool desktopStarting() const { return m_desktopStarting; }
    bool desktopArmed() const { return m_desktopArmed; }
    bool warmingUp() const { return m_warmingUp; }
    LevelMeter* meter() { return &m_meter; }

    bool showDeviceFrame() const { return m_showDeviceFrame; }
    void setShowDeviceFrame(bool on);
    bool showPlatformOverlay() const { return m_showPlatformOverlay; }
    void setShowPlatformOverlay(bool on);
    bool recordsSystemAudio() const { return m_recordsSystemAudio; }
    void setRecordsSystemAudio(bool on);
    bool showsCameraBubble() const { return m_showsCameraBubble; }
    void setShowsCameraBubble(bool on);
    bool showingLibrary() const { return m_showingLibrary; }
    void setShowingLibrary(bool on);
    bool showingExport() const { return m_showingExport; }
    void setShowingExport(bool on);

    // Writes the debounced settings now and saves the store (the application calls it at quit;
    // it is connected to the application's aboutToQuit as well).
    Q_INVOKABLE void flushSettings();
    // Assigns a new notice (replacing the shown one).
    void raiseToast(QString symbol, QString message);
    // The overlay's 3 s timer: clears the toast if it is still the one with that id.
    Q_INVOKABLE void clearToast(const QString& id);

    // --- Recording ---
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void togglePause();
    void stopRecording(std::function<void()> then = {});
    Q_INVOKABLE void stopRecordingNow() { stopRecording(); }
    Q_INVOKABLE void discardRecording(bool restart);
    // Seconds recorded since `since` at `now` (monotonic seconds), standing still while paused.
    double recordingLength(double since, double now) const;
    // The running recording's shown length now; 0 when not recording.
    Q_INVOKABLE double recordingElapsed() const;
    // The recorder's bit rate for a quality and frame rate.
    static std::int64_t bitrate(OutputSettings::Quality quality, int fps);
    // The recorder's configuration for a recording that starts now into `path`.
    Recorder::Configuration recorderConfiguration(const QString& path) const;

    // --- Screen sources ---
    Q_INVOKABLE void refreshScreenSources();
    // Asks the desktop's picker again for the source to record ("Choose again").
    Q_INVOKABLE void chooseScreenAgain();
    // The same, then calls `done` once the new choice is listed (or why there is none is
    // known): also when the same source was chosen again, which changes no option.
    void chooseScreenAgain(std::function<void()> done);
    // Whether asking the desktop's picker again can mend a failure of `code`: not without the
    // desktop's screen sharing service, its back-end or its display server.
    static bool screenChoiceHelps(DeviceErrorCode code);
    // Loads the sources, then calls `done` (once every display still is taken or failed).
    void loadScreenSources(std::function<void()> done);
    // Loads what the desktop's screen sharing offers (screenAbilitiesChanged once known).
    void loadScreenAbilities();
    // Lists the screen's content off the GUI thread, after the desktop's offer is known, and
    // hands it to `done` on the GUI thread: where the desktop's picker chooses, once the person
    // answered it.
    void listScreenContent(std::function<void(Result<ShareableContent, DeviceError>)> done);
    // One picture of `filter`'s content at `width` × `height`, taken off the GUI thread and
    // handed to `done` on it.
    void takeScreenPicture(const ContentFilter& filter, int width, int height,
                           std::function<void(Result<QImage, DeviceError>)> done);
    QImage screenThumbnail(const QString& id) const;

    // --- Devices ---
    enum class PrivacyPane { camera, microphone };
    // Opens the desktop's privacy settings if it has any; false when there is nothing to open
    // (the views then show their hint).
    bool openPrivacySettings(PrivacyPane pane);
    // Re-reads the device lists and replaces a chosen device that is gone (the device watcher
    // calls it on every change).
    void refreshDevices();

    // --- Layout and framing ---
    void setMode(CaptureMode mode);
    void setFormat(CanvasFormat format);
    ScreenFraming screenFraming() const;
    void setScreenFraming(ScreenFraming framing);
    void resetFraming(Panel panel);
    Q_INVOKABLE void resetAllFraming();
    void setZoom(double zoom, Panel panel);
    void pan(Panel panel, Point from, Size by, double viewWidth);
    // The fit zoom of a panel: the zoom at which its whole picture shows.
    double fitZoom(Panel panel) const;
    // A fresh still of the camera for the look picker; none without a bright camera frame.
    std::optional<Frame> cameraStill() const { return m_engine.cameraStill(); }
    // The panel's rectangle in canvas pixels; none when the layout has no such panel.
    std::optional<Rect> pixelRect(Panel panel) const;
    // The studio's set-up as a preset would keep it.
    PresetSettings presetSettings() const;
    // Restores the preset's settings in order, each through its writer, and makes it current
    // (idle only); false when refused.
    bool apply(const RecordingPreset& preset);

    // --- Desktop mode ---
    Q_INVOKABLE void enterDesktopMode();
    Q_INVOKABLE void leaveDesktopMode();
    Q_INVOKABLE void willStartDesktopRecording();
    // Selects the target, waits for a fresh screen picture and begins the recording; `done`
    // runs after the final step, however it ended.
    void startDesktopRecording(const DesktopTarget& target, std::function<void()> done = {});
    struct RecordedArea {
        Rect rect;  // global coordinates
        std::uint32_t display = 0;
        friend bool operator==(const RecordedArea&, const RecordedArea&) = default;
    };
    std::optional<RecordedArea> recordingArea() const;
    std::optional<std::uint32_t> recordedDisplayID() const;
    // Where a listed display lies, in global coordinates.
    std::optional<Rect> displayFrame(std::uint32_t displayID) const;
    // The launcher (desktop panels) tells the model it exists and whether its recorder bar is open.
    void setLauncherState(bool exists, bool barOpen);
    // The recording HUD shows the countdown and the controls' starting state on the screen
    // (where they cannot be kept out of the screen's pictures), and calls screenCleared() once
    // the display server shows neither: a take that follows a countdown keeps no screen
    // picture taken before then.
    void setCountdownOnScreen(bool shown) { m_countdownOnScreen = shown; }
    void screenCleared();

    // --- Editor and export ---
    void openEditor(std::optional<QString> moviePath);
    Q_INVOKABLE void openEditorPath(const QString& path) { openEditor(path.isEmpty() ? std::nullopt : std::optional(path)); }
    Q_INVOKABLE void exportEdit();
    void runExport(EditorHost::ExportRequest request);
    // The answer to exportSaveRequested: the chosen path, or an empty one when cancelled.
    Q_INVOKABLE void completeExportSave(const QString& path);
    // The proposed export target beside the recording, and its extension.
    static QString exportExtension(EditorHost::ExportFormat format);
    // Shows the file in the file manager (FileManager1 over D-Bus) or opens its folder; returns
    // at once, without waiting for the file manager. GUI thread.
    static void showInFolder(const QString& path);

    // QML readers.
    QString captureModeName() const;
    QString canvasFormatName() const;
    double split() const { return m_layout.split; }
    bool screenOnTop() const { return m_layout.screenOnTop; }
    QString screenFramingName() const;
    int fps() const { return m_output.fps; }
    void setFps(int fps);
    bool countdownEnabled() const { return m_output.countdown; }
    void setCountdownEnabled(bool on);
    QVariantList cameraList() const;
    QVariantList microphoneList() const;
    QString cameraIDText() const;
    void chooseCamera(const QString& id);
    QString microphoneIDText() const;
    void chooseMicrophone(const QString& id);
    bool microphoneLocked() const { return !m_recordingState.isIdle(); }
    QVariantList screenOptionList() const;
    QString screenIDText() const { return m_screenID.value_or(QString()); }
    void chooseScreen(const QString& id);
    QString screenErrorText() const { return m_screenError.value_or(QString()); }
    bool screenChoiceHelps() const;
    bool screenUnavailable() const { return m_screenListingFailed; }
    bool screenChosenInPicker() const { return m_screenAbilities.choosesInPicker; }
    bool screenWindowsOffered() const { return m_screenAbilities.capturesWindows; }
    bool pointerRestylable() const { return m_screenAbilities.reportsPointer; }
    bool clicksObserved() const { return m_screenAbilities.reportsClicks; }
    bool ownWindowsHideable() const { return m_screenAbilities.hidesOwnWindows; }
    QString cameraAccessName() const;
    QString microphoneAccessName() const;
    QString screenAccessName() const;
    QString recordingPhaseName() const;
    int countdownValue() const { return m_recordingState.count; }
    bool paused() const { return m_pausedAt.has_value(); }
    QString editorPathText() const { return m_editorPath.value_or(QString()); }
    QString toastID() const;
    QString toastSymbol() const { return m_toast ? m_toast->symbol : QString(); }
    QString toastMessage() const { return m_toast ? m_toast->message : QString(); }

signals:
    void layoutChanged();
    void outputChanged();
    void cameraLookChanged();
    void camerasChanged();
    void microphonesChanged();
    void cameraIDChanged();
    void microphoneIDChanged();
    void screenOptionsChanged();
    void screenThumbnailsChanged();
    void screenIDChanged();
    void screenErrorChanged();
    void screenAbilitiesChanged();
    void accessChanged();
    void recordingStateChanged();
    void pausedChanged();
    void showDeviceFrameChanged();
    void showPlatformOverlayChanged();
    void recordsSystemAudioChanged();
    void showsCameraBubbleChanged();
    void showingLibraryChanged();
    void showingExportChanged();
    void editorChanged();
    void toastChanged();
    // Requests to the views and panels.
    void desktopLauncherRequested(const QString& pick);  // "none", "display", "window", "area"
    void mainWindowRaiseRequested();
    // The export sheet asks where to save: the proposed path and its file type ("mp4", "mov",
    // "gif"); answered by completeExportSave.
    void exportSaveRequested(const QString& proposedPath, const QString& fileExtension);

private:
    // Start-up and settings (StudioModel.cpp).
    void readSettings();
    void persistChanges();
    void scheduleLayoutWrite();
    void scheduleLookWrite();
    void writeLayout();
    void writeLook();
    void setRecordingState(RecordingState state);
    void setDesktopStarting(bool on);
    void setEditorPath(std::optional<QString> path);
    void setScreenError(std::optional<QString> error);
    // Outside camera mode, with no screen stream and none on its way: says why and returns
    // true.
    bool refusedWithoutScreen();
    // A take that did not start: back to idle with `message` said, on the main window, which
    // comes back where the windows stepped aside for the take.
    void startFailed(const QString& message);
    // The kind's own message, and its kind for what the page offers.
    void setScreenError(const DeviceError& error);
    void setAccess(AccessState& field, AccessState value);
    // Runs `work` on the next turn of the event loop unless the model is gone.
    void post(double delay, std::function<void()> work);
    StudioScheduler::TimerId later(double delay, std::function<void()> work);

    // Recording (StudioModelRecording.cpp).
    void beginRecording();
    void cancelCountdown();
    void countdownStep(int shown, std::uint64_t generation);
    void startRecording();
    void waitForCapture(double deadline, std::function<void()> done);
    bool cameraIsFresh() const;
    void recordingStateObserver(const RecordingState& old);

    // Capture activity and the screen stream (StudioModelCapture.cpp).
    bool captureNeeded() const;
    void updateCaptureActivity();
    void scheduleCaptureUpdate();
    void captureStopFired();
    void updateScreenCapture();
    void runNextScreenStep();
    void applyScreenCapture(std::function<void()> done);
    void startSoundOnlyStream(std::function<void()> done);
    void startPictureStream(std::function<void()> done);
    // Calls `done` once every screen step queued so far has run.
    void afterScreenSteps(std::function<void()> done);
    std::optional<ContentFilter> makeFilter() const;
    std::optional<Rect> followRegion() const;
    void screenStreamStopped(const DeviceError& error);
    void withDisplays(std::function<void()> then);

    // Screen sources (StudioModelScreens.cpp).
    void applySources(ScreenSources sources);
    void loadThumbnails(std::vector<ShareableDisplay> displays, std::size_t next, std::function<void()> done);

    // Devices (StudioModelDevices.cpp).
    void observeDevices();
    void configureCamera();
    std::optional<std::string> choose(const std::optional<std::string>& stored, const std::vector<DeviceOption>& list,
                                      MediaType type) const;

    // Framing (StudioModelFraming.cpp).
    void layoutObserver(const Layout& old);
    void outputObserver(const OutputSettings& old);
    void fitSplitToScreen();
    void restoreSplitIfScreenShaped();

    // Desktop (StudioModelDesktop.cpp).
    struct DesktopStart;
    void desktopSelect(std::shared_ptr<DesktopStart> start);
    void desktopWaitForPicture(std::shared_ptr<DesktopStart> start);
    void desktopBegin(std::shared_ptr<DesktopStart> start);
    void desktopFinal(std::shared_ptr<DesktopStart> start);

    // Export (StudioModelExport.cpp).
    bool exportBusy() const;
    void startExport(EditorHost::ExportRequest request, QString path);

    StudioEngine& m_engine;
    Library& m_library;
    PresetStore& m_presets;
    Settings& m_settings;
    StudioScheduler& m_scheduler;
    EditorHost* m_editorHost;
    ScreenSaverInhibitor* m_screenSaver;
    std::function<void(const QString&)> m_reveal;
    LevelMeter m_meter;

    Layout m_layout;
    OutputSettings m_output;
    CameraLook m_cameraLook;
    std::vector<DeviceOption> m_cameras;
    std::vector<DeviceOption> m_microphones;
    std::optional<std::string> m_cameraID;
    std::optional<std::string> m_microphoneID;
    ScreenSources m_sources;
    std::map<QString, QImage> m_screenThumbnails;
    std::optional<QString> m_screenID;
    std::optional<QString> m_screenError;
    std::optional<DeviceErrorCode> m_screenErrorCode;
    bool m_screenListingFailed = false;
    // A picture stream of the chosen source runs (its last start succeeded and it has not
    // stopped since): a take outside camera mode needs one.
    bool m_screenStreaming = false;
    ScreenCaptureAbilities m_screenAbilities;
    AccessState m_cameraAccess = AccessState::unknown;
    AccessState m_microphoneAccess = AccessState::unknown;
    AccessState m_screenAccess = AccessState::unknown;
    RecordingState m_recordingState;
    bool m_showDeviceFrame = true;
    bool m_showPlatformOverlay = false;
    bool m_recordsSystemAudio = false;
    bool m_showsCameraBubble = false;
    bool m_launcherExists = false;
    bool m_launcherBarOpen = false;
    bool m_showingLibrary = true;
    std::optional<Rect> m_screenArea;
    bool m_desktopArmed = false;
    bool m_desktopStarting = false;
    std::optional<QString> m_editorPath;
    std::optional<Toast> m_toast;
    bool m_showingExport = false;
    bool m_exportRunning = false;                            // from the request until the export's answer
    std::optional<EditorHost::ExportRequest> m_pendingSave;  // waiting for the save dialog
    std::optional<QString> m_pendingSaveEditor;
    QString m_lastExportFolder;  // where the last file export of this session was written; empty before one
    bool m_captureRunning = false;
    bool m_accessAsked = false;
    bool m_captureUpdateScheduled = false;
    std::optional<StudioScheduler::TimerId> m_captureStop;
    bool m_warmingUp = false;
    bool m_applyingPreset = false;
    std::optional<double> m_splitBeforeFit;
    CaptureMode m_modeBeforeDesktop = CaptureMode::dual;
    std::optional<double> m_pausedAt;
    bool m_devicesDeferred = false;  // a device change arrived while recording
    // The take was ended because the screen's sharing stopped: its missing frames are not the
    // machine's fault, and the notice of why it ended stays.
    bool m_takeCutShort = false;

    // The countdown: present from its start until it ends or is cancelled.
    bool m_countdownTask = false;
    // The take about to start follows a countdown shown on the screen.
    bool m_countdownEnded = false;
    bool m_countdownOnScreen = false;
    std::uint64_t m_countdownGeneration = 0;
    std::optional<StudioScheduler::TimerId> m_countdownTimer;

    // The serial chain of screen-stream steps: steps run one at a time, in call order.
    std::uint64_t m_screenStepsQueued = 0;
    std::uint64_t m_screenStepsDone = 0;
    bool m_screenStepRunning = false;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> m_screenStepWaiters;

    // Debounced writes.
    std::optional<StudioScheduler::TimerId> m_layoutWrite;
    std::optional<StudioScheduler::TimerId> m_lookWrite;
    bool m_started = false;  // start-up has finished: assignments are written

    std::shared_ptr<bool> m_alive;  // false once the model is gone: late timers and answers do nothing
    std::shared_ptr<StopMailbox> m_stopMailbox;
    std::unique_ptr<QObject> m_deviceWatcher;
};

}  // namespace tessary
