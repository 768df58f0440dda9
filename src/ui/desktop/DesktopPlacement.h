#pragma once

#include "layout/DesktopStyle.h"
#include "platform/core/Geometry.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessary {

// The placement maths of the desktop panels, picking and the area editor, as pure functions.
//
// Coordinates: the display server's global space (root pixels, origin at the top-left of the
// root window, y down), which is also Qt's virtual desktop space on X11. A screen's local space
// has its origin at the screen's top-left corner, y down. A "visible frame" is a screen's
// geometry less docks and panels (QScreen::availableGeometry()).
namespace DesktopPlacement {

// --- Coordinate conversions --------------------------------------------------------------------
// A point of a screen's local space in global space, and a global rectangle in a screen's local
// space; `screen` is the screen's frame in global space.
Point global(Point local, const Rect& screen);
Rect local(const Rect& global, const Rect& screen);

// --- Panels --------------------------------------------------------------------------------------
inline constexpr Size kBarSize{980, 128};
inline constexpr Size kBubblePanelSize{288, 288};
inline constexpr Size kCardSize{380, 300};
inline constexpr Size kControlsSize{470, 64};
inline constexpr Size kCountdownSize{220, 220};

// The recorder bar: centred, 28 above the bottom of the visible frame.
Rect barFrame(const Rect& visible);
// The launcher's camera bubble panel: 24 from the left, right and top of the visible frame and
// 116 from its bottom, placed by the corner's fractions.
Rect launcherBubbleFrame(const Rect& visible, BubbleCorner corner);
// The recording HUD's bubble panel: its visible 200 × 200 square 30 inside the visible frame.
Rect hudBubbleFrame(const Rect& visible, BubbleCorner corner);
// The HUD's controls strip: centred, 22 above the bottom of the visible frame.
Rect controlsFrame(const Rect& visible);
// The countdown badge: centred on the visible frame.
Rect countdownFrame(const Rect& visible);
// The start card: centred on the target's rectangle.
Rect cardFrame(const Rect& target);

// --- Window picking ------------------------------------------------------------------------------
// One on-screen window of another application, front to back in the window list.
struct WindowInfo {
    std::uint32_t id = 0;
    Rect frame;
    std::string app = "Window";
    int pid = 0;
    int layer = 0;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};
inline constexpr double kMinPickWidth = 160;
inline constexpr double kMinPickHeight = 100;
// The window to record under `point`: none over a dock or panel (outside `visible`, when
// given), none when the frontmost normal-layer window there is smaller than 160 × 100 (a small
// window in front is not looked through), else that window.
std::optional<WindowInfo> windowAt(const std::vector<WindowInfo>& frontToBack, Point point,
                                   const std::optional<Rect>& visible);

// --- Area drawing and editing --------------------------------------------------------------------
inline constexpr double kMinAreaWidth = 80;
inline constexpr double kMinAreaHeight = 60;
inline constexpr double kMinDragDistance = 3;
// The rectangle between a drag's start and current points, whichever way it was dragged.
Rect dragRect(Point start, Point current);
// Whether a drawn rectangle is big enough to keep when the drag ends.
bool keepsDrawnArea(const Rect& area);
// A rectangle made to lie inside `bounds`: the size is kept when it fits (else cut to the
// bounds), the origin moved in. Non-finite input gives `bounds`.
Rect clampInto(const Rect& area, const Rect& bounds);
// The body dragged by (dx, dy) from `start`: the size kept, the origin held inside `bounds`
// (an area larger than the bounds ends against the right or bottom edge).
Rect moved(const Rect& start, double dx, double dy, const Rect& bounds);
// A handle (hx, hy in -1, 0, 1) dragged by (dx, dy) from `start`: moved edges stop at the
// bounds, then at 80 × 60 from the opposite edge (the minimum size wins).
Rect resized(const Rect& start, int hx, int hy, double dx, double dy, const Rect& bounds);
// The eight handles in drawing order: top-left, top, top-right, left, right, bottom-left,
// bottom, bottom-right.
struct Handle {
    int hx;
    int hy;
};
const std::vector<Handle>& handles();
Point handlePoint(const Rect& area, Handle handle);
// Where the size label is centred: 16 above the area, never above y = 14.
Point labelPoint(const Rect& area);
// Where the start/cancel row is centred: 40 below the area, or 44 inside its bottom edge when
// that would come within 120 of the bounds' bottom.
Point controlsPoint(const Rect& area, const Rect& bounds);
// The cursor of a handle: "sizeVer" for top and bottom, "sizeHor" for left and right,
// "cross" for the corners.
QString handleCursor(Handle handle);

// --- Texts ---------------------------------------------------------------------------------------
// "W × H", each side truncated toward zero; non-finite or out-of-range sides read 0.
QString sizeText(Size size);
// A whole number for a value text: rounded half away from zero, non-finite as 0, clamped to the
// range of int.
int wholeNumber(double value);

// --- Level bar -----------------------------------------------------------------------------------
// The fill of the microphone level bar on a track `trackWidth` wide: never below 2, never
// wider than the track.
double levelFillWidth(double level, double trackWidth);

}  // namespace DesktopPlacement
}  // namespace tessary
