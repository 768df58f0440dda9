#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace tessary {

// One output as the Wayland compositor describes it.
struct WaylandOutput {
    QString name;       // the compositor's name ("DP-1", "HEADLESS-2")
    QRect frame;        // where it lies on the desktop, in the desktop's units
    QSize pixels;       // its current mode: the panel's pixels, before the output's turn
    int transform = 0;  // wl_output's transform; odd values turn it a quarter

    // Its pixels as a person sees them: a panel turned a quarter is as wide as its mode is high.
    QSize pixelsAsSeen() const { return (transform & 1) ? pixels.transposed() : pixels; }
};

// What the compositor says of its outputs, asked over a connection of our own: Qt 6.4 reports a
// fractionally scaled output's pixel ratio rounded up to a whole number and says nothing of an
// output's turn, so an output's own pixels cannot be told from its screen there. Also from an X
// client under a Wayland compositor (XWayland), whose screens lie where the outputs do.
class WaylandOutputs {
public:
    // The outputs with their place (xdg-output) and mode; none without a Wayland compositor to
    // ask (WAYLAND_DISPLAY unset) or when it answers nothing. Blocks for two round trips.
    static std::vector<WaylandOutput> list();
};

}  // namespace tessary
