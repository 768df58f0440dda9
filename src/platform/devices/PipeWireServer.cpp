#include "platform/devices/PipeWireServer.h"

#include <pipewire/pipewire.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace tessary {

std::optional<DeviceError> pipeWireServerGone() {
    // A server stopped the ordinary way removes its socket; one killed leaves it, and nobody
    // answers there. Inside a Flatpak sandbox the server's socket is not shown at all (the
    // portal hands its own connection): only a socket nobody answers tells there.
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!folder) folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder) return std::nullopt;
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    std::string socket = remote && *remote ? remote : "pipewire-0";
    if (socket.front() != '/') socket = std::string(folder) + "/" + socket;
    struct stat status {};
    if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
        struct stat folderStatus {};
        if (::stat(folder, &folderStatus) != 0 || ::access("/.flatpak-info", F_OK) == 0) return std::nullopt;
        return DeviceError{DeviceErrorCode::pipeWireUnavailable, "no PipeWire socket at " + socket};
    }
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
