#pragma once

#include "layout/SceneRegion.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tessary {

// The scene section's pure rules: the kinds' descriptions, the corner grid, which controls a
// kind shows with which defaults, and the miniature of each arrangement.
namespace SceneRules {

QString description(SceneKind kind);

// The corner grid's rows, top to bottom, left to right; the middle cell is empty.
using CornerRows = std::array<std::array<std::optional<BubbleCorner>, 3>, 3>;
const CornerRows& cornerRows();
// The cell's hover text ("Top left" ...).
QString cornerTitle(BubbleCorner corner);

// The corner a kind shows while none is stored: bottom left for the bubble, bottom right for
// the presenter's screen card.
BubbleCorner shownCorner(SceneKind kind, std::optional<BubbleCorner> corner);
// The horizontal direction of a presenter's corner: -0.5 on the left, 0.5 on the right, 0 in
// the middle; the default corner counts as the right.
double horizontalDirection(std::optional<BubbleCorner> corner);
// "Move me aside" exists only where the presenter's card sits left or right.
bool showsAside(std::optional<BubbleCorner> corner);
// The strength shown: the stored one (0.6 while none), kept within 0.2 to 1.
double shownStrength(std::optional<double> strength);

// A kind change: the corner, size and slide mean different things in each kind, so they are
// cleared; every other field stays.
SceneRegion withKind(SceneRegion region, SceneKind kind);

// One card of a kind's 46 x 28 miniature, in drawing order (later on top).
struct Card {
    enum class Role { screen, camera };
    Role role = Role::screen;
    double x = 0, y = 0, width = 0, height = 0;
    double radius = 2;
    bool person = false;  // the camera card carries the person symbol
    bool turned = false;  // the screen card is turned in space

    friend bool operator==(const Card&, const Card&) = default;
};
inline constexpr double diagramWidth = 46;
inline constexpr double diagramHeight = 28;
std::vector<Card> diagram(SceneKind kind, bool cameraFirst);

}  // namespace SceneRules
}  // namespace tessary
