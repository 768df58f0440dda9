#pragma once

#include "platform/devices/ScreenStream.h"

#include <memory>

namespace tessary {

// Screen capture on an X11 display through xcb: RandR for the displays, EWMH properties for the
// windows and their applications, MIT-SHM reads of the root window for displays and areas, and
// Composite window pixmaps for single windows, single applications and for painting over this
// process's own windows with what lies beneath them.
std::shared_ptr<ScreenCaptureService> makeX11ScreenCaptureService();

}  // namespace tessary
