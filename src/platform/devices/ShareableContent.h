#pragma once

#include "platform/core/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// What the screen can be captured from. Coordinates are the display server's global space:
// pixels of the root window, origin at its top-left corner, y downwards (on X11 one point is
// one pixel, so `pointPixelScale` is 1). Pointer locations use the same space.

struct ShareableDisplay {
    std::uint32_t displayID = 0;  // stable while the display stays connected
    std::string name;             // the output's name, e.g. "DP-1"
    Rect frame;                   // in global coordinates
    double pointPixelScale = 1;
    bool isPrimary = false;
    // False when only the size is known: the desktop's picker chose the display and its portal
    // did not say where it lies (the frame's origin is then 0, 0); see ScreenSources::placed.
    bool placed = true;

    int width() const { return int(frame.width()); }
    // The pixels per unit of a display `pixels` large whose frame is `frame`, either way round
    // (a panel turned a quarter is seen the other way round): the longer sides' ratio.
    static double pixelScale(const Size& pixels, const Size& frame);
    int height() const { return int(frame.height()); }
    friend bool operator==(const ShareableDisplay&, const ShareableDisplay&) = default;
};

// A running application owning windows. X11 has no bundles: the identifier is the window's
// WM_CLASS class, the name its WM_CLASS class as well, the process from _NET_WM_PID (0 unknown).
struct ShareableApplication {
    int processID = 0;
    std::string bundleIdentifier;
    std::string applicationName;
    friend bool operator==(const ShareableApplication&, const ShareableApplication&) = default;
};

struct ShareableWindow {
    std::uint32_t windowID = 0;  // the client window
    std::optional<std::string> title;
    Rect frame;  // the window with its decorations, in global coordinates
    bool isOnScreen = false;
    // 0 is the normal layer; docks, "above" windows, menus and tooltips sit on higher layers,
    // desktop windows below.
    int windowLayer = 0;
    std::optional<ShareableApplication> owningApplication;
    friend bool operator==(const ShareableWindow&, const ShareableWindow&) = default;
};

struct ShareableContent {
    std::vector<ShareableDisplay> displays;  // in the display server's order
    std::vector<ShareableApplication> applications;
    std::vector<ShareableWindow> windows;  // front to back
    // The display counted as main: the primary one, else the first listed; 0 without displays.
    std::uint32_t mainDisplayID = 0;
    // The application entry of this very process (its windows), when it has any on screen.
    std::optional<ShareableApplication> currentProcessApplication;

    const ShareableDisplay* display(std::uint32_t id) const;
    const ShareableWindow* window(std::uint32_t id) const;
};

// What a screen stream shows: a whole display (optionally without some applications' windows,
// or with only some applications' windows), or one window on its own.
class ContentFilter {
public:
    enum class Kind { display = 1, window };

    ContentFilter() = default;
    // The display, without the windows of `excluding` (except `excepting`, which stay).
    static ContentFilter display(const ShareableDisplay& display, std::vector<ShareableApplication> excluding = {},
                                 std::vector<ShareableWindow> excepting = {});
    // The display showing only the windows of `including` (plus `excepting`), over black.
    static ContentFilter displayIncluding(const ShareableDisplay& display, std::vector<ShareableApplication> including,
                                          std::vector<ShareableWindow> excepting = {});
    // One window wherever it is, without anything around or over it.
    static ContentFilter window(const ShareableWindow& window);

    Kind kind() const { return m_kind; }
    bool isValid() const { return m_kind == Kind::display || m_kind == Kind::window; }
    const ShareableDisplay& capturedDisplay() const { return m_display; }
    const ShareableWindow& capturedWindow() const { return m_window; }
    bool includesOnly() const { return m_includesOnly; }
    const std::vector<ShareableApplication>& applications() const { return m_applications; }
    const std::vector<ShareableWindow>& exceptedWindows() const { return m_excepted; }

    // The captured content's size in points, at the origin.
    Rect contentRect() const;
    double pointPixelScale() const;

private:
    Kind m_kind{};
    ShareableDisplay m_display;
    ShareableWindow m_window;
    bool m_includesOnly = false;
    std::vector<ShareableApplication> m_applications;  // excluded, or included when m_includesOnly
    std::vector<ShareableWindow> m_excepted;
};

}  // namespace tessary
