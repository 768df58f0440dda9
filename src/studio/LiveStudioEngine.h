#pragma once

#include "studio/StudioEngine.h"

#include "platform/core/SerialQueue.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tessary {

class CaptureEngine;

// The studio's capture over the application's CaptureEngine and the display server's screen
// capture service.
//
// Threads: the screen source blocks while a stream starts or stops, and the content listing
// and still pictures talk to the display server, so those run on "app.tessary.screen.control"
// (m_screenQueue), one after another in call order; camera access checks open the cameras and
// run there too. Results come back to the GUI thread through queued calls on m_context; once
// this object is gone none are delivered. The recorder's completions run on its writer queue
// and hop to the GUI thread the same way.
class LiveStudioEngine final : public StudioEngine {
public:
    // `engine` must outlive this object.
    explicit LiveStudioEngine(CaptureEngine& engine,
                              std::shared_ptr<ScreenCaptureService> service = ScreenCaptureService::standard());
    ~LiveStudioEngine() override;

    void setActive(bool active) override;
    void startRendering() override;
    void setRenderRate(int fps) override;
    void setLayout(const Layout& layout) override;
    void setCameraLook(const CameraLook& look) override;
    void setRecordingFPS(int fps) override;
    void setShowsPointer(bool shows) override;
    void setFollowRegion(std::optional<Rect> region) override;
    std::optional<Size> contentSize(Panel panel) const override;
    std::optional<Frame> cameraStill() const override;

    std::vector<DeviceOption> cameras() const override;
    std::vector<DeviceOption> microphones() const override;
    std::optional<std::string> defaultDeviceID(MediaType type) const override;
    void requestAccess(MediaType type, std::function<void(AccessState)> done) override;
    void configureCamera(std::optional<std::string> cameraID, std::optional<std::string> microphoneID) override;
    void startCamera() override;
    void stopCamera() override;
    float microphoneLevel() const override;
    std::optional<double> latestCameraTime() const override;

    void setScreenStopHandler(std::function<void(const DeviceError&)> handler) override;
    void setRecorderFailureHandler(std::function<void(const RecorderError&)> handler) override;
    void screenContent(std::function<void(Result<ShareableContent, DeviceError>)> done) override;
    void screenPicture(const ContentFilter& filter, int width, int height,
                       std::function<void(Result<QImage, DeviceError>)> done) override;
    void startScreen(const ScreenStreamRequest& request, std::function<void(Status<DeviceError>)> done) override;
    void stopScreen(std::function<void()> done) override;
    void setScreenRecording(bool recording, int fps, std::function<void()> done) override;
    void screenAbilities(std::function<void(ScreenCaptureAbilities)> done) override;
    void chooseScreenAgain(std::function<void()> done) override;
    Frame latestScreenFrame() const override;
    void holdScreenFrames() override;
    void keepScreenFramesFrom(double hostTime) override;

    Status<RecorderError> startRecorder(const Recorder::Configuration& configuration) override;
    void pauseRecorder() override;
    void resumeRecorder() override;
    void finishRecorder(std::function<void(Result<Recorder::Finished, RecorderError>)> done) override;
    void cancelRecorder(std::function<void()> done) override;

private:
    // Runs `work` on the GUI thread unless this object is gone by then.
    void toMain(std::function<void()> work);

    struct Mailbox;

    CaptureEngine& m_engine;
    std::shared_ptr<ScreenCaptureService> m_service;
    std::unique_ptr<QObject> m_context;  // lives on the GUI thread; its death drops queued results
    std::shared_ptr<Mailbox> m_mailbox;  // shared with the recorder's completions
    // Last member: destroyed first, so its queued work finishes while the rest still lives.
    std::unique_ptr<SerialQueue> m_screenQueue;
};

}  // namespace tessary
