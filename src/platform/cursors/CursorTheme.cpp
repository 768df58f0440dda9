#include "platform/cursors/CursorTheme.h"

#include "platform/cursors/XSettings.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace tessary {
namespace {

constexpr int kDefaultCursorSize = 24;

// A size worth drawing; anything else is treated as unset.
std::optional<int> plausibleCursorSize(long size) {
    if (size > 0 && size <= 512) return int(size);
    return std::nullopt;
}

std::optional<std::string> nonEmpty(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The settings of the manager that owns the default screen's XSETTINGS selection, if any.
XSettings readXSettings(Display* display) {
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (owner == 0) return {};
    const Atom property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The owner may vanish between the two requests: its error must not end the process.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int status = XGetWindowProperty(display, owner, property, 0, 1 << 20, False, property, &type, &format, &count,
                                          &remaining, &data);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (status != Success || !data) return {};
    std::unique_ptr<unsigned char, decltype(&XFree)> owned(data, &XFree);
    if (format != 8) return {};
    return parseXSettings(std::span(reinterpret_cast<const std::byte*>(data), count));
}

}  // namespace

CursorTheme desktopCursorTheme(const char* displayName) {
    CursorTheme theme;
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(displayName));
    if (!display) {
        theme.name = nonEmpty(std::getenv("XCURSOR_THEME"));
        if (const char* size = std::getenv("XCURSOR_SIZE"))
            theme.size = plausibleCursorSize(std::atol(size)).value_or(kDefaultCursorSize);
        return theme;
    }

    theme.name = nonEmpty(XcursorGetTheme(display.get()));
    // libXcursor always answers a size, derived from the screen when nobody set one; only a
    // size the user set outranks the settings manager's.
    std::optional<int> size;
    if (nonEmpty(std::getenv("XCURSOR_SIZE")) || XGetDefault(display.get(), "Xcursor", "size"))
        size = plausibleCursorSize(XcursorGetDefaultSize(display.get()));

    if (!theme.name || !size) {
        const XSettings settings = readXSettings(display.get());
        if (!theme.name) {
            const auto found = settings.find("Gtk/CursorThemeName");
            if (found != settings.end())
                if (const auto* name = std::get_if<std::string>(&found->second)) theme.name = nonEmpty(name->c_str());
        }
        if (!size) {
            const auto found = settings.find("Gtk/CursorThemeSize");
            if (found != settings.end())
                if (const int* value = std::get_if<int>(&found->second)) size = plausibleCursorSize(*value);
        }
    }
    theme.size = size.value_or(kDefaultCursorSize);
    return theme;
}

}  // namespace tessary
