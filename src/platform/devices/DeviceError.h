#pragma once

#include <string>

namespace tessary {

// Failures of the capture devices (screen, camera, sound). Each code has one fixed message that
// may be shown to the user; what the system library said rides in `detail`, which is logged and
// never shown.
enum class DeviceErrorCode {
    displayServerUnavailable = 1,
    extensionMissing,
    displayNotFound,
    windowClosed,
    applicationQuit,
    captureFailed,
    invalidConfiguration,
    accessDenied,
    deviceDisconnected,
    deviceBusy,
    formatUnsupported,
    soundServerUnavailable,
    // A Wayland session's screen sharing, through the desktop portal.
    portalUnavailable,  // no portal on the session bus, or one without screen casting
    sharingRefused,     // the user refused or dismissed the desktop's picker
    sharingEnded,
    sharingFailed,        // the portal's back-end ended the request itself (it failed)
    sharingUnsupported,   // a portal runs, but no back-end of it shares this desktop's screen
    pipeWireUnavailable,  // PipeWire, which carries the shared screen, is not running or went away
};

const char* deviceErrorMessage(DeviceErrorCode code);

struct DeviceError {
    DeviceErrorCode code = DeviceErrorCode::captureFailed;
    std::string detail;

    // The fixed text of `code`: what the views show as the error's description.
    std::string message() const { return deviceErrorMessage(code); }
};

}  // namespace tessary
