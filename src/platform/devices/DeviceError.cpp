/*
 * Turns a device failure code into the fixed English sentence shown to the user.
 * DeviceError::message() comes through here, while the library's own words stay in the error's
 * detail and play no part in the choice. The lookup keeps no state, so it can be called from any
 * thread.
 */
#include "platform/devices/DeviceError.h"

namespace tessary {

// The result points to a string literal: it is never null, lives as long as the program and must
// not be freed.
const char* deviceErrorMessage(DeviceErrorCode code) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added code that has no sentence.
    switch (code) {
    case DeviceErrorCode::displayServerUnavailable: return "The display server could not be reached.";
    case DeviceErrorCode::extensionMissing: return "The display server cannot capture the screen.";
    case DeviceErrorCode::displayNotFound: return "The display is no longer connected.";
    case DeviceErrorCode::windowClosed: return "The captured window closed.";
    case DeviceErrorCode::applicationQuit: return "The captured application quit.";
    case DeviceErrorCode::captureFailed: return "The screen could not be captured.";
    case DeviceErrorCode::invalidConfiguration: return "The capture settings are not valid.";
    case DeviceErrorCode::accessDenied: return "Access to the device was denied.";
    case DeviceErrorCode::deviceDisconnected: return "The device is not connected.";
    case DeviceErrorCode::deviceBusy: return "The device is in use by another application.";
    case DeviceErrorCode::formatUnsupported: return "The device offers no picture format this application can read.";
    case DeviceErrorCode::soundServerUnavailable: return "The sound server could not be reached.";
    case DeviceErrorCode::portalUnavailable:
        return "Screen recording on Wayland needs the desktop's screen sharing service (xdg-desktop-portal), which is not running.";
    case DeviceErrorCode::sharingRefused: return "Screen sharing was not allowed. Choose a screen to record it.";
    case DeviceErrorCode::sharingEnded: return "Screen sharing was stopped.";
    case DeviceErrorCode::sharingFailed: return "The desktop's screen sharing failed. Choose the screen again to retry.";
    case DeviceErrorCode::sharingUnsupported:
        return "The desktop's screen sharing service (xdg-desktop-portal) has no back-end for this desktop, so the screen cannot be shared.";
    case DeviceErrorCode::pipeWireUnavailable:
        return "Screen sharing stopped working: PipeWire, which carries the shared screen, is not running.";
    }
    // Reached by a value that is no enumerator, such as 0, since the codes start at 1.
    return "The device failed.";
}

}  // namespace tessary
