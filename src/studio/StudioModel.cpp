/*
 * Holds the studio's state and keeps the engine, the settings and the interface in step with it.
 * Construction reads the settings, picks devices, hands the engine its first values and asks for
 * access before capture is first decided. Later changes go through setters, which assign the field
 * and, as it needs, emit, save, tell the engine or run an observer. Layout and look are saved
 * after a delay, and flushSettings() writes what still waits at quit. Reports from other threads
 * cross to the GUI thread through a shared mailbox; timers and access answers check a shared flag,
 * so none reaches a destroyed model.
 */
#include "studio/StudioModel.h"

#include "studio/Library.h"
#include "studio/StudioLog.h"

#include "platform/desktop/ScreenSaverInhibitor.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>

namespace tessary {
namespace {

// Seconds without a further change before the value is written, so a burst of changes costs one
// write.
constexpr double kLayoutWriteDelay = 0.4;
constexpr double kLookWriteDelay = 0.3;

// Gives none both for a missing key and for a value that does not decode, so callers fall back to
// their default either way; only the second case is logged.
template <class T>
std::optional<T> storedValue(const Settings& settings, std::string_view key) {
    auto json = settings.json(key);
    if (!json) return std::nullopt;
    auto decoded = decodeJson<T>(*json);
    if (!decoded) {
        qCDebug(logStudio) << "stored" << QString::fromUtf8(key.data(), qsizetype(key.size()))
                           << "unreadable:" << QString::fromStdString(decoded.error().message());
        return std::nullopt;
    }
    return std::move(*decoded);
}

template <class T>
void storeValue(Settings& settings, std::string_view key, const T& value) {
    auto encoded = encodeJson(value);
    // A value that cannot be encoded removes its key rather than leaving a stale one.
    if (!encoded || !settings.setJson(key, std::move(*encoded))) settings.remove(key);
}

QString accessName(AccessState state) {
    switch (state) {
    case AccessState::unknown: return QStringLiteral("unknown");
    case AccessState::granted: return QStringLiteral("granted");
    case AccessState::denied: return QStringLiteral("denied");
    }
    return {};
}

}  // namespace

// The screen source reports a stop on its own thread; the report reaches the model on the GUI
// thread, or nowhere once the model is gone.
struct StopMailbox {
    // Guards `model`. Handlers hold it while they post and the destructor while it clears the
    // pointer, so nothing is posted to a model that is already gone.
    std::mutex lock;
    StudioModel* model = nullptr;
};

StudioModel::StudioModel(Services services, QObject* parent)
    : QObject(parent),
      m_engine(services.engine),
      m_library(services.library),
      m_presets(services.presets),
      m_settings(services.settings),
      m_scheduler(services.scheduler),
      m_editorHost(services.editor),
      m_screenSaver(services.screenSaver),
      m_reveal(services.reveal ? std::move(services.reveal) : std::function<void(const QString&)>(&StudioModel::showInFolder)),
      m_meter(services.scheduler, this),
      m_alive(std::make_shared<bool>(true)) {
    // 1-3: the engine, library and meter are given; read the settings.
    readSettings();
    // The open recording's pictures take the road they take when its editor closes.
    if (m_editorHost) m_editorHost->setPicturesChanged([this](const QString& moviePath) { m_library.refresh(moviePath); });
    // 4-6: devices, each chosen through its field so the observer configures the camera.
    m_cameras = m_engine.cameras();
    m_microphones = m_engine.microphones();
    // The stored id is only a wish: choose() also gets the devices just listed.
    setCameraID(choose(m_settings.string("cameraID"), m_cameras, MediaType::video));
    setMicrophoneID(choose(m_settings.string("microphoneID"), m_microphones, MediaType::audio));
    // 7: the values the render loop reads, one write under the engine's lock each.
    m_engine.setLayout(m_layout);
    // readSettings() filled these fields without telling the engine, so they are handed over here,
    // before rendering starts.
    m_engine.setCameraLook(m_cameraLook);
    m_engine.setRecordingFPS(m_output.fps);
    m_engine.setShowsPointer(m_output.showsCursor);
    // 8: paused until capture is needed.
    m_engine.setActive(false);
    m_engine.startRendering();
    // 9: stops of the screen stream come back to the GUI thread.
    auto mailbox = std::make_shared<StopMailbox>();
    mailbox->model = this;
    m_engine.setScreenStopHandler([mailbox](const DeviceError& error) {
        // The destructor takes the same lock, so the model cannot vanish between the check and the
        // post. It is also the context object of the queued call, which Qt drops if the model is
        // destroyed before the call runs.
        std::lock_guard g(mailbox->lock);
        if (!mailbox->model) return;
        QMetaObject::invokeMethod(
            mailbox->model, [model = mailbox->model, error] { model->screenStreamStopped(error); }, Qt::QueuedConnection);
    });
    // A movie that stops writing mid-take (the disk is full) stops the take at once; the
    // finish then tells why.
    m_engine.setRecorderFailureHandler([mailbox](const RecorderError& error) {
        std::lock_guard g(mailbox->lock);
        if (!mailbox->model) return;
        QMetaObject::invokeMethod(
            mailbox->model,
            [model = mailbox->model, error] {
                qCWarning(logStudio) << "the recording stopped writing:" << error.message() << error.detail();
                model->stopRecording({});
            },
            Qt::QueuedConnection);
    });
    // Settings that cannot be written (a full disk) stay in memory and are tried again; the
    // user is told once, naming the file.
    m_settings.setFailureObserver([mailbox](const FileError& error) {
        std::lock_guard g(mailbox->lock);
        if (!mailbox->model) return;
        QMetaObject::invokeMethod(
            mailbox->model,
            [model = mailbox->model, error] {
                model->raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                                  tr("Settings could not be saved to “%1”: %2")
                                      .arg(files::fileName(error.path),
                                           error.detail.isEmpty() ? error.message() : error.detail));
            },
            Qt::QueuedConnection);
    });
    // The destructor needs the mailbox to cut off the three handlers that share it.
    m_stopMailbox = mailbox;
    // 10: the meter reads the microphone, inactive until capture runs.
    m_meter.setReading([this] { return m_engine.microphoneLevel(); });
    m_meter.setActive(false);
    // 12, 13.
    persistChanges();
    observeDevices();
    // 14: access, then the first capture decision.
    m_engine.requestAccess(MediaType::video, [this, alive = m_alive](AccessState camera) {
        // The flag is owned jointly with the callback and outlives the model, so it must be read
        // before any member is touched.
        if (!*alive) return;
        setAccess(m_cameraAccess, camera);
        // Asked from within the camera's answer, so that both answers are in before
        // configureCamera() runs.
        m_engine.requestAccess(MediaType::audio, [this, alive](AccessState microphone) {
            if (!*alive) return;
            setAccess(m_microphoneAccess, microphone);
            configureCamera();
            // Set before the call below, so the first capture decision is made with access already
            // marked as asked.
            m_accessAsked = true;
            updateCaptureActivity();
        });
    });
    // Delayed writes would be lost at quit, as the destructor cancels their timers without
    // writing.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &StudioModel::flushSettings);
    qCInfo(logStudio) << "studio started in" << captureModeName() << "mode," << m_output.fps << "fps";
}

StudioModel::~StudioModel() {
    *m_alive = false;
    // The callback holds a bare pointer to this model, so it is taken back before the model goes.
    if (m_editorHost) m_editorHost->setPicturesChanged({});
    {
        std::lock_guard g(m_stopMailbox->lock);
        m_stopMailbox->model = nullptr;
    }
    // Timers started through post() have no stored id and are not in this list; the cleared flag
    // turns them into no-ops.
    for (auto id : {m_captureStop, m_countdownTimer, m_layoutWrite, m_lookWrite})
        if (id) m_scheduler.cancel(*id);
    // A quit in the middle of a take gives the screen back too.
    if (m_screenSaver) m_screenSaver->release();
}

// Assigns the fields directly instead of through the setters, so nothing is emitted or written
// back while loading. A missing or unreadable value leaves the default.
void StudioModel::readSettings() {
    if (auto layout = storedValue<Layout>(m_settings, "layout")) {
        m_layout = *layout;
        // Desktop mode is entered only when the launcher opens.
        if (m_layout.mode == CaptureMode::desktop) m_layout.mode = CaptureMode::dual;
    }
    m_output = storedValue<OutputSettings>(m_settings, "output").value_or(OutputSettings::studioDefaults());
    m_showDeviceFrame = m_settings.boolValue("showDeviceFrame").value_or(true);
    m_showPlatformOverlay = m_settings.boolValue("showPlatformOverlay").value_or(false);
    m_showsCameraBubble = m_settings.boolValue("showsCameraPreview").value_or(false);
    m_recordsSystemAudio = m_settings.boolValue("recordsSystemAudio").value_or(false);
    m_cameraLook = storedValue<CameraLook>(m_settings, "cameraLook").value_or(CameraLook{});
}

void StudioModel::persistChanges() {
    // Until this is set, the setters of layout, output, look, device frame and platform overlay do
    // not touch the settings, so start-up assignments are not taken for the user's changes.
    m_started = true;
    // The layout at start-up is written too (a desktop layout comes back as dual).
    scheduleLayoutWrite();
}

void StudioModel::scheduleLayoutWrite() {
    // Each change restarts the wait: changes at 0, 0.3 and 0.6 seconds lead to one write at 1.0.
    if (m_layoutWrite) m_scheduler.cancel(*m_layoutWrite);
    m_layoutWrite = later(kLayoutWriteDelay, [this] {
        // Forgotten first, because a stored id stands for a write still due: flushSettings() would
        // otherwise write again.
        m_layoutWrite.reset();
        writeLayout();
    });
}

void StudioModel::scheduleLookWrite() {
    // Works as the layout's timer does, with its own id, so a change of one never postpones the
    // other.
    if (m_lookWrite) m_scheduler.cancel(*m_lookWrite);
    m_lookWrite = later(kLookWriteDelay, [this] {
        m_lookWrite.reset();
        writeLook();
    });
}

// Both read the field when they run, not when they were scheduled, so the newest value is stored.
void StudioModel::writeLayout() { storeValue(m_settings, "layout", m_layout); }
void StudioModel::writeLook() { storeValue(m_settings, "cameraLook", m_cameraLook); }

// A pending timer id marks an unsaved change. Cancelling it and writing at once leaves nothing to
// fire later, and calling this twice writes nothing twice.
void StudioModel::flushSettings() {
    if (m_layoutWrite) {
        m_scheduler.cancel(*m_layoutWrite);
        m_layoutWrite.reset();
        writeLayout();
    }
    if (m_lookWrite) {
        m_scheduler.cancel(*m_lookWrite);
        m_lookWrite.reset();
        writeLook();
    }
    (void)m_settings.sync();
}

// Wraps the work in a check of the shared flag, so that a timer firing after the model's end does
// nothing. The id lets the caller cancel earlier.
StudioScheduler::TimerId StudioModel::later(double delay, std::function<void()> work) {
    return m_scheduler.schedule(delay, [alive = m_alive, work = std::move(work)] {
        if (*alive) work();
    });
}

// For work that is never cancelled: the id is dropped, and only the flag can stop it.
void StudioModel::post(double delay, std::function<void()> work) { (void)later(delay, std::move(work)); }

// --- Writers of the published fields ---

void StudioModel::setLayout(const Layout& layout) {
    // The observer gets the former value while the field already holds the new one, so it can tell
    // what changed. Listeners of the signal are called before it.
    const Layout old = m_layout;
    m_layout = layout;
    emit layoutChanged();
    if (m_started) scheduleLayoutWrite();
    layoutObserver(old);
}

void StudioModel::setOutput(const OutputSettings& output) {
    const OutputSettings old = m_output;
    m_output = output;
    emit outputChanged();
    // Written at once, unlike the layout and the look.
    if (m_started) storeValue(m_settings, "output", m_output);
    outputObserver(old);
}

void StudioModel::setCameraLook(const CameraLook& look) {
    m_cameraLook = look;
    // The engine gets every change immediately; only the write to the settings waits.
    m_engine.setCameraLook(m_cameraLook);
    emit cameraLookChanged();
    if (m_started) scheduleLookWrite();
}

void StudioModel::setShowDeviceFrame(bool on) {
    m_showDeviceFrame = on;
    emit showDeviceFrameChanged();
    if (m_started) m_settings.setBool("showDeviceFrame", on);
}

void StudioModel::setShowPlatformOverlay(bool on) {
    m_showPlatformOverlay = on;
    emit showPlatformOverlayChanged();
    if (m_started) m_settings.setBool("showPlatformOverlay", on);
}

void StudioModel::setRecordsSystemAudio(bool on) {
    // Compared before the field is overwritten. Setting the same value still emits and saves, but
    // leaves the screen capture alone.
    const bool changed = on != m_recordsSystemAudio;
    m_recordsSystemAudio = on;
    emit recordsSystemAudioChanged();
    m_settings.setBool("recordsSystemAudio", on);
    if (changed) updateScreenCapture();
}

void StudioModel::setShowsCameraBubble(bool on) {
    m_showsCameraBubble = on;
    emit showsCameraBubbleChanged();
    m_settings.setBool("showsCameraPreview", on);
}

void StudioModel::setShowingLibrary(bool on) {
    // An unchanged value stops here, so it does not schedule another capture update.
    if (on == m_showingLibrary) return;
    m_showingLibrary = on;
    emit showingLibraryChanged();
    scheduleCaptureUpdate();
}

void StudioModel::setShowingExport(bool on) {
    if (on == m_showingExport) return;
    m_showingExport = on;
    emit showingExportChanged();
}

void StudioModel::setRecordingState(RecordingState state) {
    const RecordingState old = m_recordingState;
    m_recordingState = state;
    emit recordingStateChanged();
    // Runs last, with the new state already in place and announced; the old one shows which
    // transition this was.
    recordingStateObserver(old);
}

void StudioModel::setDesktopStarting(bool on) {
    m_desktopStarting = on;
    // Every assignment re-evaluates capture: it stays on while the panels close.
    scheduleCaptureUpdate();
}

void StudioModel::setEditorPath(std::optional<QString> path) {
    m_editorPath = std::move(path);
    emit editorChanged();
    scheduleCaptureUpdate();
}

void StudioModel::setScreenError(std::optional<QString> error) {
    // The same text is not enough to return early: a code or listing flag left by an earlier
    // failure must still be cleared, since screenChoiceHelps() judges by the code.
    if (error == m_screenError && !m_screenErrorCode && !m_screenListingFailed) return;
    m_screenError = std::move(error);
    m_screenErrorCode.reset();
    m_screenListingFailed = false;
    emit screenErrorChanged();
}

void StudioModel::setScreenError(const DeviceError& error) {
    m_screenError = QString::fromStdString(error.message());
    // Kept beside the text so that screenChoiceHelps() can tell what kind of failure it was. The
    // plain text overload clears it again.
    m_screenErrorCode = error.code;
    emit screenErrorChanged();
}

// Without a code, which includes having no error at all, choosing again counts as helpful.
bool StudioModel::screenChoiceHelps() const { return !m_screenErrorCode || screenChoiceHelps(*m_screenErrorCode); }

bool StudioModel::screenChoiceHelps(DeviceErrorCode code) {
    // Without the desktop's screen sharing service (or its display server) there is nobody
    // to ask.
    return code != DeviceErrorCode::portalUnavailable && code != DeviceErrorCode::sharingUnsupported &&
           code != DeviceErrorCode::displayServerUnavailable;
}

// `field` refers to one of the model's own access members, which share one signal; an unchanged
// value emits nothing.
void StudioModel::setAccess(AccessState& field, AccessState value) {
    if (field == value) return;
    field = value;
    emit accessChanged();
}

void StudioModel::raiseToast(QString symbol, QString message) {
    qCDebug(logStudio) << "toast:" << message;
    // A fresh id for each toast tells two with the same message apart.
    m_toast = Toast{Uuid::create(), std::move(symbol), std::move(message)};
    emit toastChanged();
}

void StudioModel::clearToast(const QString& id) {
    // Only the toast named by `id` is cleared. If a second toast has replaced the first, a late
    // dismissal of the first finds another id and leaves the second showing.
    if (!m_toast || toastID() != id) return;
    m_toast.reset();
    emit toastChanged();
}

// --- QML readers ---

QString StudioModel::captureModeName() const { return QString::fromUtf8(enumName(m_layout.mode).data()); }
// fromUtf8() gets a bare pointer and reads up to a zero byte, so the text from enumName() must be
// zero-terminated.
QString StudioModel::canvasFormatName() const { return QString::fromUtf8(enumName(m_layout.format).data()); }
QString StudioModel::screenFramingName() const { return QString::fromUtf8(enumName(screenFraming()).data()); }
QString StudioModel::cameraAccessName() const { return accessName(m_cameraAccess); }
QString StudioModel::microphoneAccessName() const { return accessName(m_microphoneAccess); }
QString StudioModel::screenAccessName() const { return accessName(m_screenAccess); }
QString StudioModel::toastID() const { return m_toast ? QString::fromStdString(m_toast->id.toString()) : QString(); }

QString StudioModel::recordingPhaseName() const {
    switch (m_recordingState.phase) {
    case RecordingState::Phase::idle: return QStringLiteral("idle");
    case RecordingState::Phase::countdown: return QStringLiteral("countdown");
    case RecordingState::Phase::recording: return QStringLiteral("recording");
    case RecordingState::Phase::finishing: return QStringLiteral("finishing");
    }
    return {};
}

void StudioModel::setFps(int fps) {
    // Changes one field of a copy and goes through setOutput(), so saving, the signal and the
    // observer happen as for any other output change.
    OutputSettings o = m_output;
    o.fps = fps;
    setOutput(o);
}

void StudioModel::setCountdownEnabled(bool on) {
    OutputSettings o = m_output;
    o.countdown = on;
    setOutput(o);
}

QVariantList StudioModel::cameraList() const {
    QVariantList list;
    for (const DeviceOption& d : m_cameras)
        list.push_back(QVariantMap{{"id", QString::fromStdString(d.id)}, {"name", QString::fromStdString(d.name)}});
    return list;
}

QVariantList StudioModel::microphoneList() const {
    QVariantList list;
    for (const DeviceOption& d : m_microphones)
        list.push_back(QVariantMap{{"id", QString::fromStdString(d.id)}, {"name", QString::fromStdString(d.name)}});
    return list;
}

QString StudioModel::cameraIDText() const { return m_cameraID ? QString::fromStdString(*m_cameraID) : QString(); }
QString StudioModel::microphoneIDText() const {
    return m_microphoneID ? QString::fromStdString(*m_microphoneID) : QString();
}
// Empty text stands for no camera, matching what cameraIDText() returns for none; the microphone
// and screen choosers follow the same rule.
void StudioModel::chooseCamera(const QString& id) {
    setCameraID(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}
void StudioModel::chooseMicrophone(const QString& id) {
    (void)setMicrophoneID(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}
void StudioModel::chooseScreen(const QString& id) { setScreenID(id.isEmpty() ? std::nullopt : std::optional(id)); }

QVariantList StudioModel::screenOptionList() const {
    QVariantList list;
    for (const ScreenOption& o : m_sources.options) {
        const char* kind = o.kind == ScreenOption::Kind::display ? "display"
                           : o.kind == ScreenOption::Kind::app   ? "app"
                                                                 : "window";
        // An option without a process gets an invalid QVariant, which QML sees as undefined rather
        // than as process 0.
        list.push_back(QVariantMap{{"id", o.id},
                                   {"kind", QString::fromLatin1(kind)},
                                   {"title", o.title},
                                   {"subtitle", o.subtitle},
                                   {"processID", o.processID ? QVariant(*o.processID) : QVariant()}});
    }
    return list;
}

}  // namespace tessary

#include "moc_StudioModel.cpp"
