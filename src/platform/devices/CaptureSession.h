#pragma once

#include "platform/core/Result.h"
#include "platform/devices/CameraBackend.h"
#include "platform/devices/DeviceError.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

class AudioCapture;

enum class MediaType { video = 1, audio };

// Whether this user may use the devices of a type. Linux asks nobody: a camera that refuses to
// open (EACCES) or a sound server that refuses the connection counts as denied.
enum class AuthorizationStatus { authorized = 1, denied };

// A camera (through the camera back-ends given) or a microphone (a PulseAudio input source).
// Microphones ignore `cameras`.
struct CaptureDevice {
    std::string uniqueID;
    std::string localizedName;
    MediaType mediaType = MediaType::video;

    // Every device of the type, in discovery order: cameras back-end by back-end, microphones
    // in the sound server's order. Empty when nothing answers.
    static std::vector<CaptureDevice> devices(MediaType type, const CameraBackends& cameras = standardCameraBackends());
    // The device with that id among the cameras and microphones; none when it is not connected.
    static std::optional<CaptureDevice> withUniqueID(const std::string& uniqueID,
                                                     const CameraBackends& cameras = standardCameraBackends());
    // The first camera; the sound server's default source when it is a microphone.
    static std::optional<CaptureDevice> defaultDevice(MediaType type,
                                                      const CameraBackends& cameras = standardCameraBackends());
    // Denied when cameras exist and every one refuses this user, or when the sound server
    // refuses the connection; authorized otherwise (also with no device at all).
    static AuthorizationStatus authorizationStatus(MediaType type, const CameraBackends& cameras = standardCameraBackends());
    friend bool operator==(const CaptureDevice&, const CaptureDevice&) = default;
};

// A device opened for a session. Making one opens the camera through the first of `cameras`
// that lists it (so a camera that refuses gives accessDenied, a missing one
// deviceDisconnected) or checks that the microphone exists.
class CaptureDeviceInput {
public:
    static Result<std::shared_ptr<CaptureDeviceInput>, DeviceError> create(const CaptureDevice& device,
                                                                           const CameraBackends& cameras);
    ~CaptureDeviceInput();
    const CaptureDevice& device() const { return m_device; }
    CameraDevice* camera() const { return m_camera.get(); }

private:
    CaptureDeviceInput(CaptureDevice device, std::unique_ptr<CameraDevice> camera);
    CaptureDevice m_device;
    std::unique_ptr<CameraDevice> m_camera;
};

// Pictures of the session's camera: the handler gets each newest picture (late ones are
// dropped) on a thread named after the queue label.
class VideoDataOutput {
public:
    using Handler = std::function<void(const Frame& frame, MediaTime time)>;
    // Before the session runs.
    void setSampleBufferHandler(Handler handler, std::string queueLabel);
    void setAlwaysDiscardsLateVideoFrames(bool discards) { m_discardsLate = discards; }
    bool alwaysDiscardsLateVideoFrames() const { return m_discardsLate; }

private:
    friend class CaptureSession;
    Handler m_handler;
    std::string m_queueLabel = "app.tessary.camera.video";
    bool m_discardsLate = true;  // the camera streams newest-only; there is no queue to keep
};

// Sound of the session's microphone, converted to the settings (32-bit float, interleaved),
// handed to the handler on a thread named after the queue label.
class AudioDataOutput {
public:
    using Handler = std::function<void(const PcmView& pcm)>;
    ~AudioDataOutput();
    // Before the session runs.
    void setAudioSettings(int sampleRate, int channelCount);
    void setSampleBufferHandler(Handler handler, std::string queueLabel);
    int sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channelCount; }

    // The connection: present while the session holds this output and a microphone input.
    bool hasConnection() const;
    // Average power in dB of full scale of each channel of the microphone over its latest
    // buffer; empty without a connection or while nothing has been captured. Any thread.
    std::vector<float> channelAveragePowerLevels() const;

private:
    friend class CaptureSession;
    void attach(AudioCapture* capture, bool connected);

    Handler m_handler;
    std::string m_queueLabel = "app.tessary.camera.audio";
    int m_sampleRate = 48000;
    int m_channelCount = 1;
    mutable std::mutex m_lock;  // guards m_capture and m_connected (written by the session)
    AudioCapture* m_capture = nullptr;
    bool m_connected = false;
};

// Connects a camera and a microphone to their outputs and runs them. Configuration calls come
// from one thread at a time (the owner's session queue); a configuration takes effect at
// commitConfiguration (or at once outside begin/commit). Running streams are restarted only
// when their device or size changes. Outputs must outlive the session.
class CaptureSession {
public:
    enum class Preset {
        high = 1,     // the camera's largest size
        hd1920x1080,  // 1920 × 1080, for cameras that offer it
    };

    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    void beginConfiguration();
    void commitConfiguration();

    // One camera input and one microphone input at most.
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void addInput(std::shared_ptr<CaptureDeviceInput> input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const;

    bool canAddOutput(const VideoDataOutput* output) const;
    bool canAddOutput(const AudioDataOutput* output) const;
    void addOutput(VideoDataOutput* output);
    void addOutput(AudioDataOutput* output);

    bool canSetSessionPreset(Preset preset) const;
    void setSessionPreset(Preset preset);
    Preset sessionPreset() const;

    void startRunning();
    void stopRunning();
    bool isRunning() const;  // any thread

    // The size the camera streams at (or would) under the current preset; none without one.
    std::optional<PixelDimensions> activeVideoSize() const;
    // The clock of every picture and sound buffer of the session: the capture clock.
    static MediaTime synchronizationClockTime();

private:
    void applyLocked();
    std::shared_ptr<CaptureDeviceInput> inputLocked(MediaType type) const;
    std::optional<PixelDimensions> sizeLocked() const;

    mutable std::mutex m_lock;  // guards every field; held while streams are started or stopped
    std::vector<std::shared_ptr<CaptureDeviceInput>> m_inputs;
    VideoDataOutput* m_videoOutput = nullptr;
    AudioDataOutput* m_audioOutput = nullptr;
    Preset m_preset = Preset::high;
    int m_configurationDepth = 0;
    bool m_running = false;
    // What runs now.
    std::shared_ptr<CaptureDeviceInput> m_streamingCamera;
    PixelDimensions m_streamingSize;
    std::shared_ptr<CaptureDeviceInput> m_streamingMicrophone;
    std::unique_ptr<AudioCapture> m_audioCapture;
};

}  // namespace tessary
