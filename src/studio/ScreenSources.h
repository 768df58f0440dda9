#pragma once

#include "studio/ScreenGeometry.h"
#include "studio/ScreenOption.h"

#include "platform/devices/ShareableContent.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScreen;

namespace tessary {

// What the screen can be recorded from, as the studio offers it, made from one listing of the
// display server's content. A plain value: building it touches nothing else.
struct ScreenSources {
    struct App {
        ShareableApplication app;
        ShareableDisplay display;  // the display holding most of its windows' area
    };

    std::vector<ScreenOption> options;             // displays, then apps, then windows
    std::vector<ShareableDisplay> displayOrder;    // the main display first
    std::map<QString, ShareableDisplay> displays;  // "d" id -> display
    std::map<QString, ShareableWindow> windows;    // "w" id -> window
    std::map<QString, App> apps;                   // "a" id -> application and its display
    std::vector<ShareableApplication> ownApps;     // this application's own entries

    // The offered sources of `content`. `ownIdentifier` is this application's identifier (none
    // when it has none); `nameOf` gives a display's user-visible name. Windows qualify when on
    // the normal layer, on screen, at least 240 × 160, titled, and not this application's.
    static ScreenSources build(const ShareableContent& content, const std::optional<std::string>& ownIdentifier,
                               const std::function<QString(const ShareableDisplay&)>& nameOf);

    // The display's name among the screens Qt reports (matched by output name); "Display" when
    // none matches.
    static QString displayName(const ShareableDisplay& display);
    // `display` where it lies among the `screens`: a display whose place was given and is a
    // screen's keeps it; one whose place was not given, or is no screen's, takes the frame of
    // the one screen of its size, and counts as placed then. `picked`: the desktop's picker
    // chose it, and its portal gives an output's size in its pixels (a scaled or turned output's
    // is no screen's size on the desktop): a screen has that size in its pixels too, and the
    // display found on a screen is recorded at that screen's pixels. Unchanged when no screen,
    // or more than one, has that size.
    static ShareableDisplay placed(ShareableDisplay display, const std::vector<ScreenGeometry>& screens, bool picked = false);
    // The same among the screens Qt reports, with what the compositor says of their pixels.
    static void place(std::vector<ShareableDisplay>& displays, bool picked = false);
    // The summed area of the windows' frames inside the display's bounds.
    static double area(const std::vector<ShareableWindow>& windows, const ShareableDisplay& display);
    // The size of a display's still: 480 wide, the display's shape (integer arithmetic), at least 2 high.
    static std::pair<int, int> thumbnailSize(const ShareableDisplay& display);
};

}  // namespace tessary
