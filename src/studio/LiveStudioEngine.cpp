/*
 * Forwards the studio's calls to the CaptureEngine and its camera, screen source and recorder, and
 * turns the slow ones into calls that answer through a callback. Quick calls run directly on the
 * caller's thread, while blocking ones become jobs on m_screenQueue that end by handing their
 * result to toMain. Results from the queue and from the recorder both pass through the Mailbox,
 * the one place that decides whether the GUI thread still gets them. The queued jobs hold a plain
 * pointer to this object, which holds up only because the destructor drains the queue before the
 * other members go.
 */
#include "studio/LiveStudioEngine.h"

#include "capture/CameraSource.h"
#include "capture/CaptureEngine.h"
#include "platform/devices/HostClock.h"
#include "studio/StudioLog.h"

#include <QMetaObject>

#include <mutex>

namespace tessary {
// The GUI-thread object results are posted to, cleared when the engine goes; posting and
// clearing hold the lock, so no result is ever posted to an object being destroyed.
struct LiveStudioEngine::Mailbox {
    std::mutex lock;
    QObject* context = nullptr;

    // Can be called from any thread. The queued connection makes the work run later from the
    // context's event loop, even when the caller is on that thread already. Work still waiting
    // when the context is destroyed is discarded by Qt with it.
    void post(std::function<void()> work) {
        std::lock_guard g(lock);
        // The call only queues, so the work runs after the lock is released and may itself lead to
        // another post without deadlock.
        if (context) QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    }
};

// Must run on the GUI thread: m_context belongs to the thread that creates it, and that is where
// the results are delivered.
LiveStudioEngine::LiveStudioEngine(CaptureEngine& engine, std::shared_ptr<ScreenCaptureService> service)
    : m_engine(engine),
      m_service(std::move(service)),
      m_context(std::make_unique<QObject>()),
      m_screenQueue(std::make_unique<SerialQueue>("app.tessary.screen.control")) {
    m_mailbox = std::make_shared<Mailbox>();
    m_mailbox->context = m_context.get();
}

// The order matters: results are cut off first, then blocked service calls are interrupted, and
// only then is the queue drained.
LiveStudioEngine::~LiveStudioEngine() {
    {
        // Taking the lock waits for a post in progress on another thread; later ones find no
        // context and drop their work.
        std::lock_guard g(m_mailbox->lock);
        m_mailbox->context = nullptr;
    }
    // Queued screen work finishes, its results dropped, without waiting for the desktop: a
    // portal that never answers (its picker left open, PipeWire gone) must not hold up quitting.
    m_service->interrupt(true);
    // Reset by hand rather than left to member destruction, so the drain happens while the
    // interruption is in force.
    m_screenQueue.reset();
    // The service is shared and may outlive this object, so the interruption is lifted again for
    // its other users.
    m_service->interrupt(false);
    // The screen source's stop handler stays: the stream's thread may be calling it right now,
    // and the handler the studio installed does nothing once the studio is gone.
}

// Reads m_mailbox through this object, so it suits only code that runs while the object lives, as
// the queued jobs do. Completions that may come later hold the mailbox themselves.
void LiveStudioEngine::toMain(std::function<void()> work) { m_mailbox->post(std::move(work)); }

void LiveStudioEngine::setActive(bool active) { m_engine.setActive(active); }
void LiveStudioEngine::startRendering() { m_engine.startRendering(); }
void LiveStudioEngine::setRenderRate(int fps) { m_engine.setRenderRate(fps); }
void LiveStudioEngine::setLayout(const Layout& layout) { m_engine.setLayout(layout); }
void LiveStudioEngine::setCameraLook(const CameraLook& look) { m_engine.setCameraLook(look); }
void LiveStudioEngine::setRecordingFPS(int fps) { m_engine.setRecordingFPS(fps); }
void LiveStudioEngine::setShowsPointer(bool shows) { m_engine.setShowsPointer(shows); }
void LiveStudioEngine::setFollowRegion(std::optional<Rect> region) { m_engine.setFollowRegion(region); }
std::optional<Size> LiveStudioEngine::contentSize(Panel panel) const { return m_engine.contentSize(panel); }

std::optional<Frame> LiveStudioEngine::cameraStill() const { return m_engine.cameraStill(); }

std::vector<DeviceOption> LiveStudioEngine::cameras() const { return m_engine.camera().cameras(); }
std::vector<DeviceOption> LiveStudioEngine::microphones() const { return CameraSource::microphones(); }

std::optional<std::string> LiveStudioEngine::defaultDeviceID(MediaType type) const {
    if (auto device = CaptureDevice::defaultDevice(type, m_engine.camera().cameraBackends())) return device->uniqueID;
    return std::nullopt;
}

void LiveStudioEngine::requestAccess(MediaType type, std::function<void(AccessState)> done) {
    // Checking camera access opens the cameras: keep it off the GUI thread.
    auto* self = this;
    // `done` is moved from job to job and called on the GUI thread; `mutable` is what lets it be
    // moved out of the lambda instead of copied.
    m_screenQueue->async([self, type, done = std::move(done)]() mutable {
        const auto status = CaptureDevice::authorizationStatus(type, self->m_engine.camera().cameraBackends());
        // Any status other than authorized is reported as denied, so the caller gets one of two
        // answers.
        const AccessState state = status == AuthorizationStatus::authorized ? AccessState::granted : AccessState::denied;
        self->toMain([done = std::move(done), state] { done(state); });
    });
}

void LiveStudioEngine::configureCamera(std::optional<std::string> cameraID, std::optional<std::string> microphoneID) {
    m_engine.camera().configure(std::move(cameraID), std::move(microphoneID));
}
void LiveStudioEngine::startCamera() { m_engine.camera().start(); }
void LiveStudioEngine::stopCamera() { m_engine.camera().stop(); }
float LiveStudioEngine::microphoneLevel() const { return m_engine.camera().microphoneLevel(); }

// The time counts only with a frame: before a first frame there is none to report, and the time
// beside a null frame is ignored.
std::optional<double> LiveStudioEngine::latestCameraTime() const {
    const TimedFrame latest = m_engine.camera().latestFrame();
    if (latest.frame.isNull()) return std::nullopt;
    return latest.time;
}

// The handler is installed as it is, without toMain, so it runs on the thread the screen source
// calls it from and must hop to the GUI thread itself if it needs to.
void LiveStudioEngine::setScreenStopHandler(std::function<void(const DeviceError&)> handler) {
    m_engine.screen().onStop = std::move(handler);
}

void LiveStudioEngine::setRecorderFailureHandler(std::function<void(const RecorderError&)> handler) {
    m_engine.recorder().setFailureHandler(std::move(handler));
}

// Failure travels the same way as success: the Result is moved whole to `done`, which has to check
// it before using the content.
void LiveStudioEngine::screenContent(std::function<void(Result<ShareableContent, DeviceError>)> done) {
    auto* self = this;
    m_screenQueue->async([self, done = std::move(done)]() mutable {
        auto content = self->m_service->shareableContent(true, true);
        self->toMain([done = std::move(done), content = std::move(content)]() mutable { done(std::move(content)); });
    });
}

void LiveStudioEngine::screenPicture(const ContentFilter& filter, int width, int height,
                                     std::function<void(Result<QImage, DeviceError>)> done) {
    auto* self = this;
    // The filter is captured by value because the caller's reference may be gone by the time the
    // job runs.
    m_screenQueue->async([self, filter, width, height, done = std::move(done)]() mutable {
        ScreenStreamConfiguration config;
        config.width = width;
        config.height = height;
        config.showsCursor = false;
        auto frame = self->m_service->captureImage(filter, config);
        // copy() gives the picture its own pixels, since `frame` is destroyed when this job ends
        // while the picture travels on to the GUI thread.
        Result<QImage, DeviceError> picture = frame ? Result<QImage, DeviceError>(frame->image().copy())
                                                    : Result<QImage, DeviceError>(frame.error());
        self->toMain([done = std::move(done), picture = std::move(picture)]() mutable { done(std::move(picture)); });
    });
}

void LiveStudioEngine::screenAbilities(std::function<void(ScreenCaptureAbilities)> done) {
    auto* self = this;
    m_screenQueue->async([self, done = std::move(done)]() mutable {
        const ScreenCaptureAbilities abilities = self->m_service->abilities();
        self->toMain([done = std::move(done), abilities]() mutable { done(abilities); });
    });
}

void LiveStudioEngine::chooseScreenAgain(std::function<void()> done) {
    auto* self = this;
    // Stopping and choosing share one job, so no queued start can slip in between them. `done`
    // says only that the job has run, not what was chosen.
    m_screenQueue->async([self, done = std::move(done)]() mutable {
        // The running stream reads the old choice's node: it goes with it.
        self->m_engine.screen().stop();
        self->m_service->chooseAgain();
        self->toMain([done = std::move(done)]() mutable { done(); });
    });
}

void LiveStudioEngine::startScreen(const ScreenStreamRequest& request, std::function<void(Status<DeviceError>)> done) {
    auto* self = this;
    // The request is copied for the job. A stopScreen called straight after this waits behind it,
    // and so stops the stream this job started.
    m_screenQueue->async([self, request, done = std::move(done)]() mutable {
        Status<DeviceError> status = self->m_engine.screen().start(request.filter, request.fps, request.showsCursor,
                                                                   request.full, request.area, request.capturesAudio,
                                                                   request.audioOnly);
        self->toMain([done = std::move(done), status]() mutable { done(status); });
    });
}

void LiveStudioEngine::stopScreen(std::function<void()> done) {
    auto* self = this;
    m_screenQueue->async([self, done = std::move(done)]() mutable {
        self->m_engine.screen().stop();
        self->toMain(std::move(done));
    });
}

void LiveStudioEngine::setScreenRecording(bool recording, int fps, std::function<void()> done) {
    auto* self = this;
    // Goes through the queue although it returns no result, so that it takes effect after the
    // starts and stops requested before it.
    m_screenQueue->async([self, recording, fps, done = std::move(done)]() mutable {
        self->m_engine.screen().setRecording(recording, fps);
        self->toMain(std::move(done));
    });
}

// Read directly, not through the queue, so it may answer while an earlier start or stop is still
// waiting its turn.
Frame LiveStudioEngine::latestScreenFrame() const { return m_engine.screen().latest(); }

void LiveStudioEngine::holdScreenFrames() { m_engine.holdScreenFrames(); }
void LiveStudioEngine::keepScreenFramesFrom(double hostTime) { m_engine.keepScreenFramesFrom(hostTime); }

// Answers at once on the caller's thread, unlike finishing and cancelling, which report through a
// callback.
Status<RecorderError> LiveStudioEngine::startRecorder(const Recorder::Configuration& configuration) {
    return m_engine.recorder().start(configuration);
}
void LiveStudioEngine::pauseRecorder() { m_engine.recorder().pause(); }
void LiveStudioEngine::resumeRecorder() { m_engine.recorder().resume(); }

void LiveStudioEngine::finishRecorder(std::function<void(Result<Recorder::Finished, RecorderError>)> done) {
    // The completion captures the mailbox and not this object, because it may run after the
    // destructor. The shared pointer keeps the mailbox alive, and its cleared context then drops
    // the result.
    m_engine.recorder().finish(
        [box = m_mailbox, done = std::move(done)](Result<Recorder::Finished, RecorderError> finished) mutable {
            box->post([done = std::move(done), finished = std::move(finished)]() mutable { done(std::move(finished)); });
        });
}

void LiveStudioEngine::cancelRecorder(std::function<void()> done) {
    m_engine.recorder().cancel([box = m_mailbox, done = std::move(done)]() mutable { box->post(std::move(done)); });
}

}  // namespace tessary
