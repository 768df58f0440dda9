// When capture runs, and what the screen stream shows.
#include "studio/StudioModel.h"

#include "studio/StudioLog.h"

namespace tessary {
namespace {

// Decides when the camera, level meter and screen stream run, and which stream is asked for.
// updateCaptureActivity compares the present need with m_captureRunning: it starts devices at once
// but stops them only after kCaptureGrace seconds. Both changes call updateScreenCapture, which
// queues a step on a serial chain, so stream starts and stops never overlap. A step takes no
// arguments and reads the model's state when it runs, so the last one queued settles on the newest
// state. Streams that end by themselves come in through screenStreamStopped.
constexpr double kCaptureGrace = 4.0;

}  // namespace

// The order is the rule: a take, a desktop start, warming up or desktop mode keeps capture on even
// with the editor open. Only after those does an open editor, or the library page, turn it off.
bool StudioModel::captureNeeded() const {
    if (!m_recordingState.isIdle()) return true;
    if (m_desktopStarting) return true;
    if (m_warmingUp) return true;
    if (m_layout.mode == CaptureMode::desktop) return true;
    if (m_editorPath) return false;
    return !m_showingLibrary;
}

void StudioModel::updateCaptureActivity() {
    if (!m_accessAsked) return;
    const bool needed = captureNeeded();
    // The render loop follows the need at once; the devices keep running through the grace.
    m_engine.setActive(needed);
    if (needed) {
        // Coming back within the grace finds m_captureRunning still true, so cancelling the timer
        // is enough and the camera is not restarted.
        if (m_captureStop) {
            m_scheduler.cancel(*m_captureStop);
            m_captureStop.reset();
        }
        if (!m_captureRunning) {
            qCDebug(logStudio) << "capture on";
            // Set before updateScreenCapture, whose step may run inside that call and would stop
            // the stream if it still read false.
            m_captureRunning = true;
            m_engine.startCamera();
            m_meter.setActive(true);
            updateScreenCapture();
        }
        return;
    }
    // One timer at a time: further calls while capture is not needed don't extend the grace, which
    // counts from the first.
    if (m_captureRunning && !m_captureStop) m_captureStop = later(kCaptureGrace, [this] { captureStopFired(); });
}

void StudioModel::captureStopFired() {
    m_captureStop.reset();
    // Asked again here because the need may have returned without an updateCaptureActivity call to
    // cancel the timer.
    if (captureNeeded() || !m_captureRunning) return;
    qCDebug(logStudio) << "capture off";
    m_captureRunning = false;
    m_engine.stopCamera();
    m_meter.setActive(false);
    updateScreenCapture();
}

void StudioModel::scheduleCaptureUpdate() {
    if (m_captureUpdateScheduled) return;
    m_captureUpdateScheduled = true;
    post(0, [this] {
        // Many requests before the posted call share one update. The flag is cleared first so that
        // a request made during the update gets a pass of its own.
        m_captureUpdateScheduled = false;
        updateCaptureActivity();
    });
}

// --- The serial chain of stream steps ---

void StudioModel::updateScreenCapture() {
    // While a step runs, a request is only counted. With 1 step running and 2 more requested,
    // queued is 3; when the first finishes, done is 1 and two more steps follow.
    ++m_screenStepsQueued;
    if (!m_screenStepRunning) runNextScreenStep();
}

void StudioModel::runNextScreenStep() {
    if (m_screenStepsDone == m_screenStepsQueued) {
        m_screenStepRunning = false;
        return;
    }
    m_screenStepRunning = true;
    applyScreenCapture([this, alive = m_alive] {
        if (!*alive) return;
        ++m_screenStepsDone;
        // Waiters for the steps queued so far, in the order they asked.
        std::vector<std::function<void()>> ready;
        for (auto it = m_screenStepWaiters.begin(); it != m_screenStepWaiters.end();) {
            // Each waiter holds the queued count from when it asked: one that asked at 5 runs once
            // 5 steps are done, even if a sixth is queued by then.
            if (it->first <= m_screenStepsDone) {
                ready.push_back(std::move(it->second));
                it = m_screenStepWaiters.erase(it);
            } else {
                ++it;
            }
        }
        runNextScreenStep();
        // The callbacks were moved out of the member list first, so one that calls
        // afterScreenSteps can add a waiter without disturbing the loop.
        for (auto& work : ready) work();
    });
}

void StudioModel::afterScreenSteps(std::function<void()> done) {
    // With nothing outstanding the callback runs inside this call, before it returns.
    if (m_screenStepsDone >= m_screenStepsQueued) {
        done();
        return;
    }
    m_screenStepWaiters.emplace_back(m_screenStepsQueued, std::move(done));
}

// Carries out one step. Every path has to pass done on or call it: if it were lost,
// m_screenStepRunning would stay true and later steps would be counted but not run.
void StudioModel::applyScreenCapture(std::function<void()> done) {
    const CaptureMode mode = m_layout.mode;
    if (!m_captureRunning || (mode == CaptureMode::desktop && !m_desktopArmed && m_recordingState.isIdle()) ||
        (mode == CaptureMode::camera && !m_recordsSystemAudio)) {
        m_screenStreaming = false;
        m_engine.stopScreen(std::move(done));
        return;
    }
    if (mode == CaptureMode::camera) {
        // A stream that carries only sound doesn't count as screen streaming.
        m_screenStreaming = false;
        startSoundOnlyStream(std::move(done));
        return;
    }
    startPictureStream(std::move(done));
}

void StudioModel::withDisplays(std::function<void()> then) {
    // Sources are loaded only when no display is known. The list may still be empty afterwards, so
    // both callers handle that case.
    if (!m_sources.displays.empty()) {
        then();
        return;
    }
    loadScreenSources(std::move(then));
}

void StudioModel::startSoundOnlyStream(std::function<void()> done) {
    withDisplays([this, done = std::move(done)]() mutable {
        // The main display leads the display order when it is there at all.
        const ShareableDisplay* display = m_sources.displayOrder.empty() ? nullptr : &m_sources.displayOrder.front();
        if (!display) {
            m_engine.stopScreen(std::move(done));
            return;
        }
        ScreenStreamRequest request;
        request.filter = ContentFilter::display(*display);
        request.fps = 1;
        request.capturesAudio = true;
        request.audioOnly = true;
        m_engine.startScreen(request, [this, alive = m_alive, done = std::move(done)](Status<DeviceError> status) {
            if (!*alive) return;
            // A failure here costs only the system sound, so it raises a toast, sets no screen
            // error and lets the chain go on.
            if (!status)
                raiseToast(QStringLiteral("speaker.slash"), QStringLiteral("Couldn't record system audio: ") +
                                                                QString::fromStdString(status.error().message()));
            done();
        });
    });
}

void StudioModel::startPictureStream(std::function<void()> done) {
    withDisplays([this, done = std::move(done)]() mutable {
        const std::optional<ContentFilter> filter = makeFilter();
        // With nothing to show, the step ends without calling the engine, and a stream already
        // running is left as it is.
        if (!filter) {
            done();
            return;
        }
        m_engine.setFollowRegion(followRegion());
        ScreenStreamRequest request;
        request.filter = *filter;
        // Rate and fullness are fixed when the request is built, so a change of recording state
        // reaches the stream only through another step.
        request.fps = m_recordingState.isIdle() ? 30 : 60;
        request.showsCursor = false;  // the engine draws the pointer itself
        request.full = !m_recordingState.isIdle();
        // The filter for an area covers its whole display; this narrows the picture. For other
        // sources a leftover m_screenArea is ignored.
        if (m_screenID && m_screenID->startsWith(u'r')) request.area = m_screenArea;
        request.capturesAudio = m_recordsSystemAudio;
        m_engine.startScreen(request, [this, alive = m_alive, done = std::move(done)](Status<DeviceError> status) {
            if (!*alive) return;
            m_screenStreaming = bool(status);
            if (status) {
                setScreenError(std::nullopt);
            } else {
                qCWarning(logStudio) << "screen stream did not start:" << QString::fromStdString(status.error().detail);
                setScreenError(status.error());
            }
            done();
        });
    });
}

std::optional<ContentFilter> StudioModel::makeFilter() const {
    if (!m_screenID) return std::nullopt;
    const QString& id = *m_screenID;
    // An area id names its display: "r3" looks up "d3". Areas always pass our own apps to the
    // filter, while a plain display does so only with hideSelf.
    if (id.startsWith(u'r')) {
        if (auto it = m_sources.displays.find(QStringLiteral("d") + id.mid(1)); it != m_sources.displays.end())
            return ContentFilter::display(it->second, m_sources.ownApps);
    }
    if (auto it = m_sources.displays.find(id); it != m_sources.displays.end())
        return ContentFilter::display(it->second, m_output.hideSelf ? m_sources.ownApps : std::vector<ShareableApplication>{});
    if (auto it = m_sources.apps.find(id); it != m_sources.apps.end())
        return ContentFilter::displayIncluding(it->second.display, {it->second.app});
    if (auto it = m_sources.windows.find(id); it != m_sources.windows.end()) return ContentFilter::window(it->second);
    return std::nullopt;
}

std::optional<Rect> StudioModel::followRegion() const {
    if (!m_screenID) return std::nullopt;
    const QString& id = *m_screenID;
    if (auto it = m_sources.displays.find(id); it != m_sources.displays.end()) return it->second.frame;
    if (auto it = m_sources.apps.find(id); it != m_sources.apps.end()) return it->second.display.frame;
    if (id.startsWith(u'r') && m_screenArea) {
        if (auto it = m_sources.displays.find(QStringLiteral("d") + id.mid(1)); it != m_sources.displays.end())
            return m_screenArea->offsetBy(it->second.frame.minX(), it->second.frame.minY());
    }
    if (auto it = m_sources.windows.find(id); it != m_sources.windows.end()) return it->second.frame;
    return std::nullopt;
}

void StudioModel::screenStreamStopped(const DeviceError& error) {
    // The desktop stopped sharing the screen (on Wayland the user can, from the desktop): the
    // take ends here and keeps what was recorded, and the reason stays in view.
    m_screenStreaming = false;
    if (error.code == DeviceErrorCode::sharingEnded || error.code == DeviceErrorCode::pipeWireUnavailable) {
        qCInfo(logStudio) << "screen sharing ended:" << QString::fromStdString(error.detail);
        setScreenError(error);
        if (m_recordingState.phase == RecordingState::Phase::recording) {
            // Set before stopRecording so that whatever the stop runs can already see it.
            m_takeCutShort = true;
            raiseToast(QStringLiteral("exclamationmark.triangle.fill"),
                       QString::fromStdString(error.message()) + QStringLiteral(" The recording was kept up to then."));
            stopRecording({});
        }
        return;
    }
    QString message;
    // Relies on the source lists still holding the app or window that has just gone. A display or
    // area matches neither, leaves the message empty and gets the error instead of a fallback.
    if (m_screenID && m_sources.apps.count(*m_screenID))
        message = QStringLiteral("The app quit. Showing your display instead.");
    else if (m_screenID && m_sources.windows.count(*m_screenID))
        message = QStringLiteral("The window closed. Showing your display instead.");
    if (message.isEmpty()) {
        setScreenError(error);
        return;
    }
    qCInfo(logStudio) << "screen source went away:" << message;
    // The display whose id sorts first in plain text order.
    setScreenID(m_sources.displays.empty() ? std::nullopt : std::optional(m_sources.displays.begin()->first));
    raiseToast(QStringLiteral("macwindow.badge.plus"), message);
}

}  // namespace tessary
