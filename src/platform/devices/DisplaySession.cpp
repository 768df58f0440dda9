#include "platform/devices/DisplaySession.h"

#include <cstdlib>

namespace tessary {

DisplaySession detectDisplaySession(const std::function<std::optional<std::string>(const char*)>& variable) {
    auto value = [&](const char* name) {
        std::optional<std::string> v = variable(name);
        return v && !v->empty() ? v : std::nullopt;
    };
    const std::optional<std::string> type = value("XDG_SESSION_TYPE");
    if (type == "wayland") return DisplaySession::wayland;
    if (type == "x11") return DisplaySession::x11;
    // "tty", "unspecified" or nothing (a terminal, a test run, a session manager that does not
    // say): the sockets the session handed down decide.
    if (value("WAYLAND_DISPLAY")) return DisplaySession::wayland;
    if (value("DISPLAY")) return DisplaySession::x11;
    return DisplaySession::none;
}

DisplaySession currentDisplaySession() {
    return detectDisplaySession([](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    });
}

}  // namespace tessary
