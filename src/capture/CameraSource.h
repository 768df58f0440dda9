#pragma once

#include "capture/DeviceOption.h"
#include "platform/core/SerialQueue.h"
#include "platform/devices/CaptureSession.h"
#include "platform/image/Frame.h"
#include "platform/media/Pcm.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The camera and microphone session. Keeps only the newest camera frame, with the time it
// arrived, for the capture engine's next render tick; passes every microphone buffer on at
// once through `onAudio`. Lists the cameras and microphones, switches devices, starts and
// stops the session, and reports the microphone level for the studio's meter.
//
// Threads, as a debugger names them (their queue labels below):
//   "camera.session"  (`sessionQueue`) every configuration, start and stop; callers never wait
//                     for it
//   "camera.video"    camera frames: replace the newest frame under `frameLock`
//   "camera.audio"    microphone buffers (48 kHz mono float), straight to `onAudio`
//   main thread       microphoneLevel(), the device lists
//
// Locks: `frameLock` (m_frameLock) guards latest and latestTime; the video thread writes them,
// the render thread and the main thread read them. It is held only to copy or swap the frame
// handle and the time. The session's inputs (m_videoInput, m_audioInput) belong to the session
// queue.
class CameraSource {
public:
    // Cameras are listed and opened through `cameras` (the application's: V4L2).
    explicit CameraSource(CameraBackends cameras = standardCameraBackends());
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // Set once by the capture engine at its construction, before capture starts; runs on the
    // audio thread.
    std::function<void(const PcmView&)> onAudio;

    // Switches the camera and the microphone (none: without that device). Returns at once.
    void configure(std::optional<std::string> cameraID, std::optional<std::string> microphoneID);
    // Start the session unless it runs / stop it if it runs. Return at once.
    void start();
    void stop();

    // The loudest channel's average power in dB of full scale; −160 without a microphone
    // connection or channel. Main thread (any thread works).
    float microphoneLevel() const;

    // The cameras this source can open, and every camera of `backends`.
    std::vector<DeviceOption> cameras() const;
    static std::vector<DeviceOption> cameras(const CameraBackends& backends);
    static std::vector<DeviceOption> microphones();
    const CameraBackends& cameraBackends() const { return m_cameras; }

    // The newest camera frame and when it arrived (hostTimeSeconds()), copied under frameLock.
    TimedFrame latestFrame() const;
    Frame latest() const;
    double latestTime() const;

    // For the camera previews of other views and for tests: the session and its queue.
    CaptureSession& session() { return m_session; }
    SerialQueue& sessionQueue() { return m_sessionQueue; }

    static constexpr const char* sessionQueueLabel = "app.tessary.camera.session";
    static constexpr const char* videoQueueLabel = "app.tessary.camera.video";
    static constexpr const char* audioQueueLabel = "app.tessary.camera.audio";

private:
    void didOutputVideo(const Frame& frame);
    void didOutputAudio(const PcmView& pcm);
    // Replaces one input of the session by an input for `device` (none removes it); keeps a
    // running input of the same device. Session queue only.
    void replace(std::shared_ptr<CaptureDeviceInput>& input, const std::optional<CaptureDevice>& device);

    const CameraBackends m_cameras;

    // Declared before the session: the session stops using them before they go.
    VideoDataOutput m_videoOutput;
    AudioDataOutput m_audioOutput;
    CaptureSession m_session;
    std::shared_ptr<CaptureDeviceInput> m_videoInput;  // session queue only
    std::shared_ptr<CaptureDeviceInput> m_audioInput;  // session queue only

    mutable std::mutex m_frameLock;
    Frame m_latest;
    double m_latestTime = 0;

    // Last member: destroyed first, so queued work finishes while everything above still lives.
    SerialQueue m_sessionQueue{sessionQueueLabel};
};

}  // namespace tessary
