#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessary {

// Which display server the desktop session runs, as its environment tells: it decides how the
// screen is captured. On a Wayland session the X11 connection reaches XWayland, whose root
// window holds none of the Wayland windows, so screens are captured through the desktop
// portal there; the studio's own windows still run through XWayland.
enum class DisplaySession {
    none = 0,  // neither server can be reached: capture is unavailable
    x11,
    wayland,
};

// The session of an environment (`variable` answers a variable's value, nothing when unset):
// XDG_SESSION_TYPE "wayland" or "x11" decides; otherwise a set WAYLAND_DISPLAY means Wayland,
// a set DISPLAY X11. Empty values count as unset.
DisplaySession detectDisplaySession(const std::function<std::optional<std::string>(const char*)>& variable);
// The session of this process's environment.
DisplaySession currentDisplaySession();

}  // namespace tessary
