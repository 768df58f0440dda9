#pragma once

// Private to the devices layer: whether the PipeWire server runs, asked of it directly.

#include "platform/devices/DeviceError.h"

#include <optional>

namespace tessary {

// pipeWireUnavailable when nothing serves PipeWire's socket (the one this process's
// environment names) answers. Nothing when a server answers, when no runtime folder is named,
// or when the connection failed otherwise (it cannot tell then).
std::optional<DeviceError> pipeWireServerGone();

}  // namespace tessary
