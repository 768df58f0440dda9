#pragma once

#include "platform/core/Geometry.h"

#include <vector>

class QScreen;

namespace tessary {

struct WaylandOutput;

// A screen as the desktop lays it out and as its panel shows it: its frame in the desktop's
// units (global coordinates) and its pixels as a person sees them, upright. A fractionally
// scaled output has 1.5 pixels to a unit, say; an output turned a quarter (a portrait panel)
// is as wide as its panel's mode is high.
struct ScreenGeometry {
    ScreenGeometry(Rect frame, double scale = 1, bool turned = false);

    // The screen as Qt reports it, its pixels and turn as the compositor's output of that name
    // (or at that place) says, where it does: Qt's pixel ratio is a whole number on Wayland.
    static ScreenGeometry of(const QScreen& screen, const std::vector<WaylandOutput>& outputs);
    // Every screen Qt reports, in its order.
    static std::vector<ScreenGeometry> all();

    // Pixels per unit of the desktop.
    double scale() const { return frame.width() > 0 ? pixels.width / frame.width() : 1; }
    // Whether a display of `size` may be this screen: its size, or for a display the desktop's
    // picker chose (`picked`), whose portal gives an output's size in its pixels, its pixels
    // upright or as the panel's mode lies before its turn.
    bool hasSize(const Size& size, bool picked) const;

    Rect frame;
    Size pixels;          // upright
    bool turned = false;  // the panel's mode is `pixels` the other way round
};

}  // namespace tessary
