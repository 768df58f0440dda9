// The recording state machine: countdown, warm-up, start, pause, stop, discard and restart.
#include "studio/StudioModel.h"

#include "platform/desktop/ScreenSaverInhibitor.h"
#include "platform/devices/HostClock.h"
#include "studio/Library.h"
#include "studio/StudioLog.h"

#include "document/SidecarFile.h"

namespace tessary {
namespace {

constexpr double kCountdownStep = 1.0;
constexpr double kWarmUpLimit = 1.5;
constexpr double kWarmUpPoll = 0.012;
constexpr double kFreshCameraAge = 0.25;
// How long a take waits for the screen's stream to start: a desktop whose sharing hangs (its
// PipeWire gone) never answers, and a countdown must not stand still for it.
constexpr double kScreenStartLimit = 10.0;
const QString kFailureSymbol = QStringLiteral("exclamationmark.triangle.fill");

}  // namespace

std::int64_t StudioModel::bitrate(OutputSettings::Quality quality, int fps) {
    const bool fast = fps > 30;
    switch (quality) {
    case OutputSettings::Quality::standard: return fast ? 12'000'000 : 8'000'000;
    case OutputSettings::Quality::high: return fast ? 21'000'000 : 14'000'000;
    case OutputSettings::Quality::maximum: return fast ? 36'000'000 : 24'000'000;
    }
    return 14'000'000;
}

Recorder::Configuration StudioModel::recorderConfiguration(const QString& path) const {
    Recorder::Configuration c;
    c.url = path;
    const Size size = m_layout.canvasSize();
    c.width = int(size.width);
    c.height = int(size.height);
    c.fps = m_output.fps;
    c.codec = m_output.codec;
    c.bitrate = bitrate(m_output.quality, m_output.fps);
    c.includesAudio = m_microphoneAccess == AccessState::granted && m_microphoneID.has_value();
    // The computer's sound is the sound server's, whatever the screen's sharing says.
    c.includesSystemAudio = m_recordsSystemAudio;
    c.tracksCursor = m_layout.mode != CaptureMode::camera;
    c.showsCursor = m_output.showsCursor;
    c.recordsSources = m_layout.mode != CaptureMode::camera;
    // Where the desktop draws the pointer into the screen's pictures, the editor must not draw
    // (or restyle) a second one.
    c.pointerInPicture = m_layout.mode != CaptureMode::camera && !m_screenAbilities.reportsPointer;
    c.cameraLook = m_cameraLook;
    return c;
}

void StudioModel::toggleRecording() {
    switch (m_recordingState.phase) {
    case RecordingState::Phase::countdown: cancelCountdown(); return;
    case RecordingState::Phase::recording: stopRecording(); return;
    case RecordingState::Phase::finishing: return;
    case RecordingState::Phase::idle: break;
    }
    if (m_warmingUp) return;
    // A camera recording without a camera would hold nothing but the placeholder: say why
    // instead, before any countdown.
    if (const auto notice = cameraNotice(); notice && m_layout.mode == CaptureMode::camera) {
        qCInfo(logStudio) << "recording refused:" << notice->title;
        raiseToast(kFailureSymbol, notice->title + QStringLiteral(". ") + notice->message);
        return;
    }
    if (m_layout.mode == CaptureMode::desktop && m_launcherExists && !m_launcherBarOpen) {
        emit desktopLauncherRequested(QStringLiteral("none"));
        return;
    }
    beginRecording();
}

std::optional<StudioModel::CameraNotice> StudioModel::cameraNotice() const {
    if (m_cameraAccess != AccessState::denied && !m_cameras.empty()) return std::nullopt;
    if (m_cameraAccess == AccessState::granted)
        return CameraNotice{QStringLiteral("No Camera Connected"), QStringLiteral("Connect a camera."), false};
    return CameraNotice{QStringLiteral("Allow Camera Access"),
                        QStringLiteral("Turn on Brimvo Studio in Settings \u203A Privacy \u203A Camera."), true};
}

bool StudioModel::cameraIsFresh() const {
    const auto time = m_engine.latestCameraTime();
    return time && m_scheduler.now() - *time < kFreshCameraAge;
}

void StudioModel::beginRecording() {
    openEditor(std::nullopt);
    if (m_layout.mode != CaptureMode::desktop && m_showingLibrary) setShowingLibrary(false);
    const bool needsWarmUp = !m_captureRunning || (m_cameraAccess == AccessState::granted && m_cameraID && !cameraIsFresh());
    updateCaptureActivity();
    if (m_recordingState.isIdle() && refusedWithoutScreen()) return;

    if (m_output.countdown) {
        if (m_countdownTimer) m_scheduler.cancel(*m_countdownTimer);
        m_countdownTask = true;
        const std::uint64_t generation = ++m_countdownGeneration;
        setRecordingState(RecordingState::countdown(3));
        m_countdownTimer = later(kCountdownStep, [this, generation] { countdownStep(3, generation); });
        return;
    }
    if (!needsWarmUp || m_layout.mode == CaptureMode::desktop) {
        startRecording();
        return;
    }
    // A restarted take begins while the discarded one is still finishing; its warm-up must
    // start it from there, or the studio would stay in finishing with no way to record.
    const bool restarting = m_recordingState.phase == RecordingState::Phase::finishing;
    m_warmingUp = true;
    scheduleCaptureUpdate();
    waitForCapture(m_scheduler.now() + kWarmUpLimit, [this, restarting] {
        m_warmingUp = false;
        scheduleCaptureUpdate();
        const bool idle = m_recordingState.isIdle();
        const bool restartPending = restarting && m_recordingState.phase == RecordingState::Phase::finishing;
        if (idle || restartPending) startRecording();
    });
}

void StudioModel::countdownStep(int shown, std::uint64_t generation) {
    if (generation != m_countdownGeneration) return;
    m_countdownTimer.reset();
    if (shown > 1) {
        setRecordingState(RecordingState::countdown(shown - 1));
        m_countdownTimer = later(kCountdownStep, [this, shown, generation] { countdownStep(shown - 1, generation); });
        return;
    }
    m_countdownTask = false;
    m_countdownEnded = true;
    startRecording();
}

void StudioModel::cancelCountdown() {
    ++m_countdownGeneration;
    if (m_countdownTimer) m_scheduler.cancel(*m_countdownTimer);
    m_countdownTimer.reset();
    m_countdownTask = false;
    m_countdownEnded = false;
    setRecordingState(RecordingState::idle());
}

void StudioModel::waitForCapture(double deadline, std::function<void()> done) {
    if (m_scheduler.now() >= deadline) {
        done();
        return;
    }
    const bool cameraReady = !(m_cameraAccess == AccessState::granted && m_cameraID) || cameraIsFresh();
    const bool screenReady = !(m_layout.mode != CaptureMode::camera && m_screenAccess != AccessState::denied) ||
                             !m_engine.latestScreenFrame().isNull();
    if (cameraReady && screenReady) {
        done();
        return;
    }
    post(kWarmUpPoll, [this, deadline, done = std::move(done)]() mutable { waitForCapture(deadline, std::move(done)); });
}

bool StudioModel::refusedWithoutScreen() {
    if (m_layout.mode == CaptureMode::camera || m_screenStreaming || m_screenStepsDone < m_screenStepsQueued) return false;
    // Without a screen stream the take would be a blank movie: it does not start, and the user
    // is told why.
    const QString why = m_screenError.value_or(QStringLiteral("No screen is being shared."));
    qCWarning(logStudio) << "recording did not start: no screen stream:" << why;
    startFailed(QStringLiteral("Recording did not start. ") + why);
    return true;
}

void StudioModel::startFailed(const QString& message) {
    m_countdownEnded = false;
    setRecordingState(RecordingState::idle());
    raiseToast(kFailureSymbol, message);
    // In desktop mode the windows stepped aside for the take (the launcher's before any
    // countdown): the main window comes back, so the reason is seen and the person can go on.
    // While the recorder bar is up the person is still choosing, and its card says why.
    if (m_layout.mode == CaptureMode::desktop && !m_launcherBarOpen) emit mainWindowRaiseRequested();
}

void StudioModel::screenCleared() {
    if (m_recordingState.phase == RecordingState::Phase::recording) m_engine.keepScreenFramesFrom(hostTimeSeconds());
}

void StudioModel::startRecording() {
    if (m_layout.mode != CaptureMode::camera) {
        // A stream step still on its way decides whether there is a screen to record.
        if (m_screenStepsDone < m_screenStepsQueued) {
            const std::uint64_t generation = m_countdownGeneration;
            const std::uint64_t awaited = m_screenStepsQueued;
            afterScreenSteps([this, alive = m_alive, phase = m_recordingState.phase, generation] {
                if (!*alive || generation != m_countdownGeneration) return;
                const auto now = m_recordingState.phase;
                if (now == RecordingState::Phase::recording || (now != phase && now != RecordingState::Phase::idle)) return;
                startRecording();
            });
            later(kScreenStartLimit, [this, generation, awaited] {
                if (generation != m_countdownGeneration || m_screenStepsDone >= awaited) return;
                if (m_recordingState.phase != RecordingState::Phase::countdown && !m_recordingState.isIdle()) return;
                qCWarning(logStudio) << "recording did not start: the screen stream did not start in" << kScreenStartLimit
                                     << "s";
                ++m_countdownGeneration;
                if (m_countdownTimer) m_scheduler.cancel(*m_countdownTimer);
                m_countdownTimer.reset();
                m_countdownTask = false;
                startFailed(QStringLiteral("Recording did not start. The desktop did not start sharing the "
                                           "screen within %1 seconds.")
                                .arg(int(kScreenStartLimit)));
            });
            return;
        }
        if (refusedWithoutScreen()) return;
    }
    const QString path = m_library.newRecordingPath();
    const Recorder::Configuration configuration = recorderConfiguration(path);
    qCInfo(logStudio) << "recording" << path << configuration.width << "x" << configuration.height << configuration.fps
                      << "fps," << configuration.bitrate << "bit/s";
    // The recorder creates the file exclusively: a name already taken fails here and is
    // reported, never overwritten.
    // After a countdown on the screen the take begins with the first picture without it.
    if (std::exchange(m_countdownEnded, false) && m_countdownOnScreen && m_layout.mode != CaptureMode::camera)
        m_engine.holdScreenFrames();
    const Status<RecorderError> started = m_engine.startRecorder(configuration);
    if (!started) {
        qCWarning(logStudio) << "recording did not start:" << started.error().message() << started.error().detail();
        startFailed(started.error().message());
        return;
    }
    m_library.setRecordingPath(path);
    setRecordingState(RecordingState::recording(m_scheduler.now()));
}

void StudioModel::togglePause() {
    if (m_recordingState.phase != RecordingState::Phase::recording) return;
    if (!m_pausedAt) {
        m_engine.pauseRecorder();
        m_pausedAt = m_scheduler.now();
        emit pausedChanged();
        return;
    }
    m_engine.resumeRecorder();
    const double pausedSpan = m_scheduler.now() - *m_pausedAt;
    m_pausedAt.reset();
    emit pausedChanged();
    setRecordingState(RecordingState::recording(m_recordingState.since + pausedSpan));
}

double StudioModel::recordingLength(double since, double now) const {
    return std::max(0.0, m_pausedAt.value_or(now) - since);
}

double StudioModel::recordingElapsed() const {
    if (m_recordingState.phase != RecordingState::Phase::recording) return 0;
    return recordingLength(m_recordingState.since, m_scheduler.now());
}

void StudioModel::stopRecording(std::function<void()> then) {
    if (m_recordingState.phase != RecordingState::Phase::recording) {
        if (then) then();
        return;
    }
    if (m_pausedAt) {
        m_pausedAt.reset();
        emit pausedChanged();
    }
    setRecordingState(RecordingState::finishing());
    const bool cutShort = std::exchange(m_takeCutShort, false);
    m_engine.finishRecorder(
        [this, alive = m_alive, then = std::move(then), cutShort](Result<Recorder::Finished, RecorderError> result) {
            if (!*alive) return;
            setRecordingState(RecordingState::idle());
            if (!result) {
                qCWarning(logStudio) << "recording did not finish:" << result.error().message() << result.error().detail();
                raiseToast(kFailureSymbol, result.error().message());
                // Desktop mode stays, but the main window comes back so the failure is seen.
                if (m_layout.mode == CaptureMode::desktop) emit mainWindowRaiseRequested();
            } else {
                qCInfo(logStudio) << "recording finished:" << result->url;
                // The movie is whole and opens; what the missing sidecars held (pointer, camera
                // regions, separate sources) cannot be edited, so the user is told.
                if (!result->unsavedSidecars.empty()) {
                    const Recorder::UnsavedSidecar& first = result->unsavedSidecars.front();
                    qCWarning(logStudio) << "recording finished without" << result->unsavedSidecars.size()
                                         << "sidecars, first" << first.suffix << first.error.detail;
                    raiseToast(kFailureSymbol, QStringLiteral("The recording was saved without its editing details. ") +
                                                   sidecar::noticeText(first.error));
                } else if (result->lostFrames() && !cutShort) {
                    // The movie keeps its length and all its sound, but the picture stood still
                    // where frames are missing: the user should know before relying on it.
                    qCWarning(logStudio) << "recording lost" << (result->framesExpected - result->framesKept) << "of"
                                         << result->framesExpected << "frames";
                    raiseToast(kFailureSymbol,
                               QStringLiteral("The computer was too busy: the recording skipped %1 of its %2 frames.")
                                   .arg(result->framesExpected - result->framesKept)
                                   .arg(result->framesExpected));
                }
                m_library.reload();
                openEditor(result->url);
                leaveDesktopMode();
            }
            if (then) then();
        });
}

void StudioModel::discardRecording(bool restart) {
    if (m_recordingState.phase != RecordingState::Phase::recording) return;
    if (m_pausedAt) {
        m_pausedAt.reset();
        emit pausedChanged();
    }
    setRecordingState(RecordingState::finishing());
    m_engine.cancelRecorder([this, alive = m_alive, restart] {
        if (!*alive) return;
        if (restart) {
            beginRecording();
            return;
        }
        setRecordingState(RecordingState::idle());
        leaveDesktopMode();
        raiseToast(QStringLiteral("trash"), QStringLiteral("Recording deleted"));
    });
}

void StudioModel::recordingStateObserver(const RecordingState& old) {
    if (old.isIdle() == m_recordingState.isIdle()) return;
    scheduleCaptureUpdate();
    const bool idle = m_recordingState.isIdle();
    // Every way out of a take (stop, discard, a failed start or finish, a cancelled countdown)
    // comes back to idle, and only that gives the screen back.
    if (m_screenSaver) {
        if (idle) m_screenSaver->release();
        else m_screenSaver->hold(QStringLiteral("Recording"));
    }
    if (idle) m_library.setRecordingPath({});
    if (idle && m_desktopArmed) {
        m_desktopArmed = false;
        if (m_layout.mode == CaptureMode::desktop) updateScreenCapture();
    }
    const int rate = idle ? 30 : 60;
    m_engine.setRenderRate(rate);
    m_engine.setScreenRecording(!idle, rate, [] {});
    // A device change seen during the take is applied now that the microphone may change.
    if (idle && m_devicesDeferred) {
        m_devicesDeferred = false;
        refreshDevices();
    }
}

}  // namespace tessary
