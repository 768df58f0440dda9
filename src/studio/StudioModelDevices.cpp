// Cameras and microphones: the lists, the choices, access, and the camera source's devices.
#include "studio/StudioModel.h"

#include "studio/StudioLog.h"

#include "platform/devices/DeviceWatcher.h"
#include "platform/settings/Settings.h"

#include <QProcess>

namespace tessary {

// Keeps the camera and microphone lists and choices in step with the system and hands the chosen
// devices to the engine. The watcher's signal leads to refreshDevices, which rereads both lists
// and replaces a choice that is no longer listed. The setters announce the choice, save it once
// m_started is set, and call configureCamera only if the id changed.
void StudioModel::observeDevices() {
    auto* watcher = new DeviceWatcher();
    connect(watcher, &DeviceWatcher::devicesChanged, this, &StudioModel::refreshDevices);
    m_deviceWatcher.reset(watcher);
}

// A stored id wins only while it is listed; otherwise the engine's default for that type is used.
std::optional<std::string> StudioModel::choose(const std::optional<std::string>& stored,
                                               const std::vector<DeviceOption>& list, MediaType type) const {
    if (stored)
        for (const DeviceOption& d : list)
            if (d.id == *stored) return stored;
    return m_engine.defaultDeviceID(type);
}

void StudioModel::refreshDevices() {
    m_cameras = m_engine.cameras();
    emit camerasChanged();
    m_microphones = m_engine.microphones();
    emit microphonesChanged();
    auto listed = [](const std::vector<DeviceOption>& list, const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const DeviceOption& d) { return d.id == id; });
    };
    // An unset choice stays unset. Unlike the microphone, a lost camera is replaced even during a
    // take, and once started the replacement overwrites the saved choice.
    if (m_cameraID && !listed(m_cameras, *m_cameraID)) setCameraID(m_engine.defaultDeviceID(MediaType::video));
    if (m_microphoneID && !listed(m_microphones, *m_microphoneID)) {
        // The take keeps its microphone; the replacement waits until the recording ends.
        if (!m_recordingState.isIdle()) m_devicesDeferred = true;
        else (void)setMicrophoneID(m_engine.defaultDeviceID(MediaType::audio));
    }
}

void StudioModel::setCameraID(std::optional<std::string> id) {
    // Compared before the move below, which empties id of its value.
    const bool changed = id != m_cameraID;
    m_cameraID = std::move(id);
    emit cameraIDChanged();
    if (m_started) {
        if (m_cameraID) m_settings.setString("cameraID", *m_cameraID);
        else m_settings.remove("cameraID");
    }
    if (changed) configureCamera();
}

// False means a take is under way and nothing was changed; setting the same id again still returns
// true.
bool StudioModel::setMicrophoneID(std::optional<std::string> id) {
    if (!m_recordingState.isIdle()) return false;
    const bool changed = id != m_microphoneID;
    m_microphoneID = std::move(id);
    emit microphoneIDChanged();
    if (m_started) {
        if (m_microphoneID) m_settings.setString("microphoneID", *m_microphoneID);
        else m_settings.remove("microphoneID");
    }
    // The engine takes both ids in one call, so a new microphone goes through here too.
    if (changed) configureCamera();
    return true;
}

void StudioModel::configureCamera() {
    // Without access the engine gets no id, but the choice itself is kept for a later call.
    m_engine.configureCamera(m_cameraAccess == AccessState::granted ? m_cameraID : std::nullopt,
                             m_microphoneAccess == AccessState::granted ? m_microphoneID : std::nullopt);
}

bool StudioModel::openPrivacySettings(PrivacyPane pane) {
    // There is no one privacy page on Linux; GNOME's settings have a page per device kind.
    const QString page = pane == PrivacyPane::camera ? QStringLiteral("camera") : QStringLiteral("microphone");
    // True says only that the program was started, not that the page opened.
    return QProcess::startDetached(QStringLiteral("gnome-control-center"), {page});
}

}  // namespace tessary
