/*
 * Finds cameras and microphones, opens them as inputs and runs them into one picture output and
 * one sound output. The session's setters only record what is wanted, under m_lock; applyLocked
 * compares that with what is streaming and stops or starts what differs. Between
 * beginConfiguration and its matching commitConfiguration, changes to inputs, outputs and preset
 * wait, so that they take effect together. Pictures and sound go straight from the device's
 * callback to the output's handler, without taking the session's lock.
 */
#include "platform/devices/CaptureSession.h"

#include "platform/devices/HostClock.h"
#include "platform/devices/PulseAudio.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace tessary {

// A sound server that gives an error yields the same empty list as one without microphones;
// authorizationStatus is what tells a refusal apart.
std::vector<CaptureDevice> CaptureDevice::devices(MediaType type, const CameraBackends& cameras) {
    std::vector<CaptureDevice> out;
    if (type == MediaType::video) {
        for (const auto& backend : cameras)
            for (CameraDeviceInfo& info : backend->devices())
                out.push_back({std::move(info.uniqueID), std::move(info.localizedName), MediaType::video});
    } else if (auto sources = pulse::inputSources()) {
        for (AudioSourceInfo& s : *sources) out.push_back({std::move(s.name), std::move(s.description), MediaType::audio});
    }
    return out;
}

// Lists the devices afresh on each call, cameras first, so the sound server is asked only when no
// camera has the id.
std::optional<CaptureDevice> CaptureDevice::withUniqueID(const std::string& uniqueID, const CameraBackends& cameras) {
    for (MediaType type : {MediaType::video, MediaType::audio})
        for (CaptureDevice& d : devices(type, cameras))
            if (d.uniqueID == uniqueID) return std::move(d);
    return std::nullopt;
}

std::optional<CaptureDevice> CaptureDevice::defaultDevice(MediaType type, const CameraBackends& cameras) {
    if (type == MediaType::video) {
        auto all = devices(MediaType::video, cameras);
        if (all.empty()) return std::nullopt;
        return all.front();
    }
    // The server gives only a name. It can be compared with uniqueID because devices() stores the
    // source's name there.
    auto name = pulse::defaultSource();
    if (!name) return std::nullopt;
    for (CaptureDevice& d : devices(MediaType::audio, cameras))
        if (d.uniqueID == *name) return std::move(d);
    return std::nullopt;  // the default source is a monitor, not a microphone
}

AuthorizationStatus CaptureDevice::authorizationStatus(MediaType type, const CameraBackends& cameras) {
    if (type == MediaType::audio) {
        auto server = pulse::reachable();
        // Only an explicit refusal counts as denied. With any other error, such as no server
        // running, the answer is authorized, and the error shows when an input is created.
        return !server && server.error().code == DeviceErrorCode::accessDenied ? AuthorizationStatus::denied
                                                                               : AuthorizationStatus::authorized;
    }
    // Set when a back-end refuses access. One usable camera outweighs any refusal: if the first
    // back-end refuses and the second lists a camera, the result is authorized; if the second
    // lists nothing, it is denied.
    bool anyListed = false;
    for (const auto& backend : cameras) {
        if (!backend->refusesAccess()) {
            if (!backend->devices().empty()) return AuthorizationStatus::authorized;
            continue;
        }
        anyListed = true;
    }
    return anyListed ? AuthorizationStatus::denied : AuthorizationStatus::authorized;
}

CaptureDeviceInput::CaptureDeviceInput(CaptureDevice device, std::unique_ptr<CameraDevice> camera)
    : m_device(std::move(device)), m_camera(std::move(camera)) {}
CaptureDeviceInput::~CaptureDeviceInput() = default;

// The constructor is private, so every input comes from here. That gives the rule the session
// relies on: a video input has an open camera, an audio input has a null one.
Result<std::shared_ptr<CaptureDeviceInput>, DeviceError> CaptureDeviceInput::create(const CaptureDevice& device,
                                                                                    const CameraBackends& cameras) {
    if (device.mediaType == MediaType::audio) {
        auto source = pulse::source(device.uniqueID);
        if (!source) return source.error();
        return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device, nullptr));
    }
    for (const auto& backend : cameras) {
        const auto list = backend->devices();
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const auto& i) { return i.uniqueID == device.uniqueID; });
        if (!listed) continue;
        auto camera = backend->open(device.uniqueID);
        // The first back-end that lists the camera decides. If it cannot open it, its error is
        // returned and later back-ends are not tried.
        if (!camera) return camera.error();
        return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device, std::move(*camera)));
    }
    return DeviceError{DeviceErrorCode::deviceDisconnected, "no camera " + device.uniqueID};
}

// Takes no lock, while the streaming thread reads the handler for every picture, hence the rule to
// call it before the session runs. The label is read only when a stream starts.
void VideoDataOutput::setSampleBufferHandler(Handler handler, std::string queueLabel) {
    m_handler = std::move(handler);
    m_queueLabel = std::move(queueLabel);
}

AudioDataOutput::~AudioDataOutput() = default;

// applyLocked copies these values when it starts the microphone, so a later change does not reach
// a capture that is already running.
void AudioDataOutput::setAudioSettings(int sampleRate, int channelCount) {
    m_sampleRate = sampleRate;
    m_channelCount = channelCount;
}

void AudioDataOutput::setSampleBufferHandler(Handler handler, std::string queueLabel) {
    m_handler = std::move(handler);
    m_queueLabel = std::move(queueLabel);
}

// Uses the output's own lock, not the session's, so a caller is not held up while the session
// starts or stops a device.
bool AudioDataOutput::hasConnection() const {
    std::lock_guard guard(m_lock);
    return m_connected;
}

std::vector<float> AudioDataOutput::channelAveragePowerLevels() const {
    std::lock_guard guard(m_lock);
    // Connected without a capture is a normal state: the session has a microphone but is not
    // running, or the microphone did not start.
    if (!m_connected || !m_capture) return {};
    // Read with the lock held, so the session cannot destroy the capture meanwhile: its
    // attach(nullptr) has to wait for this call.
    return m_capture->channelLevels();
}

// The pointer is borrowed; the session owns the capture. The session calls this with its own lock
// held, so the order is session lock first, then this one.
void AudioDataOutput::attach(AudioCapture* capture, bool connected) {
    std::lock_guard guard(m_lock);
    m_capture = capture;
    m_connected = connected;
}

CaptureSession::CaptureSession() = default;

// Clearing m_running is what stops both streams, whatever the configuration depth. Clearing the
// inputs as well makes applyLocked tell the sound output that its connection is gone.
CaptureSession::~CaptureSession() {
    std::lock_guard guard(m_lock);
    m_running = false;
    m_inputs.clear();
    applyLocked();
}

void CaptureSession::beginConfiguration() {
    std::lock_guard guard(m_lock);
    ++m_configurationDepth;
}

// Calls nest, and only the outermost commit applies: after two begins the first commit goes from 2
// to 1 and does nothing, the second reaches 0. A commit without a begin leaves the depth at 0 and
// simply applies.
void CaptureSession::commitConfiguration() {
    std::lock_guard guard(m_lock);
    if (m_configurationDepth > 0) --m_configurationDepth;
    if (m_configurationDepth == 0) applyLocked();
}

// The caller must hold m_lock, which is not recursive. addInput admits one input per type, so the
// first match is the only one.
std::shared_ptr<CaptureDeviceInput> CaptureSession::inputLocked(MediaType type) const {
    for (const auto& i : m_inputs)
        if (i->device().mediaType == type) return i;
    return nullptr;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
    std::lock_guard guard(m_lock);
    return input && !inputLocked(input->device().mediaType);
}

// A null input or a second one of the same type is ignored without an error. The test is repeated
// here, under the same lock as the insertion, because another call may have come after
// canAddInput.
void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
    std::lock_guard guard(m_lock);
    if (!input || inputLocked(input->device().mediaType)) return;
    m_inputs.push_back(std::move(input));
    if (m_configurationDepth == 0) applyLocked();
}

// A streaming device is not closed by the erase, since m_streamingCamera or m_streamingMicrophone
// still shares it until applyLocked has stopped it.
void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    std::lock_guard guard(m_lock);
    m_inputs.erase(std::remove(m_inputs.begin(), m_inputs.end(), input), m_inputs.end());
    if (m_configurationDepth == 0) applyLocked();
}

std::vector<std::shared_ptr<CaptureDeviceInput>> CaptureSession::inputs() const {
    std::lock_guard guard(m_lock);
    return m_inputs;
}

bool CaptureSession::canAddOutput(const VideoDataOutput* output) const {
    std::lock_guard guard(m_lock);
    return output && !m_videoOutput;
}

bool CaptureSession::canAddOutput(const AudioDataOutput* output) const {
    std::lock_guard guard(m_lock);
    return output && !m_audioOutput;
}

void CaptureSession::addOutput(VideoDataOutput* output) {
    std::lock_guard guard(m_lock);
    if (!output || m_videoOutput) return;
    m_videoOutput = output;
    if (m_configurationDepth == 0) applyLocked();
}

void CaptureSession::addOutput(AudioDataOutput* output) {
    std::lock_guard guard(m_lock);
    if (!output || m_audioOutput) return;
    m_audioOutput = output;
    if (m_configurationDepth == 0) applyLocked();
}

bool CaptureSession::canSetSessionPreset(Preset preset) const {
    std::lock_guard guard(m_lock);
    const auto camera = inputLocked(MediaType::video);
    // Without a camera there is nothing to contradict the preset, so either one is accepted.
    if (!camera) return true;
    const auto sizes = camera->camera()->supportedSizes();
    if (preset == Preset::hd1920x1080)
        return std::find(sizes.begin(), sizes.end(), PixelDimensions{1920, 1080}) != sizes.end();
    return !sizes.empty();
}

// Does not ask canSetSessionPreset: a size the camera lacks falls back in sizeLocked. The camera
// restarts only if the resulting size differs.
void CaptureSession::setSessionPreset(Preset preset) {
    std::lock_guard guard(m_lock);
    m_preset = preset;
    if (m_configurationDepth == 0) applyLocked();
}

CaptureSession::Preset CaptureSession::sessionPreset() const {
    std::lock_guard guard(m_lock);
    return m_preset;
}

// Takes effect at once, even inside an open configuration. A device that fails to start leaves
// m_running true, and a second call returns early; the next change that is applied tries the
// device again.
void CaptureSession::startRunning() {
    std::lock_guard guard(m_lock);
    if (m_running) return;
    m_running = true;
    applyLocked();
}

void CaptureSession::stopRunning() {
    std::lock_guard guard(m_lock);
    if (!m_running) return;
    m_running = false;
    applyLocked();
}

// Tells whether running was asked for, not whether a device is delivering.
bool CaptureSession::isRunning() const {
    std::lock_guard guard(m_lock);
    return m_running;
}

std::optional<PixelDimensions> CaptureSession::activeVideoSize() const {
    std::lock_guard guard(m_lock);
    return sizeLocked();
}

// With sizes 2560 × 1440 and 1920 × 1080, in that order, `high` gives the first and `hd1920x1080`
// the second. With 1280 × 720 alone both give 1280 × 720. `high` means the largest size only if
// the camera lists that one first.
std::optional<PixelDimensions> CaptureSession::sizeLocked() const {
    const auto camera = inputLocked(MediaType::video);
    if (!camera) return std::nullopt;
    const auto sizes = camera->camera()->supportedSizes();
    if (sizes.empty()) return std::nullopt;
    if (m_preset == Preset::hd1920x1080 && std::find(sizes.begin(), sizes.end(), PixelDimensions{1920, 1080}) != sizes.end())
        return PixelDimensions{1920, 1080};
    return sizes.front();
}

MediaTime CaptureSession::synchronizationClockTime() { return hostMediaTime(); }

// Brings the streams in line with the recorded state and may be called at any time with m_lock
// held; when nothing differs, nothing is restarted. For each device the stop comes before the
// start, so a change of camera, size or microphone passes through both steps in one call.
void CaptureSession::applyLocked() {
    // Camera: stream when running with a camera and a picture output.
    const auto camera = inputLocked(MediaType::video);
    const auto size = sizeLocked();
    const bool wantVideo = m_running && camera && m_videoOutput && size;
    // The order of the tests matters: *size is read only once wantVideo is known to be true, which
    // implies that a size exists.
    if (m_streamingCamera && (!wantVideo || m_streamingCamera != camera || !(m_streamingSize == *size))) {
        m_streamingCamera->camera()->stopStreaming();
        m_streamingCamera.reset();
    }
    if (wantVideo && !m_streamingCamera) {
        // The callback captures the output itself, not the session, so it can run on the camera's
        // thread while the session holds its lock.
        VideoDataOutput* out = m_videoOutput;
        auto started = camera->camera()->startStreaming(
            *size,
            [out](const Frame& f, MediaTime t) {
                if (out->m_handler) out->m_handler(f, t);
            },
            out->m_queueLabel);
        // m_streamingCamera is set only on success, so after a failure the next call finds it
        // empty and tries again.
        if (started) {
            m_streamingCamera = camera;
            m_streamingSize = *size;
            qCInfo(logPlatform) << "camera streams" << size->width << "x" << size->height;
        } else {
            qCWarning(logPlatform) << "camera did not start:" << started.error().detail.c_str();
        }
    }

    // Microphone: capture when running with a microphone and a sound output.
    const auto microphone = inputLocked(MediaType::audio);
    const bool wantAudio = m_running && microphone && m_audioOutput;
    // Reports the connection even when nothing runs, as it depends on the microphone input alone.
    if (m_audioOutput) m_audioOutput->attach(m_audioCapture.get(), microphone != nullptr);
    if (m_streamingMicrophone && (!wantAudio || m_streamingMicrophone != microphone)) {
        // Must come before the capture is destroyed, or channelAveragePowerLevels on another
        // thread could use a dead pointer.
        if (m_audioOutput) m_audioOutput->attach(nullptr, microphone != nullptr);
        m_audioCapture->stop();
        m_audioCapture.reset();
        m_streamingMicrophone.reset();
    }
    if (wantAudio && !m_streamingMicrophone) {
        AudioCapture::Options o;
        o.source = microphone->device().uniqueID;
        o.sampleRate = m_audioOutput->m_sampleRate;
        o.channelCount = 0;  // the microphone's own channels, for their levels
        o.deliveredChannels = m_audioOutput->m_channelCount;
        o.threadLabel = m_audioOutput->m_queueLabel;
        AudioDataOutput* out = m_audioOutput;
        auto started = AudioCapture::start(o, [out](const PcmView& pcm) {
            if (out->m_handler) out->m_handler(pcm);
        });
        if (started) {
            m_audioCapture = std::move(*started);
            m_streamingMicrophone = microphone;
            // Repeated because the call above ran before this capture existed; levels can be read
            // from here on.
            m_audioOutput->attach(m_audioCapture.get(), true);
            qCInfo(logPlatform) << "microphone records at" << o.sampleRate << "Hz";
        } else {
            qCWarning(logPlatform) << "microphone did not start:" << started.error().detail.c_str();
        }
    }
}

}  // namespace tessary
