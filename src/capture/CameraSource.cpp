/*
 * Runs a capture session with one video and one audio output, whose inputs are exchanged as the
 * user picks devices. Session changes are posted to a serial queue, so a configure() followed by
 * start() takes effect in that order although both return at once. Camera frames arrive on the
 * video queue and overwrite a single slot that readers copy under a lock; frames nobody read in
 * between are lost by design. Sound is not stored here but handed on within the delivering call.
 * The output handlers hold a bare `this`, which is why the destructor stops the session before any
 * member goes.
 */
#include "capture/CameraSource.h"

#include "capture/CaptureLog.h"
#include "platform/devices/HostClock.h"

#include <algorithm>

namespace tessary {

namespace {

std::vector<DeviceOption> options(MediaType type, const CameraBackends& cameras) {
    std::vector<DeviceOption> out;
    for (CaptureDevice& d : CaptureDevice::devices(type, cameras))
        out.push_back({std::move(d.uniqueID), std::move(d.localizedName)});
    return out;
}

// An unknown id, or the id of a device of the other media type, gives the same result as no id at
// all, so replace() then leaves the session without that input.
std::optional<CaptureDevice> lookUp(const std::optional<std::string>& id, MediaType type, const CameraBackends& cameras) {
    if (!id) return std::nullopt;
    auto device = CaptureDevice::withUniqueID(*id, cameras);
    if (!device || device->mediaType != type) return std::nullopt;
    return device;
}

}  // namespace

CameraSource::CameraSource(CameraBackends cameras) : m_cameras(std::move(cameras)) {
    m_videoOutput.setAlwaysDiscardsLateVideoFrames(true);
    m_videoOutput.setSampleBufferHandler([this](const Frame& f, MediaTime) { didOutputVideo(f); }, videoQueueLabel);
    m_audioOutput.setAudioSettings(48000, 1);
    m_audioOutput.setSampleBufferHandler([this](const PcmView& pcm) { didOutputAudio(pcm); }, audioQueueLabel);
    // Queued first, so the outputs are in place before the work of any later configure() or
    // start() runs.
    m_sessionQueue.async([this] {
        m_session.beginConfiguration();
        if (m_session.canAddOutput(&m_videoOutput)) m_session.addOutput(&m_videoOutput);
        if (m_session.canAddOutput(&m_audioOutput)) m_session.addOutput(&m_audioOutput);
        m_session.commitConfiguration();
    });
}

CameraSource::~CameraSource() {
    // Stop the session on its queue before the outputs and the frame go.
    m_sessionQueue.sync([this] {
        m_session.stopRunning();
        m_session.beginConfiguration();
        if (m_videoInput) m_session.removeInput(m_videoInput);
        if (m_audioInput) m_session.removeInput(m_audioInput);
        m_session.commitConfiguration();
        m_videoInput.reset();
        m_audioInput.reset();
    });
}

void CameraSource::configure(std::optional<std::string> cameraID, std::optional<std::string> microphoneID) {
    m_sessionQueue.async([this, cameraID = std::move(cameraID), microphoneID = std::move(microphoneID)] {
        m_session.beginConfiguration();
        // Worked out before replace() changes m_videoInput. Going from camera A to A, or from none
        // to none, keeps the newest frame; going from A to B, or from A to none, clears it below.
        const bool cameraStays = (!m_videoInput && !cameraID) ||
                                 (m_videoInput && cameraID && m_videoInput->device().uniqueID == *cameraID);
        replace(m_videoInput, lookUp(cameraID, MediaType::video, m_cameras));
        replace(m_audioInput, lookUp(microphoneID, MediaType::audio, m_cameras));
        // Full HD is preferred and `high` is the fallback; if the session accepts neither, its
        // preset stays as it was.
        if (m_session.canSetSessionPreset(CaptureSession::Preset::hd1920x1080))
            m_session.setSessionPreset(CaptureSession::Preset::hd1920x1080);
        else if (m_session.canSetSessionPreset(CaptureSession::Preset::high))
            m_session.setSessionPreset(CaptureSession::Preset::high);
        m_session.commitConfiguration();
        if (!cameraStays) {
            // Until the new camera delivers, nothing of the previous one is shown or recorded.
            Frame previous;
            // Declared after `previous`, so the lock is released before the old frame is.
            std::lock_guard guard(m_frameLock);
            previous = std::exchange(m_latest, Frame());
        }
        qCInfo(logCapture) << "camera source configured: camera" << (m_videoInput ? "on" : "off") << "microphone"
                           << (m_audioInput ? "on" : "off");
    });
}

// Runs between configure()'s begin and commit. The old input leaves before the new device is
// opened, so when opening fails the session goes on without that input rather than with the former
// device.
void CameraSource::replace(std::shared_ptr<CaptureDeviceInput>& input, const std::optional<CaptureDevice>& device) {
    if (input) {
        if (device && device->uniqueID == input->device().uniqueID) return;  // the running input stays
        m_session.removeInput(input);
        input.reset();
    }
    if (!device) return;
    auto made = CaptureDeviceInput::create(*device, m_cameras);
    if (!made) {
        qCWarning(logCapture) << "capture device could not be opened:" << made.error().detail.c_str();
        return;
    }
    // `input` is set only once the session has taken it, so a non-null input is one that a later
    // removeInput() can be called with.
    if (m_session.canAddInput(*made)) {
        m_session.addInput(*made);
        input = std::move(*made);
    }
}

void CameraSource::start() {
    m_sessionQueue.async([this] {
        // Checked on the queue rather than by the caller, so the answer reflects the starts and
        // stops queued before.
        if (!m_session.isRunning()) m_session.startRunning();
    });
}

void CameraSource::stop() {
    m_sessionQueue.async([this] {
        if (m_session.isRunning()) m_session.stopRunning();
    });
}

float CameraSource::microphoneLevel() const {
    const std::vector<float> levels = m_audioOutput.channelAveragePowerLevels();
    // Also keeps max_element from being dereferenced on an empty range. Channels at −30 and −12 dB
    // give −12.
    if (levels.empty()) return -160.0f;
    return *std::max_element(levels.begin(), levels.end());
}

std::vector<DeviceOption> CameraSource::cameras() const { return options(MediaType::video, m_cameras); }
std::vector<DeviceOption> CameraSource::cameras(const CameraBackends& backends) {
    return options(MediaType::video, backends);
}
std::vector<DeviceOption> CameraSource::microphones() { return options(MediaType::audio, {}); }

void CameraSource::didOutputVideo(const Frame& frame) {
    // An empty delivery leaves the last picture and its time in place.
    if (frame.isNull()) return;
    // Taken before the lock, so waiting for a reader does not make the frame look newer than it
    // is.
    const double now = hostTimeSeconds();
    Frame previous;  // the older frame is released outside the lock
    std::lock_guard guard(m_frameLock);
    previous = std::exchange(m_latest, frame);
    m_latestTime = now;
}

void CameraSource::didOutputAudio(const PcmView& pcm) {
    if (onAudio) onAudio(pcm);
}

// Frame and time come from one locking and belong together; calling latest() and then latestTime()
// may pair a frame with the time of the next one.
TimedFrame CameraSource::latestFrame() const {
    std::lock_guard guard(m_frameLock);
    return {m_latest, m_latestTime};
}

Frame CameraSource::latest() const {
    std::lock_guard guard(m_frameLock);
    return m_latest;
}

double CameraSource::latestTime() const {
    std::lock_guard guard(m_frameLock);
    return m_latestTime;
}

}  // namespace tessary
