/*
 * Plays the studio's engine from plain fields. Most commands add a line to calls, then set a field
 * or queue their callback on the scheduler, while the getters hand back what the test has put in
 * the fields. The recorder's finish is the exception to the queue: its callback is held until the
 * test calls answerFinish. The free functions at the end build the displays, windows and
 * applications that a test puts into content.
 */
#pragma once

// A studio engine whose camera, screen and recorder are played by the test, on a manual clock:
// it notes what the studio asked (in `calls`, and in the fields below) and answers through the
// scheduler, so every answer arrives on a later turn, as the real engine's do.

#include "ManualScheduler.h"

#include "capture/CameraSource.h"
#include "studio/StudioEngine.h"

#include <QString>

#include <string>
#include <vector>

namespace tessary::test {

class FakeStudioEngine final : public StudioEngine {
public:
    explicit FakeStudioEngine(ManualScheduler& scheduler) : m_scheduler(scheduler) {}

    // What the studio asked, in order ("setActive 0", "startCamera", "startScreen d1 30", ...).
    std::vector<std::string> calls;
    // Holds every request, also one that goes on to fail, because it is stored before the outcome
    // is known.
    std::vector<ScreenStreamRequest> screenStarts;
    // Holds accepted starts only; a refused one shows up in calls alone. answerFinish takes its
    // path from the last entry.
    std::vector<Recorder::Configuration> recorderStarts;
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> configures;
    // Empty until the first setActive, so a test can tell "never asked" from "switched off".
    std::optional<bool> active;
    bool cameraRunning = false;
    // Changes when the queued answer runs, not when the call is made; cameraRunning changes within
    // the call itself.
    bool screenRunning = false;
    int renderRate = 30;

    // What the test plays.
    std::vector<DeviceOption> cameraList{{"cam1", "Camera One"}};
    std::vector<DeviceOption> microphoneList{{"mic1", "Microphone One"}};
    std::optional<std::string> defaultCamera = "cam1";
    std::optional<std::string> defaultMicrophone = "mic1";
    bool listsRealDevices = false;  // the device lists and defaults of the real system instead
    AccessState cameraAccess = AccessState::granted;
    AccessState microphoneAccess = AccessState::granted;
    std::optional<double> cameraTime;  // on the scheduler's clock
    Frame screenFrame;
    std::optional<Size> screenSize;
    std::optional<Size> cameraSize;
    Result<ShareableContent, DeviceError> content = oneDisplay();  // as every machine with a screen has
    // Read when the answer runs, so a test can still set it after startScreen was called.
    std::optional<DeviceError> screenStartFailure;
    ScreenCaptureAbilities abilities;  // X11's unless the test plays a Wayland session's
    // Read during startRecorder itself, so it has to be set beforehand.
    std::optional<RecorderError> recorderStartFailure;
    // Applies to startScreen and stopScreen only; the other queued answers use a delay of 0.
    double screenLatency = 0;  // seconds each screen call takes
    // The test calls this, and the recorder's handler below, to play a failure that comes without
    // a request.
    std::function<void(const DeviceError&)> stopHandler;
    std::function<void(const RecorderError&)> recorderFailureHandler;
    std::function<void(Result<Recorder::Finished, RecorderError>)> pendingFinish;  // answered by the test
    QString finishResult;

    void setActive(bool on) override {
        // The bool prints as a number, so switching on is noted as "setActive 1".
        note("setActive " + std::to_string(on));
        active = on;
    }
    void startRendering() override { note("startRendering"); }
    void setRenderRate(int fps) override {
        note("setRenderRate " + std::to_string(fps));
        renderRate = fps;
    }
    void setLayout(const Layout&) override { note("setLayout"); }
    void setCameraLook(const CameraLook&) override { note("setCameraLook"); }
    void setRecordingFPS(int fps) override { note("setRecordingFPS " + std::to_string(fps)); }
    void setShowsPointer(bool) override { note("setShowsPointer"); }
    // Leaves no line in calls; a test reads the latest region from followRegion.
    void setFollowRegion(std::optional<Rect> region) override { followRegion = region; }
    std::optional<Size> contentSize(Panel panel) const override { return panel == Panel::screen ? screenSize : cameraSize; }
    std::optional<Rect> followRegion;
    std::optional<Frame> cameraStill() const override { return still; }
    std::optional<Frame> still;

    std::vector<DeviceOption> cameras() const override {
        return listsRealDevices ? CameraSource::cameras(standardCameraBackends()) : cameraList;
    }
    std::vector<DeviceOption> microphones() const override {
        return listsRealDevices ? CameraSource::microphones() : microphoneList;
    }
    std::optional<std::string> defaultDeviceID(MediaType type) const override {
        if (listsRealDevices) {
            auto device = CaptureDevice::defaultDevice(type);
            return device ? std::optional(device->uniqueID) : std::nullopt;
        }
        return type == MediaType::video ? defaultCamera : defaultMicrophone;
    }
    void requestAccess(MediaType type, std::function<void(AccessState)> done) override {
        note(type == MediaType::video ? "requestAccess video" : "requestAccess audio");
        // The state is copied at the time of the request, so changing cameraAccess afterwards does
        // not alter an answer already queued.
        const AccessState state = type == MediaType::video ? cameraAccess : microphoneAccess;
        m_scheduler.schedule(0, [done, state] { done(state); });
    }
    void configureCamera(std::optional<std::string> camera, std::optional<std::string> microphone) override {
        // A missing device is written as "-": a camera without a microphone gives "configureCamera
        // cam1 -". The pair kept in configures preserves the empty optional.
        note("configureCamera " + camera.value_or("-") + " " + microphone.value_or("-"));
        configures.emplace_back(camera, microphone);
    }
    void startCamera() override {
        note("startCamera");
        cameraRunning = true;
    }
    void stopCamera() override {
        note("stopCamera");
        cameraRunning = false;
    }
    float microphoneLevel() const override { return -160; }
    std::optional<double> latestCameraTime() const override { return cameraTime; }

    void setScreenStopHandler(std::function<void(const DeviceError&)> handler) override { stopHandler = std::move(handler); }
    void setRecorderFailureHandler(std::function<void(const RecorderError&)> handler) override {
        recorderFailureHandler = std::move(handler);
    }
    void screenAbilities(std::function<void(ScreenCaptureAbilities)> done) override {
        m_scheduler.schedule(0, [this, done] { done(abilities); });
    }
    void screenContent(std::function<void(Result<ShareableContent, DeviceError>)> done) override {
        note("screenContent");
        // Captures this rather than a copy, so the answer carries the content as it is when the
        // answer runs, including changes made since the request.
        m_scheduler.schedule(0, [this, done] { done(content); });
    }
    void screenPicture(const ContentFilter&, int width, int height,
                       std::function<void(Result<QImage, DeviceError>)> done) override {
        // Only the size of the picture means anything, since QImage leaves the pixels of a new
        // image unset.
        m_scheduler.schedule(0, [done, width, height] { done(QImage(width, height, QImage::Format_ARGB32)); });
    }
    void startScreen(const ScreenStreamRequest& request, std::function<void(Status<DeviceError>)> done) override {
        screenStarts.push_back(request);
        note("startScreen " + describe(request));
        m_scheduler.schedule(screenLatency, [this, done] {
            // Set before the callback runs, so the studio's reply already sees the new state. A
            // failed start leaves it false, even if a screen was running before.
            screenRunning = !screenStartFailure;
            done(screenStartFailure ? Status<DeviceError>(*screenStartFailure) : Status<DeviceError>());
        });
    }
    void stopScreen(std::function<void()> done) override {
        note("stopScreen");
        m_scheduler.schedule(screenLatency, [this, done] {
            screenRunning = false;
            done();
        });
    }
    void setScreenRecording(bool recording, int fps, std::function<void()> done) override {
        note("setScreenRecording " + std::to_string(recording) + " " + std::to_string(fps));
        m_scheduler.schedule(0, done);
    }
    Frame latestScreenFrame() const override { return screenFrame; }
    void holdScreenFrames() override { note("holdScreenFrames"); }
    void keepScreenFramesFrom(double) override { note("keepScreenFramesFrom"); }

    Status<RecorderError> startRecorder(const Recorder::Configuration& configuration) override {
        note("startRecorder");
        // The call is noted before this check, so count("startRecorder") includes refused starts
        // while recorderStarts does not.
        if (recorderStartFailure) return *recorderStartFailure;
        recorderStarts.push_back(configuration);
        return {};
    }
    void pauseRecorder() override { note("pauseRecorder"); }
    void resumeRecorder() override { note("resumeRecorder"); }
    void finishRecorder(std::function<void(Result<Recorder::Finished, RecorderError>)> done) override {
        note("finishRecorder");
        // Only one finish can wait: a second call before answerFinish replaces the first callback.
        pendingFinish = std::move(done);
    }
    void cancelRecorder(std::function<void()> done) override {
        note("cancelRecorder");
        m_scheduler.schedule(0, done);
    }

    // Answers a pending finish with the last started recording's path and the sidecars that
    // could not be saved (or an error).
    void answerFinish(std::optional<RecorderError> error = std::nullopt, std::vector<Recorder::UnsavedSidecar> unsaved = {},
                      std::int64_t framesKept = 0, std::int64_t framesExpected = 0) {
        // Needs a finish waiting. The field is emptied before the call, so a callback that
        // finishes another recording can store its own callback there.
        auto done = std::move(pendingFinish);
        pendingFinish = nullptr;
        // An error takes precedence, and the sidecars and frame counts are then ignored. Without
        // one, the path is empty if no recorder start was accepted.
        if (error) done(*error);
        else
            done(Recorder::Finished{recorderStarts.empty() ? QString() : recorderStarts.back().url, std::move(unsaved),
                                    framesKept, framesExpected});
    }

    // Matches whole lines, arguments included: after "startScreen d1 30", count("startScreen") is
    // 0 and count("startScreen d1 30") is 1.
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    // Gives the text noted by startScreen: window 7 at 60 fps with full set is "w7 60 full", and
    // display 1 at 30 fps with audio only is "d1 30 audio-only". Any kind other than a window is
    // read as a display.
    static std::string describe(const ScreenStreamRequest& r) {
        std::string what = r.filter.kind() == ContentFilter::Kind::window
                               ? "w" + std::to_string(r.filter.capturedWindow().windowID)
                               : "d" + std::to_string(r.filter.capturedDisplay().displayID);
        return what + " " + std::to_string(r.fps) + (r.full ? " full" : "") + (r.audioOnly ? " audio-only" : "");
    }

    // One 1920 × 1080 display, id 1.
    static ShareableContent oneDisplay() {
        ShareableDisplay d;
        d.displayID = 1;
        d.name = "OUT-1";
        d.frame = Rect{0, 0, 1920, 1080};
        d.isPrimary = true;
        ShareableContent content;
        content.displays = {d};
        // Has to match the displayID above, so that the main display is one of those listed.
        content.mainDisplayID = 1;
        return content;
    }

private:
    void note(std::string call) { calls.push_back(std::move(call)); }
    // Held by reference, so the scheduler must outlive the engine. Several queued answers capture
    // this, so the engine must also still exist when they run.
    ManualScheduler& m_scheduler;
};

// Content with displays, windows and their owners, for the screen tests.
inline ShareableDisplay display(std::uint32_t id, Rect frame, bool primary = false) {
    ShareableDisplay d;
    d.displayID = id;
    d.name = "OUT-" + std::to_string(id);
    d.frame = frame;
    // Marks the display only; the mainDisplayID of the content that holds it is set separately.
    d.isPrimary = primary;
    return d;
}

inline ShareableWindow window(std::uint32_t id, std::string title, Rect frame, std::optional<ShareableApplication> app,
                              bool onScreen = true, int layer = 0) {
    ShareableWindow w;
    w.windowID = id;
    // An empty title leaves the field at its default, which is how a test makes an untitled
    // window.
    if (!title.empty()) w.title = std::move(title);
    w.frame = frame;
    w.isOnScreen = onScreen;
    w.windowLayer = layer;
    w.owningApplication = std::move(app);
    return w;
}

inline ShareableApplication application(std::string identifier, std::string name, int pid) {
    // The struct is filled in the order pid, identifier, name, which differs from the order of the
    // parameters.
    return {pid, std::move(identifier), std::move(name)};
}

}  // namespace tessary::test
