/*
 * Turns one listing of displays and windows into the options a user can pick and the maps that
 * lead from an option's id back to its source. place() settles where displays lie by matching them
 * with the screens, and build() filters windows, groups them by application and sorts the result.
 * The two are separate steps: build() takes the frames as they are given, and area() measures
 * windows against them, so displays need their places first for applications to land on the right
 * one.
 */
#include "studio/ScreenSources.h"

#include <QCollator>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tessary {

QString ScreenSources::displayName(const ShareableDisplay& display) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QString::fromStdString(display.name)) return screen->name();
    return QStringLiteral("Display");
}

ShareableDisplay ScreenSources::placed(ShareableDisplay display, const std::vector<ScreenGeometry>& screens, bool picked) {
    // The first screen of this size is remembered while all of them are counted, as its frame may
    // be adopted only if it is the sole match.
    const ScreenGeometry* found = nullptr;
    int alike = 0;
    for (const ScreenGeometry& s : screens) {
        if (!s.hasSize(display.frame.size, picked)) continue;
        if (!found) found = &s;
        ++alike;
    }
    // A place the portal gave counts where a screen lies there, unless it is 0, 0 among screens
    // of one size: xdg-desktop-portal-wlr 0.7 says 0, 0 for every display, which would name the
    // first of them whichever was chosen.
    if (display.placed && alike > 1 && display.frame.origin == Point{}) {
        // With two 1920 × 1080 screens at 0, 0 and 1920, 0, a display reported at 0, 0 could be
        // either, so it goes back unplaced. With a single screen of that size the same origin is
        // believed.
        display.placed = false;
        return display;
    }
    // A display the picker chose is recorded at its screen's own pixels, whatever size its
    // portal gave.
    for (const ScreenGeometry& s : screens)
        if (display.placed && s.frame == display.frame) {
            // A screen 1920 units wide with 2880 pixels gives 1.5 here. Without the picker the
            // display keeps the scale it came with.
            if (picked) display.pointPixelScale = s.scale();
            return display;
        }
    // A frame at 0, 0 the portal did not say is no place either; the one screen of its size is.
    if (!found || alike > 1) return display;
    if (picked) display.pointPixelScale = found->scale();
    display.frame = found->frame;
    display.placed = true;
    return display;
}

void ScreenSources::place(std::vector<ShareableDisplay>& displays, bool picked) {
    const std::vector<ScreenGeometry> screens = ScreenGeometry::all();
    for (ShareableDisplay& d : displays) d = placed(d, screens, picked);
}

// Windows that overlap count in full each, so the sum can exceed the display's own area. It serves
// to compare displays, not to say how much of one is covered.
double ScreenSources::area(const std::vector<ShareableWindow>& windows, const ShareableDisplay& display) {
    double sum = 0;
    for (const ShareableWindow& w : windows) {
        const Rect r = w.frame.intersection(display.frame);
        sum += r.width() * r.height();
    }
    return sum;
}

std::pair<int, int> ScreenSources::thumbnailSize(const ShareableDisplay& display) {
    const int width = display.width();
    // Keeps a display without width from dividing by zero.
    const int divisor = width < 2 ? 1 : width;
    // Multiplying before dividing keeps the integer result useful: 1080 * 480 / 1920 is 270, while
    // 1080 / 1920 alone would be 0.
    return {480, std::max(2, display.height() * 480 / divisor)};
}

ScreenSources ScreenSources::build(const ShareableContent& content, const std::optional<std::string>& ownIdentifier,
                                   const std::function<QString(const ShareableDisplay&)>& nameOf) {
    ScreenSources s;
    if (ownIdentifier)
        for (const ShareableApplication& app : content.applications)
            if (app.bundleIdentifier == *ownIdentifier) s.ownApps.push_back(app);

    // The main display first, the rest as listed.
    for (const ShareableDisplay& d : content.displays)
        if (d.displayID == content.mainDisplayID) s.displayOrder.push_back(d);
    // If the main display is not in the listing, the first loop adds nothing and the first listed
    // display takes its position at the front.
    for (const ShareableDisplay& d : content.displays)
        if (d.displayID != content.mainDisplayID) s.displayOrder.push_back(d);

    std::vector<ScreenOption> displayOptions;
    for (const ShareableDisplay& d : s.displayOrder) {
        const QString id = QStringLiteral("d%1").arg(d.displayID);
        s.displays[id] = d;
        displayOptions.push_back({id, ScreenOption::Kind::display, nameOf(d),
                                  QStringLiteral("%1 × %2").arg(d.width()).arg(d.height()), std::nullopt});
    }

    std::vector<ShareableWindow> kept;
    for (const ShareableWindow& w : content.windows) {
        if (w.windowLayer != 0 || !w.isOnScreen) continue;
        if (w.frame.width() < 240 || w.frame.height() < 160) continue;
        if (!w.title || w.title->empty()) continue;
        const std::optional<std::string> owner = w.owningApplication
                                                     ? std::optional<std::string>(w.owningApplication->bundleIdentifier)
                                                     : std::nullopt;
        // Both sides are optional and two empty ones are equal: when this application has no
        // identifier, windows without an owner are left out here.
        if (owner == ownIdentifier) continue;
        kept.push_back(w);
        s.windows[QStringLiteral("w%1").arg(w.windowID)] = w;
    }

    // Applications: their kept windows grouped, recorded on the display holding the larger area.
    std::map<std::string, std::vector<ShareableWindow>> groups;
    for (const ShareableWindow& w : kept)
        groups[w.owningApplication ? w.owningApplication->bundleIdentifier : std::string()].push_back(w);
    std::vector<ScreenOption> appOptions;
    for (const auto& [key, windows] : groups) {
        // The empty key gathers windows without an application or identifier; they are still
        // offered one by one below. Without displays there is nothing to record an application on,
        // and front() needs one.
        if (key.empty() || s.displayOrder.empty()) continue;
        const ShareableDisplay* chosen = &s.displayOrder.front();
        double best = area(windows, *chosen);
        for (std::size_t i = 1; i < s.displayOrder.size(); ++i) {
            const double a = area(windows, s.displayOrder[i]);
            // Only a larger area replaces the choice, so a tie stays with the earlier display.
            // Windows that lie on no display measure 0 everywhere and thus go to the front one.
            if (a > best) {
                best = a;
                chosen = &s.displayOrder[i];
            }
        }
        const ShareableApplication& app = *windows.front().owningApplication;
        const QString id = QStringLiteral("a") + QString::fromStdString(key);
        // Stores copies, since the pointer leads into a vector that moves away with the result.
        s.apps[id] = {app, *chosen};
        appOptions.push_back(
            {id, ScreenOption::Kind::app, QString::fromStdString(app.applicationName),
             windows.size() == 1 ? QStringLiteral("1 window") : QStringLiteral("%1 windows").arg(windows.size()),
             app.processID});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The map delivered the groups ordered by identifier, and the stable sort keeps that order for
    // applications whose titles compare equal.
    std::stable_sort(appOptions.begin(), appOptions.end(),
                     [&](const ScreenOption& a, const ScreenOption& b) { return collator.compare(a.title, b.title) < 0; });

    std::vector<ScreenOption> windowOptions;
    for (const ShareableWindow& w : kept) {
        windowOptions.push_back(
            {QStringLiteral("w%1").arg(w.windowID), ScreenOption::Kind::window, QString::fromStdString(*w.title),
             w.owningApplication ? QString::fromStdString(w.owningApplication->applicationName) : QString(),
             w.owningApplication ? std::optional<int>(w.owningApplication->processID) : std::nullopt});
    }
    // Plain code-point order, as the names are compared elsewhere (QString compares UTF-16
    // units, which order like code points outside the surrogate range).
    std::stable_sort(windowOptions.begin(), windowOptions.end(), [](const ScreenOption& a, const ScreenOption& b) {
        // The subtitle is the application's name, so its windows stay together and are ordered by
        // title within. Windows without an application have an empty subtitle and come first.
        if (a.subtitle != b.subtitle) return a.subtitle.toStdU32String() < b.subtitle.toStdU32String();
        return a.title.toStdU32String() < b.title.toStdU32String();
    });

    s.options = std::move(displayOptions);
    s.options.insert(s.options.end(), appOptions.begin(), appOptions.end());
    s.options.insert(s.options.end(), windowOptions.begin(), windowOptions.end());
    return s;
}

}  // namespace tessary
