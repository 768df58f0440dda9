/*
 * Pairs Qt's screens with the compositor's outputs to learn the pixels of each. all() lists the
 * outputs once and passes them to of() for every screen; hasSize() then compares a display with
 * the result.
 */
#include "studio/ScreenGeometry.h"

#include "platform/desktop/WaylandOutputs.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tessary {

// Rounded because a fractional scale can miss whole pixels: 1707 units at 1.5 give 2560.5, kept as
// 2561.
ScreenGeometry::ScreenGeometry(Rect frame, double scale, bool turned)
    : frame(frame), pixels{std::round(frame.width() * scale), std::round(frame.height() * scale)}, turned(turned) {}

ScreenGeometry ScreenGeometry::of(const QScreen& screen, const std::vector<WaylandOutput>& outputs) {
    const QRect g = screen.geometry();
    const Rect frame{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    const auto output = std::find_if(outputs.begin(), outputs.end(),
                                     [&](const WaylandOutput& o) { return o.name == screen.name(); });
    const auto placed = std::find_if(outputs.begin(), outputs.end(), [&](const WaylandOutput& o) { return o.frame == g; });
    // An output of the same name wins; one at the same place serves only when no name matches.
    const auto said = output != outputs.end() ? output : placed;
    if (said == outputs.end()) return ScreenGeometry{frame, screen.devicePixelRatio()};
    ScreenGeometry s{frame};
    const QSize seen = said->pixelsAsSeen();
    s.pixels = Size{double(seen.width()), double(seen.height())};
    // In Wayland's numbering the odd transforms are the quarter turns, flipped or not.
    s.turned = (said->transform & 1) != 0;
    return s;
}

std::vector<ScreenGeometry> ScreenGeometry::all() {
    const std::vector<WaylandOutput> outputs = WaylandOutputs::list();
    std::vector<ScreenGeometry> out;
    for (QScreen* screen : QGuiApplication::screens()) out.push_back(of(*screen, outputs));
    return out;
}

bool ScreenGeometry::hasSize(const Size& size, bool picked) const {
    return frame.size == size || (picked && (pixels == size || (turned && pixels.transposed() == size)));
}

}  // namespace tessary
