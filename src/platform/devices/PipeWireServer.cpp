#include "platform/devices/PipeWireServer.h"

#include <pipewire/pipewire.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace tessary {

std::optional<DeviceError> pipeWireServerGone() {
    // Without a runtime folder PipeWire cannot name its socket, nor tell why it found none.
    if (!std::getenv("PIPEWIRE_RUNTIME_DIR") && !std::getenv("XDG_RUNTIME_DIR")) return std::nullopt;
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
    pw_loop* loop = pw_loop_new(nullptr);
    if (!loop) return std::nullopt;
    pw_context* context = pw_context_new(loop, nullptr, 0);
    if (!context) {
        pw_loop_destroy(loop);
        return std::nullopt;
    }
    // Connecting to the socket is done before this returns; nothing needs the loop to run.
    pw_core* core = pw_context_connect(context, nullptr, 0);
    const int failed = core ? 0 : errno;
    if (core) pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_loop_destroy(loop);
    // EHOSTDOWN is how PipeWire reports that no server answered on its socket.
    if (failed != EHOSTDOWN && failed != ENOENT && failed != ECONNREFUSED) return std::nullopt;
    return DeviceError{DeviceErrorCode::pipeWireUnavailable,
                       std::string("no PipeWire server on its socket: ") + std::strerror(failed)};
}

}  // namespace tessary
