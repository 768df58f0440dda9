#pragma once

#include <optional>
#include <string>

namespace tessary {

// The desktop's pointer theme and nominal pointer size.
struct CursorTheme {
    std::optional<std::string> name;  // nothing: libXcursor's "default" theme and what it inherits
    int size = 24;                    // points

    friend bool operator==(const CursorTheme&, const CursorTheme&) = default;
};

// Finds the theme and size the desktop asks for, trusting first libXcursor's own lookup
// ($XCURSOR_THEME and $XCURSOR_SIZE, then the Xcursor.theme and Xcursor.size resources), then
// the settings manager's XSETTINGS (Gtk/CursorThemeName, Gtk/CursorThemeSize), else the default
// theme at 24 points. `display` names the X display to ask (nullptr: $DISPLAY); without a
// display only the environment is read. Any thread; talks to the X server, so call it rarely.
CursorTheme desktopCursorTheme(const char* display = nullptr);

}  // namespace tessary
