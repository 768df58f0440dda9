#pragma once

// Private to the devices layer: tells when a PipeWire node is gone.

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tessary {

// Watches one node over a PipeWire connection of its own (on a thread of its own) and calls
// `onGone` once, on that thread, when the node is removed, when the server's first answer shows
// it was never there, or when the connection breaks: all the ways the node can no longer be
// read by anyone.
class PipeWireNodeWatch {
public:
    // Takes ownership of `remote`, a connection to the PipeWire server that may see the node.
    static Result<std::unique_ptr<PipeWireNodeWatch>, DeviceError> open(int remote, std::uint32_t node,
                                                                        std::function<void()> onGone);
    ~PipeWireNodeWatch();
    PipeWireNodeWatch(const PipeWireNodeWatch&) = delete;
    PipeWireNodeWatch& operator=(const PipeWireNodeWatch&) = delete;

    struct Private;

private:
    PipeWireNodeWatch();
    std::unique_ptr<Private> d;
};

}  // namespace tessary
