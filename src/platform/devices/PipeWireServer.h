#pragma once

// Private to the devices layer: whether the PipeWire server runs, asked of it directly.

#include "platform/devices/DeviceError.h"

#include <optional>

namespace tessary {

// pipeWireUnavailable when PipeWire's socket (the one this process's environment names) is
// gone, or is there and no server answers on it. Nothing when a server answers, when the
// connection failed otherwise (it cannot tell then), and in a Flatpak sandbox without the
// socket (the portal connects it there).
std::optional<DeviceError> pipeWireServerGone();

}  // namespace tessary
