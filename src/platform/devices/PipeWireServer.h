#pragma once

// Private to the devices layer: whether the PipeWire server runs, asked of it directly.

#include "platform/devices/DeviceError.h"

#include <optional>

namespace tessary {

// pipeWireUnavailable when PipeWire's socket (the one this process's environment names) is
// there and no server answers on it. Nothing when a server answers, when there is no such
// socket, or when the connection failed otherwise (it cannot tell then).
std::optional<DeviceError> pipeWireServerGone();

}  // namespace tessary
