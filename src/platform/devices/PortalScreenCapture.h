#pragma once

#include "platform/devices/ScreenStream.h"

#include <QDBusConnection>

#include <functional>
#include <memory>
#include <string>

namespace tessary {

class Settings;

struct PortalScreenCaptureOptions {
    // The session bus the desktop portal is on.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Where the portal's permission to record the same source again without asking is kept
    // between runs: these functions, else the "screenCastRestoreToken" of `settings` (which must
    // outlive the service), else nowhere (the permission lasts as long as the service).
    std::function<std::string()> loadRestoreToken;
    std::function<void(const std::string&)> saveRestoreToken;
    Settings* settings = nullptr;
};

// Screen capture on a Wayland session, through the desktop portal's ScreenCast interface and
// PipeWire. The compositor's picker chooses one display or window (once: the portal's restore
// token is kept); the listing then holds that source as its one display, and streams read its
// PipeWire node. The pointer is left out of the pictures and reported when the portal offers
// cursor metadata, else drawn into them by the compositor. Clicks are never seen, and this
// application's own windows cannot be kept out of the pictures.
std::shared_ptr<ScreenCaptureService> makePortalScreenCaptureService(PortalScreenCaptureOptions options = {});

}  // namespace tessary
