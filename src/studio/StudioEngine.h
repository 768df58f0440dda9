#pragma once

#include "capture/DeviceOption.h"
#include "capture/Recorder.h"
#include "capture/RecorderError.h"
#include "layout/CameraLook.h"
#include "layout/Layout.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/CaptureSession.h"
#include "platform/devices/DeviceError.h"
#include "platform/devices/ScreenStream.h"
#include "platform/devices/ShareableContent.h"
#include "platform/image/Frame.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// Whether this user may use a kind of device (no prompts on Linux: a device that refuses to
// open counts as denied). `unknown` only before the studio has asked.
enum class AccessState { unknown, granted, denied };

// One start of the screen stream, as the studio asks for it.
struct ScreenStreamRequest {
    ContentFilter filter;
    int fps = 30;
    bool showsCursor = false;
    bool full = false;
    std::optional<Rect> area;  // in the filtered display's points, top-left origin
    bool capturesAudio = false;
    bool audioOnly = false;
};

// Everything the studio model asks of live capture: the render loop's settings, the camera
// and microphone, the screen stream and its content, and the recorder. The application uses
// LiveStudioEngine over the one CaptureEngine; tests that measure the studio's timing use a
// fake behind this same interface.
//
// Threads: every call is made on the GUI thread and returns at once. Completions run later on
// the GUI thread (never inside the call), in the order their calls were made; the screen calls
// are served one at a time in call order. The screen stop handler may run on any thread.
class StudioEngine {
public:
    virtual ~StudioEngine() = default;

    // Render loop (CaptureEngine): see its header.
    virtual void setActive(bool active) = 0;
    virtual void startRendering() = 0;
    virtual void setRenderRate(int fps) = 0;
    // The values the render loop reads every tick; each written under the engine's state lock.
    virtual void setLayout(const Layout& layout) = 0;
    virtual void setCameraLook(const CameraLook& look) = 0;
    virtual void setRecordingFPS(int fps) = 0;
    virtual void setShowsPointer(bool shows) = 0;
    virtual void setFollowRegion(std::optional<Rect> region) = 0;
    // The pixel size of the newest picture of the panel's source; none before the first.
    virtual std::optional<Size> contentSize(Panel panel) const = 0;
    // A still of the newest camera frame for the look picker's thumbnails; none without a
    // frame or when it is almost black.
    virtual std::optional<Frame> cameraStill() const = 0;

    // Camera and microphone.
    virtual std::vector<DeviceOption> cameras() const = 0;
    virtual std::vector<DeviceOption> microphones() const = 0;
    virtual std::optional<std::string> defaultDeviceID(MediaType type) const = 0;
    virtual void requestAccess(MediaType type, std::function<void(AccessState)> done) = 0;
    virtual void configureCamera(std::optional<std::string> cameraID, std::optional<std::string> microphoneID) = 0;
    virtual void startCamera() = 0;
    virtual void stopCamera() = 0;
    // dB of full scale of the loudest microphone channel; −160 without a microphone.
    virtual float microphoneLevel() const = 0;
    // The monotonic time (seconds, the scheduler's clock) the newest camera frame arrived;
    // none without a frame.
    virtual std::optional<double> latestCameraTime() const = 0;

    // Screen.
    virtual void setScreenStopHandler(std::function<void(const DeviceError&)> handler) = 0;
    virtual void screenContent(std::function<void(Result<ShareableContent, DeviceError>)> done) = 0;
    virtual void screenPicture(const ContentFilter& filter, int width, int height,
                               std::function<void(Result<QImage, DeviceError>)> done) = 0;
    virtual void startScreen(const ScreenStreamRequest& request, std::function<void(Status<DeviceError>)> done) = 0;
    virtual void stopScreen(std::function<void()> done) = 0;
    virtual void setScreenRecording(bool recording, int fps, std::function<void()> done) = 0;
    // What the display server allows around screen capture (a Wayland portal: a picker, no
    // clicks, no hiding of our own windows, the pointer perhaps drawn by the desktop).
    virtual void screenAbilities(std::function<void(ScreenCaptureAbilities)> done) { done({}); }
    // Forgets the source chosen in the desktop's picker, so the next listing asks again.
    virtual void chooseScreenAgain(std::function<void()> done) { done(); }
    // The newest screen picture (null without one); holding it keeps its memory from being
    // reused, so comparing two by sharesMemoryWith tells whether a new picture came.
    virtual Frame latestScreenFrame() const = 0;
    // A take keeps no screen picture until keepScreenFramesFrom() names the host time from
    // which the screen no longer shows the countdown (see CaptureEngine). Nothing by default.
    virtual void holdScreenFrames() {}
    virtual void keepScreenFramesFrom(double hostTime) { (void)hostTime; }

    // Recorder. start() runs on the calling thread (it creates the movie file).
    virtual Status<RecorderError> startRecorder(const Recorder::Configuration& configuration) = 0;
    virtual void pauseRecorder() = 0;
    virtual void resumeRecorder() = 0;
    // The finished movie, with the sidecars that could not be saved beside it (the movie then
    // opens without what they hold), or why there is no movie.
    virtual void finishRecorder(std::function<void(Result<Recorder::Finished, RecorderError>)> done) = 0;
    virtual void cancelRecorder(std::function<void()> done) = 0;
    // Called on the recorder's thread when the movie stops writing mid-recording (a full disk,
    // an I/O error), so the studio can stop the recording at once. None by default.
    virtual void setRecorderFailureHandler(std::function<void(const RecorderError&)> handler) { (void)handler; }
};

}  // namespace tessary
