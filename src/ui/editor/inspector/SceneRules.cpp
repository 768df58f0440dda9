/*
 * Answers what the scene controls show for a layout kind: its text, its corner choices, its
 * defaults and a small drawing. All of it is computed from the arguments, with no state but one
 * constant table. Stored values that are absent or unusable are replaced by a default only for
 * showing; nothing is written back. The drawing is a list of rectangles in a 46 x 28 space whose
 * order is the stacking order.
 */
#include "ui/editor/inspector/SceneRules.h"

#include <algorithm>
#include <cmath>

namespace tessary {

QString SceneRules::description(SceneKind kind) {
    switch (kind) {
    case SceneKind::bubble: return QStringLiteral("The camera floats over the screen, in the corner you pick.");
    case SceneKind::split: return QStringLiteral("Screen and camera next to each other.");
    case SceneKind::camera: return QStringLiteral("The camera fills the frame, for when you're talking to the viewer.");
    case SceneKind::screen: return QStringLiteral("The camera steps out, so nothing covers the screen.");
    case SceneKind::presenter:
        return QStringLiteral("You fill the frame, moved to one side, with the screen as a card beside you.");
    case SceneKind::cards: return QStringLiteral("The whole screen and you as two cards on the wallpaper, the same height.");
    case SceneKind::overlap:
        return QStringLiteral("The screen a little smaller, with you as a tall card overlapping its edge.");
    case SceneKind::tilt: return QStringLiteral("The screen turns in space and swings back flat when the stretch ends.");
    }
    return {};
}

const SceneRules::CornerRows& SceneRules::cornerRows() {
    using C = BubbleCorner;
    // Built on the first call and kept for the whole run, which is why a reference can be
    // returned.
    static const CornerRows rows{{
        {C::topLeft, C::top, C::topRight},
        {C::left, std::nullopt, C::right},
        {C::bottomLeft, C::bottom, C::bottomRight},
    }};
    return rows;
}

QString SceneRules::cornerTitle(BubbleCorner corner) {
    switch (corner) {
    case BubbleCorner::topLeft: return QStringLiteral("Top left");
    case BubbleCorner::top: return QStringLiteral("Top");
    case BubbleCorner::topRight: return QStringLiteral("Top right");
    case BubbleCorner::left: return QStringLiteral("Left");
    case BubbleCorner::right: return QStringLiteral("Right");
    case BubbleCorner::bottomLeft: return QStringLiteral("Bottom left");
    case BubbleCorner::bottom: return QStringLiteral("Bottom");
    case BubbleCorner::bottomRight: return QStringLiteral("Bottom right");
    }
    return {};
}

// A stored corner wins for every kind. The kind matters only without one: presenter gives
// bottomRight, all others bottomLeft.
BubbleCorner SceneRules::shownCorner(SceneKind kind, std::optional<BubbleCorner> corner) {
    if (corner) return *corner;
    return kind == SceneKind::presenter ? BubbleCorner::bottomRight : BubbleCorner::bottomLeft;
}

double SceneRules::horizontalDirection(std::optional<BubbleCorner> corner) {
    switch (corner.value_or(BubbleCorner::bottomRight)) {
    case BubbleCorner::bottomRight:
    case BubbleCorner::topRight:
    case BubbleCorner::right: return 0.5;
    case BubbleCorner::bottomLeft:
    case BubbleCorner::topLeft:
    case BubbleCorner::left: return -0.5;
    case BubbleCorner::top:
    case BubbleCorner::bottom: return 0;
    }
    return 0;
}

// The direction is -0.5, 0 or 0.5, so the threshold only separates the two middle corners from the
// sides. With no corner it is 0.5, and the result is true.
bool SceneRules::showsAside(std::optional<BubbleCorner> corner) { return std::abs(horizontalDirection(corner)) > 0.1; }

double SceneRules::shownStrength(std::optional<double> strength) {
    // The finite check must come before the clamp: std::clamp would hand NaN through. Infinity
    // also becomes 0.6 here, not 1, while a stored 0.05 is raised to 0.2.
    const double s = strength && std::isfinite(*strength) ? *strength : 0.6;
    return std::clamp(s, 0.2, 1.0);
}

// The region is taken by value, so the caller's own copy keeps its corner, size and slide.
SceneRegion SceneRules::withKind(SceneRegion region, SceneKind kind) {
    region.kind = kind;
    region.corner.reset();
    region.size.reset();
    region.slide.reset();
    return region;
}

// cameraFirst swaps the sides for split, cards and overlap; the other kinds ignore it.
std::vector<SceneRules::Card> SceneRules::diagram(SceneKind kind, bool cameraFirst) {
    constexpr double W = diagramWidth, H = diagramHeight;
    using R = Card::Role;
    auto screen = [](double x, double y, double w, double h) { return Card{R::screen, x, y, w, h, 2}; };
    auto camera = [](double x, double y, double w, double h, double r) { return Card{R::camera, x, y, w, h, r}; };
    switch (kind) {
    case SceneKind::bubble: return {screen(5, 4, W - 10, H - 8), camera(3, H - 13, 11, 11, 3)};
    case SceneKind::split:
        // The two cards keep a gap of 2 either way: the screen spans x 4 to 27 and the camera 29
        // to 42, or the camera 4 to 17 and the screen 19 to 42.
        return {screen(cameraFirst ? 19 : 4, 4, W - 23, H - 8), camera(cameraFirst ? 4 : W - 17, 4, 13, 20, 2)};
    case SceneKind::camera: {
        Card c = camera(4, 4, W - 8, H - 8, 2.5);
        c.person = true;
        return {c};
    }
    case SceneKind::screen: return {screen(4, 4, W - 8, H - 8)};
    // The one kind that lists the camera before the screen, because here the screen card lies on
    // top.
    case SceneKind::presenter: return {camera(1.5, 1.5, W - 3, H - 3, 3), screen(W - 25, H - 16, 21, 12)};
    case SceneKind::cards: return {screen(cameraFirst ? 17 : 5, 7, 24, H - 14), camera(cameraFirst ? 5 : 31, 7, 10, 14, 2)};
    case SceneKind::overlap:
        // The cards share a strip 4 wide: the screen ends at x 35 and the camera starts at 31, or,
        // with the camera first, it ends at 15 and the screen starts at 11.
        return {screen(cameraFirst ? 11 : 4, 5, 31, H - 11), camera(cameraFirst ? 3 : W - 15, H - 19, 12, 16, 3)};
    case SceneKind::tilt: {
        // Centres a 30 x 18 card, which puts it at (8, 5).
        Card c = screen((W - (W - 16)) / 2, (H - (H - 10)) / 2, W - 16, H - 10);
        c.turned = true;
        return {c};
    }
    }
    return {};
}

}  // namespace tessary
