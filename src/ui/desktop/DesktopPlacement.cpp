/*
 * Works out, by plain arithmetic, where the desktop panels go, which window a point picks and how
 * a drawn area may change. Results depend on the arguments alone; the one thing kept between calls
 * is the constant list in handles(). A drawn area begins in dragRect(), is judged by
 * keepsDrawnArea(), and then changes through moved() and resized(). Both add the offset to the
 * start rectangle they are given, so a caller passes the whole drag each time, not the last step.
 */
#include "ui/desktop/DesktopPlacement.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessary::DesktopPlacement {

Point global(Point local, const Rect& screen) { return {local.x + screen.minX(), local.y + screen.minY()}; }

Rect local(const Rect& global, const Rect& screen) {
    return {global.x() - screen.minX(), global.y() - screen.minY(), global.width(), global.height()};
}

// For a 1920 × 1080 frame at the origin the bar starts at x 960 - 490 = 470 and y 1080 - 28 - 128
// = 924.
Rect barFrame(const Rect& visible) {
    return {visible.midX() - kBarSize.width / 2, visible.maxY() - 28 - kBarSize.height, kBarSize.width, kBarSize.height};
}

Rect launcherBubbleFrame(const Rect& visible, BubbleCorner corner) {
    const Point f = cornerFractions(corner);
    const Size s = kBubblePanelSize;
    // 48 is the 24 margin on both sides, and 140 is 24 at the top plus 116 at the bottom. With a
    // width of 1920 and a fraction of 1, x is 24 + 1584 = 1608 and the panel ends at 1896.
    return {visible.minX() + 24 + f.x * (visible.width() - s.width - 48),
            visible.minY() + 24 + f.y * (visible.height() - s.height - 140), s.width, s.height};
}

Rect hudBubbleFrame(const Rect& visible, BubbleCorner corner) {
    const Point f = cornerFractions(corner);
    const Size s = kBubblePanelSize;
    // The 200 square sits 44 inside the 288 panel, so -14 puts it 30 from the edge, and 260 is 200
    // plus 30 on both sides. The panel itself overhangs the visible frame by 14.
    return {visible.minX() - 14 + (visible.width() - 260) * f.x, visible.minY() - 14 + (visible.height() - 260) * f.y,
            s.width, s.height};
}

Rect controlsFrame(const Rect& visible) {
    return {visible.midX() - kControlsSize.width / 2, visible.maxY() - 22 - kControlsSize.height, kControlsSize.width,
            kControlsSize.height};
}

Rect countdownFrame(const Rect& visible) {
    return {visible.midX() - kCountdownSize.width / 2, visible.midY() - kCountdownSize.height / 2, kCountdownSize.width,
            kCountdownSize.height};
}

Rect cardFrame(const Rect& target) {
    return {target.midX() - kCardSize.width / 2, target.midY() - kCardSize.height / 2, kCardSize.width, kCardSize.height};
}

std::optional<WindowInfo> windowAt(const std::vector<WindowInfo>& frontToBack, Point point,
                                   const std::optional<Rect>& visible) {
    if (visible && !visible->contains(point)) return std::nullopt;
    for (const WindowInfo& w : frontToBack) {
        // Windows on other layers are passed over and hide nothing. The first layer 0 window under
        // the point ends the search, picked or not.
        if (w.layer != 0 || !w.frame.contains(point)) continue;
        if (w.frame.width() >= kMinPickWidth && w.frame.height() >= kMinPickHeight) return w;
        return std::nullopt;
    }
    return std::nullopt;
}

Rect dragRect(Point start, Point current) {
    return {std::min(start.x, current.x), std::min(start.y, current.y), std::abs(start.x - current.x),
            std::abs(start.y - current.y)};
}

bool keepsDrawnArea(const Rect& area) { return area.width() >= kMinAreaWidth && area.height() >= kMinAreaHeight; }

Rect clampInto(const Rect& area, const Rect& bounds) {
    if (!isFinite(area)) return bounds;
    const Rect r = area.standardized();
    // The size is cut before the origin is clamped, because std::clamp needs a lower limit no
    // greater than the upper one. An area 500 wide at x 900 in bounds 0 to 1200 moves to x 700.
    const double w = std::min(r.width(), bounds.width()), h = std::min(r.height(), bounds.height());
    const double x = std::clamp(r.minX(), bounds.minX(), bounds.maxX() - w);
    const double y = std::clamp(r.minY(), bounds.minY(), bounds.maxY() - h);
    return {x, y, w, h};
}

Rect moved(const Rect& start, double dx, double dy, const Rect& bounds) {
    const Rect r = start.offsetBy(dx, dy);
    double x = r.minX();
    if (x <= bounds.minX()) x = bounds.minX();
    // The right limit comes last and so wins: an area 1200 wide in bounds 0 to 1000 ends at x
    // -200. The two limits may cross here, which std::clamp does not allow.
    x = std::min(x, bounds.maxX() - r.width());
    double y = r.minY();
    if (y <= bounds.minY()) y = bounds.minY();
    y = std::min(y, bounds.maxY() - r.height());
    return {x, y, r.width(), r.height()};
}

Rect resized(const Rect& start, int hx, int hy, double dx, double dy, const Rect& bounds) {
    double minX = start.minX(), maxX = start.maxX(), minY = start.minY(), maxY = start.maxY();
    if (hx < 0) {
        minX = start.minX() + dx;
        if (minX <= bounds.minX()) minX = bounds.minX();
        // Only the dragged edge moves. With edges 100 and 300 and dx 150, the left edge would
        // reach 250 but stops at 300 - 80 = 220.
        minX = std::min(minX, maxX - kMinAreaWidth);
    } else if (hx > 0) {
        maxX = std::min(start.maxX() + dx, bounds.maxX());
        if (maxX <= minX + kMinAreaWidth) maxX = minX + kMinAreaWidth;
    }
    if (hy < 0) {
        minY = start.minY() + dy;
        if (minY <= bounds.minY()) minY = bounds.minY();
        minY = std::min(minY, maxY - kMinAreaHeight);
    } else if (hy > 0) {
        maxY = std::min(start.maxY() + dy, bounds.maxY());
        if (maxY <= minY + kMinAreaHeight) maxY = minY + kMinAreaHeight;
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

const std::vector<Handle>& handles() {
    static const std::vector<Handle> list{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    return list;
}

Point handlePoint(const Rect& area, Handle handle) {
    // Adding 1 turns -1, 0, 1 into 0, 1, 2 halves of the side.
    return {area.minX() + (handle.hx + 1) * area.width() / 2, area.minY() + (handle.hy + 1) * area.height() / 2};
}

Point labelPoint(const Rect& area) {
    // The 14 is an absolute y, so the area must be in a space whose top is 0, such as local()
    // gives.
    const double y = area.minY() - 16;
    return {area.midX(), y <= 14 ? 14 : y};
}

Point controlsPoint(const Rect& area, const Rect& bounds) {
    // With bounds ending at 1080 the limit is 960: an area ending at 900 gets 940, one ending at
    // 930 gets 886.
    if (area.maxY() + 40 < bounds.maxY() - 120) return {area.midX(), area.maxY() + 40};
    return {area.midX(), area.maxY() - 44};
}

QString handleCursor(Handle handle) {
    if (handle.hx == 0) return QStringLiteral("sizeVer");
    if (handle.hy == 0) return QStringLiteral("sizeHor");
    return QStringLiteral("cross");
}

namespace {
long long truncated(double v) {
    // Checked before the cast, which is undefined outside the range. LLONG_MAX rounds up to 2^63
    // as a double, hence >=.
    if (!std::isfinite(v) || v <= double(LLONG_MIN) || v >= double(LLONG_MAX)) return 0;
    return static_cast<long long>(std::trunc(v));
}
}  // namespace

QString sizeText(Size size) { return QStringLiteral("%1 × %2").arg(truncated(size.width)).arg(truncated(size.height)); }

int wholeNumber(double value) {
    if (!std::isfinite(value)) return 0;
    const double r = std::round(value);  // halves away from zero
    // Too large a value stops at the limit here, where truncated() gives 0.
    if (r >= double(INT_MAX)) return INT_MAX;
    if (r <= double(INT_MIN)) return INT_MIN;
    return int(r);
}

double levelFillWidth(double level, double trackWidth) {
    // Infinity is caught before the comparison with 1, so it shows the minimum fill, not a full
    // bar.
    const double w = !std::isfinite(level) ? 0 : level > 1 ? trackWidth : level * trackWidth;
    return std::min(std::max(w, 2.0), std::max(trackWidth, 2.0));
}

}  // namespace tessary::DesktopPlacement
