/*
 * Works out where the screen card and the cameras sit on the canvas, for the style alone, for a
 * scene region, or for a point between two arrangements. A scene either adjusts a copy of the
 * style and hands it to base, or starts from base's result, or builds its own rectangles from
 * canvas fractions. A blend then interpolates two finished arrangements, using ghosts as the far
 * end for cameras that have no partner. The card's turn is kept apart from its rectangle and takes
 * effect only when a point is mapped through it.
 */
#include "layout/DesktopGeometry.h"

#include "layout/SceneRegion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessary {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double lerp(double x, double y, double t) { return x + (y - x) * t; }
Rect lerp(const Rect& a, const Rect& b, double t) {
    return {lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t)};
}

// Style pixel sizes are given for a canvas whose shorter side is 1080.
double unitScale(Size canvas) { return std::min(canvas.width, canvas.height) / 1080; }
// An amount of 0.01 or less counts as no shadow. The result is a number rather than a bool so that
// a blend can fade it.
double shadowFlag(const DesktopStyle& style) { return style.shadowAmount > 0.01 ? 1 : 0; }

// An ordinary opaque camera over the card. Callers change the returned copy for what differs:
// cutout, silence fade, order or zoom.
CameraPlacement plainCamera(const Rect& rect, double radius, double shadow) {
    CameraPlacement c;
    c.rect = rect;
    c.radius = radius;
    c.alpha = 1;
    c.shadow = shadow;
    c.above = 1;
    c.cutout = false;
    c.hidesInSilence = false;
    c.zoom = 1;
    c.shift = 0;
    return c;
}

// Numbers are interpolated, but the two flags have no middle value and switch from x to y at t =
// 0.5.
CameraPlacement mix(const CameraPlacement& x, const CameraPlacement& y, double t) {
    CameraPlacement m;
    m.rect = lerp(x.rect, y.rect, t);
    m.radius = lerp(x.radius, y.radius, t);
    m.alpha = lerp(x.alpha, y.alpha, t);
    m.shadow = lerp(x.shadow, y.shadow, t);
    m.above = lerp(x.above, y.above, t);
    m.zoom = lerp(x.zoom, y.zoom, t);
    m.shift = lerp(x.shift, y.shift, t);
    const CameraPlacement& discrete = t < 0.5 ? x : y;
    m.cutout = discrete.cutout;
    m.hidesInSilence = discrete.hidesInSilence;
    return m;
}

struct TiltRow {
    double yaw, pitch, roll, scaleDelta;
};

// The turn at full strength; the tilt scene multiplies each value by the region's strength.
// Showcase leaves the switch and shares the final return with values outside the enum.
TiltRow tiltRow(TiltDirection direction) {
    switch (direction) {
    case TiltDirection::right: return {34, 3, 0, -0.1};
    case TiltDirection::left: return {-34, 3, 0, -0.1};
    case TiltDirection::back: return {0, 44, 0, -0.04};
    case TiltDirection::showcase: break;
    }
    return {-28, 26, 7, -0.14};
}

}  // namespace

bool Tilt::isNone() const {
    return std::abs(yaw) < 0.01 && std::abs(pitch) < 0.01 && std::abs(roll) < 0.01 && std::abs(scale - 1) < 0.0005;
}

// The steps run in a fixed order: scale, roll in the canvas plane, pitch about the horizontal
// axis, yaw about the vertical one. Swapping them gives another picture. Negative depth is nearer
// to the viewer, so a positive pitch brings the lower edge forward and a positive yaw sends the
// right edge back.
Point Tilt::project(Point p, Point center, double distance) const {
    const double dx = (p.x - center.x) * scale, dy = (p.y - center.y) * scale;
    const double r = radians(roll), v = radians(pitch), w = radians(yaw);
    const double x1 = dx * std::cos(r) - dy * std::sin(r);
    const double y1 = dx * std::sin(r) + dy * std::cos(r);
    const double y2 = y1 * std::cos(v);
    const double z2 = -y1 * std::sin(v);
    const double x3 = x1 * std::cos(w) - z2 * std::sin(w);
    const double z3 = x1 * std::sin(w) + z2 * std::cos(w);
    // With this floor the magnification f is at most 5 for a positive distance.
    const double depth = std::max(distance + z3, 0.2 * distance);
    const double f = distance / depth;
    return {center.x + x3 * f, center.y + y2 * f};
}

CameraPlacement ghost(const CameraPlacement& p) {
    CameraPlacement g = p;
    // Taking 0.12 off each side leaves 0.76 of the size and keeps the centre: a width of 100 at x
    // = 0 becomes 76 at x = 12.
    g.rect = Rect(p.rect.x() + 0.12 * p.rect.width(), p.rect.y() + 0.12 * p.rect.height(), p.rect.width() * 0.76,
                  p.rect.height() * 0.76);
    g.radius = p.radius * 0.76;
    g.alpha = 0;
    return g;
}

DesktopGeometry DesktopGeometry::base(const DesktopStyle& style, Size canvas, Size content, double cameraAspect) {
    const double W = canvas.width, H = canvas.height, k = unitScale(canvas);
    // A split without padding fills the canvas edge to edge, so the rounding, shadow and inset
    // frame are all dropped for it.
    const bool unpaddedSplit = style.cameraLayout == CameraLayout::split && style.showsCamera && !style.splitPadded;

    DesktopGeometry g;
    g.screen = style.screenRect(canvas, content);
    g.screenRadius = unpaddedSplit ? 0 : k * style.cornerRadius;
    g.screenAlpha = 1;
    g.screenShadow = unpaddedSplit ? 0 : shadowFlag(style);
    g.inset = unpaddedSplit ? false : style.inset;
    g.zoomsScreenOnly = style.cameraLayout == CameraLayout::split && style.showsCamera;
    g.tilt = Tilt{};
    if (!style.showsCamera) return g;

    switch (style.cameraLayout) {
    case CameraLayout::overlay: {
        const auto rect = style.cameraRect(canvas);
        if (!rect) break;
        const double roundness = style.cameraRoundness();
        // Roundness is a fraction of the shorter side, and 0.5 already gives fully round ends. A
        // 200 × 200 camera with 0.24 gets a radius of 48.
        const double radius = roundness > 0 ? std::min(rect->width(), rect->height()) * std::clamp(roundness, 0.0, 0.5) : 0;
        CameraPlacement c = plainCamera(*rect, radius, shadowFlag(style));
        c.hidesInSilence = true;
        g.cameras.push_back(c);
        break;
    }
    case CameraLayout::split:
        // The screen card took the first rectangle of the same split through screenRect, so the
        // two halves fit together.
        g.cameras.push_back(plainCamera(style.splitRects(canvas).second, g.screenRadius, g.screenShadow));
        break;
    case CameraLayout::cutout: {
        // The size is measured against the canvas height, not its shorter side, and stops at 95 %
        // of it: a cameraSize of 0.3 gives 0.54 of the height.
        const double h = H * std::min(1.8 * style.cameraSize, 0.95);
        const double w = h * cameraAspect;
        // Only the horizontal part of the corner counts. The cutout stands on the canvas's bottom
        // edge whichever corner is chosen.
        const double fx = cornerFractions(style.corner).x;
        CameraPlacement c = plainCamera(Rect((W - w) * fx, H - h, w, h).integral(), 0, 0);
        c.cutout = true;
        c.hidesInSilence = true;
        g.cameras.push_back(c);
        break;
    }
    }
    return g;
}

// Values the region leaves open fall back to the style or to a fixed default, depending on the
// field. For instance, a bubble without a corner goes to the bottom left even if the style names
// another one, while its size comes from the style.
DesktopGeometry DesktopGeometry::scene(const SceneRegion& region, const DesktopStyle& style, Size canvas, Size content,
                                       double cameraAspect) {
    const double W = canvas.width, H = canvas.height, k = unitScale(canvas);
    const double p = std::min(W, H) * style.padding;

    switch (region.kind) {
    case SceneKind::bubble: {
        DesktopStyle s = style;
        s.cameraLayout = CameraLayout::overlay;
        s.showsCamera = true;
        s.corner = region.corner.value_or(BubbleCorner::bottomLeft);
        if (region.size) s.cameraSize = *region.size;
        return base(s, canvas, content, cameraAspect);
    }
    case SceneKind::split: {
        DesktopStyle s = style;
        s.cameraLayout = CameraLayout::split;
        s.showsCamera = true;
        s.flipSplit = region.cameraFirst.value_or(false);
        s.splitPadded = region.framed.value_or(true);
        if (region.ratio) s.splitRatio = *region.ratio;
        return base(s, canvas, content, cameraAspect);
    }
    case SceneKind::screen: return base(style.withCameraHidden(), canvas, content, cameraAspect);
    case SceneKind::camera: {
        DesktopGeometry g = base(style.withCameraHidden(), canvas, content, cameraAspect);
        // The card is hidden by opacity only, so a blend into this scene fades it while it moves.
        g.screenAlpha = 0;
        g.cameras.clear();
        if (region.framed.value_or(true))
            g.cameras.push_back(plainCamera(Rect(p, p, W - 2 * p, H - 2 * p), k * style.cornerRadius, shadowFlag(style)));
        else g.cameras.push_back(plainCamera(Rect(0, 0, W, H), 0, 0));
        return g;
    }
    case SceneKind::presenter: {
        const double s = region.size ? std::clamp(*region.size, 0.3, 0.7) : 0.48;
        const double m = 0.045 * std::min(W, H);
        double cw = W * s;
        // The card is fitted by width first and by height only if it comes out too tall. The
        // fallbacks 0.625 and 1.6 describe the same shape, for content without a size.
        double ch = content.width > 0 ? cw * content.height / content.width : cw * 0.625;
        if (ch > H - 2 * m) {
            ch = H - 2 * m;
            cw = content.height > 0 ? ch * content.width / content.height : ch * 1.6;
        }
        const Point f = region.corner ? cornerFractions(*region.corner) : Point{1, 1};
        DesktopGeometry g;
        g.screen = Rect(m + (W - cw - 2 * m) * f.x, m + (H - ch - 2 * m) * f.y, cw, ch).integral();
        g.screenRadius = 0.8 * k * style.cornerRadius;
        g.screenAlpha = 1;
        g.screenShadow = shadowFlag(style);
        g.inset = false;
        g.zoomsScreenOnly = true;
        CameraPlacement c = plainCamera(Rect(0, 0, W, H), 0, 0);
        // The camera fills the whole canvas here, so it has to lie under the card or it would
        // cover it.
        c.above = 0;
        const bool slideGiven = region.slide.has_value();
        const double slide = region.slide.value_or(1);
        // A missing slide counts as 1, a full slide; a given value of zero or less leaves the
        // camera at its plain zoom and shift.
        if (!(slideGiven && slide <= 0)) {
            const double sl = std::min(slide, 1.0);
            // Cards centred between left and right have a fraction of 0.5 and get no zoom or
            // shift, as there is no side to move away from.
            if (std::abs(f.x - 0.5) > 0.1 && sl > 0.01) {
                const double z = 1 + 0.3 * sl;
                // Half of the width that the zoom crops away: a full slide gives z = 1.3 and a
                // shift of about 0.115.
                const double shift = (1 - 1 / z) / 2;
                c.zoom = z;
                c.shift = f.x > 0.5 ? shift : -shift;
            }
        }
        g.cameras.push_back(c);
        return g;
    }
    case SceneKind::cards: {
        const Rect R(p, p, W - 2 * p, H - 2 * p);
        const double gap = std::max(0.018 * W, 12.0);
        const double a = content.height > 0 ? content.width / content.height : 1.6;
        // Card, gap and camera must fit side by side, so h solves a·h + gap + 0.72·h = available
        // width, limited by the available height. On 1920 × 1080 without padding and with 16:9
        // content, the gap is 34.56 and h about 755.
        const double h = std::min((R.width() - gap) / (a + 0.72), R.height());
        const double sw = a * h, cw = 0.72 * h;
        // The whole row is centred, so width left over when the height is the limit is shared
        // between both sides.
        const double l = R.midX() - (gap + sw + cw) / 2, y = R.midY() - h / 2;
        const bool cameraFirst = region.cameraFirst.value_or(false);
        const double cameraX = cameraFirst ? l : l + sw + gap;
        const double screenX = cameraFirst ? l + cw + gap : l;
        DesktopGeometry g;
        g.screen = Rect(screenX, y, sw, h).integral();
        g.screenRadius = k * style.cornerRadius;
        g.screenAlpha = 1;
        g.screenShadow = shadowFlag(style);
        g.inset = style.inset;
        g.zoomsScreenOnly = true;
        g.cameras.push_back(plainCamera(Rect(cameraX, y, cw, h).integral(), k * style.cornerRadius, shadowFlag(style)));
        return g;
    }
    case SceneKind::overlap: {
        // Laid out only for its card: the scene takes 0.86 of that size and its vertical centre,
        // then pushes the card to one side.
        const DesktopGeometry hidden = base(style.withCameraHidden(), canvas, content, cameraAspect);
        const double sw = 0.86 * hidden.screen.width(), sh = 0.86 * hidden.screen.height();
        const bool cameraFirst = region.cameraFirst.value_or(false);
        DesktopGeometry g;
        g.screen = Rect(cameraFirst ? W - p - sw : p, hidden.screen.midY() - sh / 2, sw, sh).integral();
        g.screenRadius = k * style.cornerRadius;
        g.screenAlpha = 1;
        g.screenShadow = shadowFlag(style);
        g.inset = style.inset;
        g.zoomsScreenOnly = false;
        // The camera keeps a small margin of its own instead of the style's padding, and sits at
        // the bottom on the side opposite the card.
        const double ch = 0.58 * H, cw = 0.78 * ch, m = 0.02 * std::min(W, H);
        g.cameras.push_back(
            plainCamera(Rect(cameraFirst ? m : W - cw - m, H - ch - m, cw, ch).integral(), 1.5 * k * style.cornerRadius, 1));
        return g;
    }
    case SceneKind::tilt: {
        DesktopGeometry g = base(style, canvas, content, cameraAspect);
        const double s = region.strength ? std::clamp(*region.strength, 0.2, 1.0) : 0.6;
        const TiltRow row = tiltRow(region.tilt.value_or(TiltDirection::showcase));
        // Strength scales the distance from no turn, hence the 1 + for the scale. Showcase at the
        // default 0.6 gives yaw -16.8, pitch 15.6, roll 4.2 and scale 0.916.
        g.tilt = Tilt{row.yaw * s, row.pitch * s, row.roll * s, 1 + row.scaleDelta * s};
        return g;
    }
    }
    return base(style, canvas, content, cameraAspect);
}

DesktopGeometry DesktopGeometry::blend(const DesktopGeometry& a, const DesktopGeometry& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // Close to either end the input is returned whole, so its flags and cameras are exact and no
    // nearly invisible ghost is left in the list.
    if (t <= 0.0005) return a;
    if (t >= 0.9995) return b;

    DesktopGeometry g;
    g.screen = lerp(a.screen, b.screen, t);
    g.screenRadius = lerp(a.screenRadius, b.screenRadius, t);
    g.screenAlpha = lerp(a.screenAlpha, b.screenAlpha, t);
    g.screenShadow = lerp(a.screenShadow, b.screenShadow, t);
    g.tilt = Tilt{lerp(a.tilt.yaw, b.tilt.yaw, t), lerp(a.tilt.pitch, b.tilt.pitch, t), lerp(a.tilt.roll, b.tilt.roll, t),
                  lerp(a.tilt.scale, b.tilt.scale, t)};
    g.inset = t < 0.5 ? a.inset : b.inset;
    g.zoomsScreenOnly = t < 0.5 ? a.zoomsScreenOnly : b.zoomsScreenOnly;

    const bool hasA = !a.cameras.empty(), hasB = !b.cameras.empty();
    if (hasA && hasB) {
        // Only the first camera of each side takes part; a second one, as an earlier blend may
        // hold, is not carried over.
        const CameraPlacement& A = a.cameras.front();
        const CameraPlacement& B = b.cameras.front();
        // A cutout and a framed camera cannot be interpolated into one picture. Each therefore
        // keeps its own kind and pairs with its own ghost, one fading out while the other fades
        // in, which fills both places of the list.
        if (A.cutout != B.cutout) {
            g.cameras.push_back(mix(A, ghost(A), t));
            g.cameras.push_back(mix(ghost(B), B, t));
        } else {
            g.cameras.push_back(mix(A, B, t));
        }
    } else if (hasA) {
        g.cameras.push_back(mix(a.cameras.front(), ghost(a.cameras.front()), t));
    } else if (hasB) {
        g.cameras.push_back(mix(ghost(b.cameras.front()), b.cameras.front(), t));
    }
    return g;
}

Point DesktopGeometry::turned(Point unitPoint, Size canvas) const {
    const double W = canvas.width, H = canvas.height;
    // The size test also protects the divisions at the end.
    if (tilt.isNone() || W <= 0 || H <= 0) return unitPoint;
    // The turn needs real pixels, since unit coordinates would distort angles on a canvas that is
    // not square.
    const Point q = tilt.project({unitPoint.x * W, unitPoint.y * H}, screen.center(), 1.5 * std::max(W, H));
    return {q.x / W, q.y / H};
}

}  // namespace tessary
