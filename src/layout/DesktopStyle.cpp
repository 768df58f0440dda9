/*
 * Turns the style's settings into rectangles on a canvas, and moves the style to and from JSON and
 * the settings store. Positions come from corner fractions applied to the room left inside a
 * margin, sizes from fractions of the canvas. A split layout with a visible camera takes both of
 * its rectangles from one calculation, so the screen and the camera always agree. Reading JSON
 * fills gaps from a default style and applies the ranges of a shared table, whose rows are
 * addressed by position.
 */
#include "layout/DesktopStyle.h"

#include "layout/SceneRegion.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tessary {

namespace {
constexpr std::string_view kRememberedKey = "desktopLook";
}

std::string title(DesktopBackground background) {
    std::string name(enumName(background));
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    if (!name.empty()) name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Shares of the free room, not positions: 0 puts a box at the left or top, 1 at the right or
// bottom, and 0.5 centres it. Callers multiply them by the canvas size less the box and its
// margins.
Point cornerFractions(BubbleCorner corner) {
    switch (corner) {
    case BubbleCorner::bottomRight: return {1, 1};
    case BubbleCorner::bottomLeft: return {0, 1};
    case BubbleCorner::topRight: return {1, 0};
    case BubbleCorner::topLeft: return {0, 0};
    case BubbleCorner::top: return {0.5, 0};
    case BubbleCorner::bottom: return {0.5, 1};
    case BubbleCorner::left: return {0, 0.5};
    case BubbleCorner::right: return {1, 0.5};
    }
    return {1, 1};
}

double aspectRatio(CameraAspect aspect) {
    switch (aspect) {
    case CameraAspect::wide: return 16.0 / 9.0;
    case CameraAspect::classic: return 4.0 / 3.0;
    case CameraAspect::square: return 1;
    case CameraAspect::tall: return 0.75;
    case CameraAspect::vertical: return 0.5625;
    }
    return 1;
}

Rect DesktopStyle::screenRect(Size canvas, Size content) const {
    if (cameraLayout == CameraLayout::split && showsCamera) return splitRects(canvas).first;
    const double p = std::min(canvas.width, canvas.height) * padding;
    const Rect padded(p, p, canvas.width - 2 * p, canvas.height - 2 * p);
    const double w = content.width, h = content.height;
    // The padded area is filled without regard to the content's shape when asked for, or when the
    // content has no usable size. The negated tests catch NaN too.
    if (avoidEmptyArea || !(w > 0) || !(h > 0)) return padded;
    // The smaller factor makes the content fit both ways. On 1920 × 1080 with padding 0.05 the
    // area is 1812 × 972, so 1600 × 1000 content is scaled by 0.972 to 1555.2 × 972 before
    // rounding.
    const double k = std::min(padded.height() / h, padded.width() / w);
    const Size size{w * k, h * k};
    return Rect(padded.midX() - size.width / 2, padded.midY() - size.height / 2, size.width, size.height).integral();
}

// The screen is first in the pair and the camera second, also when flipped; flipping changes where
// they lie, not their order or sizes.
std::pair<Rect, Rect> DesktopStyle::splitRects(Size canvas) const {
    const double W = canvas.width, H = canvas.height;
    double pad = 0, gap = 0;
    if (splitPadded) {
        pad = std::min(W, H) * padding;
        // Half the padding, but at least 10 pixels, so a padded split keeps a gap even with a
        // padding of zero.
        gap = std::max(pad / 2, 10.0);
    }
    const Rect inner(pad, pad, W - 2 * pad, H - 2 * pad);
    double r = 0.5;
    switch (splitRatio) {
    case SplitRatio::automatic: r = W >= H ? 0.7 : 0.6; break;
    case SplitRatio::half: r = 0.5; break;
    case SplitRatio::twoThirds: r = 2.0 / 3.0; break;
    case SplitRatio::third: r = 1.0 / 3.0; break;
    }
    if (W >= H) {
        const double s = std::round(r * (inner.width() - gap));  // halves away from zero
        // Only the screen's share is rounded and the camera takes the rest, so both and the gap
        // fill the area exactly. Unpadded on 1920 × 1080, the automatic ratio gives 1344 and 576.
        const double c = inner.width() - gap - s;
        if (!flipSplit)
            return {Rect(inner.x(), inner.y(), s, inner.height()), Rect(inner.x() + s + gap, inner.y(), c, inner.height())};
        return {Rect(inner.x() + c + gap, inner.y(), s, inner.height()), Rect(inner.x(), inner.y(), c, inner.height())};
    }
    // A canvas taller than it is wide stacks the two parts instead, with the same arithmetic on
    // the height.
    const double s = std::round(r * (inner.height() - gap));
    const double c = inner.height() - gap - s;
    if (!flipSplit)
        return {Rect(inner.x(), inner.y(), inner.width(), s), Rect(inner.x(), inner.y() + s + gap, inner.width(), c)};
    return {Rect(inner.x(), inner.y() + c + gap, inner.width(), s), Rect(inner.x(), inner.y(), inner.width(), c)};
}

std::optional<Rect> DesktopStyle::cameraRect(Size canvas) const {
    if (!showsCamera) return std::nullopt;
    const double W = canvas.width, H = canvas.height;
    const double s = std::min(W, H);
    const double aspect = aspectRatio(cameraAspect);
    double h = s * cameraSize;
    double w = h * aspect;
    // A wide camera on a narrow canvas is held to 60 % of the width and its height follows,
    // keeping the aspect. On 1080 × 1920, size 0.4 at 16:9 would be 768 × 432 and becomes 648 ×
    // 364.5.
    if (w > 0.6 * W) {
        w = 0.6 * W;
        h = w / aspect;
    }
    const double m = 0.04 * s;
    const Point f = cornerFractions(corner);
    // The fraction is applied to the room between the margins, so the camera stays 4 % of the
    // shorter side away from the edge it is placed against.
    const double x = m + (W - w - 2 * m) * f.x;
    const double y = m + (H - h - 2 * m) * f.y;
    return Rect(x, y, w, h).integral();
}

DesktopStyle DesktopStyle::withCameraHidden() const {
    DesktopStyle style = *this;
    style.showsCamera = false;
    // Split goes as well, so code that looks at the layout alone does not find one without a
    // camera.
    if (style.cameraLayout == CameraLayout::split) style.cameraLayout = CameraLayout::overlay;
    return style;
}

double DesktopStyle::cameraRoundness() const {
    // A radius set by hand wins over the shape, including a radius of 0.
    if (cameraRadius) return *cameraRadius;
    switch (shape) {
    case BubbleShape::circle: return 0.5;
    case BubbleShape::rounded: return 0.24;
    case BubbleShape::square: return 0.05;
    }
    return 0.5;
}

void DesktopStyle::remember(const DesktopStyle& style, Settings& settings) {
    DesktopStyle copy = style;
    // Cleared on the copy only: the caller's style keeps its crop, while the remembered look comes
    // back without one.
    copy.cameraCrop.reset();
    auto text = encodeJsonText(copy);
    // When encoding fails, the look remembered before stays in the settings.
    if (!text) return;
    settings.setString(kRememberedKey, *text);
}

std::optional<DesktopStyle> DesktopStyle::remembered(const Settings& settings) {
    auto text = settings.string(kRememberedKey);
    if (!text) return std::nullopt;
    auto style = decodeJson<DesktopStyle>(std::string_view(*text));
    if (!style) return std::nullopt;
    return *style;
}

// The keys must match those fromJson reads. One differs from its member: zoomCameraScale is stored
// as "zoomCamera".
Json toJson(const DesktopStyle& s) {
    return JsonObjectWriter()
        .add("backgroundKind", s.backgroundKind)
        .add("wallpaper", s.wallpaper)
        .add("background", s.background)
        .add("color", s.color)
        .add("imagePath", s.imagePath)
        .add("blur", s.blur)
        .add("shadowAmount", s.shadowAmount)
        .add("shadowStyle", s.shadowStyle)
        .add("shadowDistance", s.shadowDistance)
        .add("shadowAngle", s.shadowAngle)
        .add("shadowBlur", s.shadowBlur)
        .add("inset", s.inset)
        .add("hideSensitive", s.hideSensitive)
        .add("hideFaces", s.hideFaces)
        .add("cameraCrop", s.cameraCrop)
        .add("cameraMirror", s.cameraMirror)
        .add("sharpen", s.sharpen)
        .add("faceTracking", s.faceTracking)
        .add("cameraLayout", s.cameraLayout)
        .add("splitRatio", s.splitRatio)
        .add("flipSplit", s.flipSplit)
        .add("splitPadded", s.splitPadded)
        .add("cameraRadius", s.cameraRadius)
        .add("zoomCamera", s.zoomCameraScale)
        .add("avoidEmptyArea", s.avoidEmptyArea)
        .add("hideDuringSilence", s.hideDuringSilence)
        .add("padding", s.padding)
        .add("cornerRadius", s.cornerRadius)
        .add("showsCamera", s.showsCamera)
        .add("corner", s.corner)
        .add("shape", s.shape)
        .add("cameraSize", s.cameraSize)
        .add("cameraAspect", s.cameraAspect)
        .take();
}

namespace {
// The range of DesktopStyle::zoomCameraScale, its slider's.
constexpr double minimumZoomCameraScale = 0.4;
constexpr double maximumZoomCameraScale = 1.6;

using Outside = JsonNumber::Outside;
// Ranges of the style: the blur runs 0 to 1 (the kernel grows with it, and overflows far
// beyond), an angle is the same one a turn later, a crop lies in the camera's picture, a
// radius of more than half the bubble's shorter side rounds nothing more, the padding is a
// fraction of the canvas that leaves at least an empty card, corners are pixels of a canvas
// whose shorter side is 1080 (half of that rounds a whole side), sizes are their sliders'.
constexpr JsonNumber desktopFields[] = {
    {"blur", 0, 1},
    {"shadowAmount", 0, 1},
    {"shadowDistance", 0, 1},
    {"shadowAngle", 0, 360, Outside::wrap, Outside::wrap},
    {"shadowBlur", 0, 1},
    {"cameraCrop", 0, 1},
    {"sharpen", 0, 1},
    {"cameraRadius", 0, 0.5},
    {"zoomCamera", minimumZoomCameraScale, maximumZoomCameraScale},
    {"padding", 0, 0.5},
    {"cornerRadius", 0, 540},
    {"cameraSize", minimumBubbleSize, maximumBubbleSize},
};
// A wallpaper id or an image's path: no file system takes a longer path.
constexpr JsonBound wallpaperBound{"wallpaper", 4096};
constexpr JsonBound imagePathBound{"imagePath", 4096};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const DesktopStyle&) { return desktopFields; }

// The numbers in desktopFields[...] are row positions in the table above. Inserting or moving a
// row there without changing them here would read a value under another field's name and range.
void fromJson(const Json& json, DesktopStyle& s) {
    JsonObjectReader r(json);
    const DesktopStyle d;
    // An older style without "backgroundKind" but with a gradient name was a gradient.
    s.backgroundKind = r.value("backgroundKind", r.has("background") ? BackgroundKind::gradient : BackgroundKind::wallpaper);
    s.wallpaper = r.value<std::string>(wallpaperBound, "tessary:0");
    s.background = r.value("background", d.background);
    s.color = r.value("color", d.color);
    s.imagePath = r.optional<std::string>(imagePathBound);
    s.blur = r.value(desktopFields[0], d.blur);
    if (auto amount = r.optional<double>(desktopFields[1])) {
        s.shadowAmount = *amount;
    } else {
        // Older styles had only an on/off shadow.
        s.shadowAmount = r.value("shadow", true) ? 0.6 : 0.0;
    }
    s.shadowStyle = r.value("shadowStyle", d.shadowStyle);
    s.shadowDistance = r.value(desktopFields[2], d.shadowDistance);
    s.shadowAngle = r.value(desktopFields[3], d.shadowAngle);
    s.shadowBlur = r.value(desktopFields[4], d.shadowBlur);
    s.inset = r.value("inset", d.inset);
    s.hideSensitive = r.value("hideSensitive", d.hideSensitive);
    s.hideFaces = r.value("hideFaces", d.hideFaces);
    // A crop is of the camera's picture: what lies outside it is no crop, and one with nothing
    // left is none.
    s.cameraCrop = r.optional<Rect>("cameraCrop");
    // The negated test sends a crop with NaN down this path too. A crop from x = 0.8 with width
    // 0.4 would end at 1.2, so it is cut to a width of 0.2; one wholly outside the picture is
    // removed.
    if (const std::optional<Rect> crop = s.cameraCrop;
        crop && !(crop->width() > 0 && crop->height() > 0 && crop->minX() >= 0 && crop->minY() >= 0 && crop->maxX() <= 1 &&
                  crop->maxY() <= 1)) {
        const Rect kept = crop->standardized().intersection(Rect(0, 0, 1, 1));
        s.cameraCrop = kept.width() > 0 && kept.height() > 0 ? std::optional<Rect>(kept) : std::nullopt;
    }
    // What the intersection leaves is in range already; the field's range holds it there.
    if (s.cameraCrop) s.cameraCrop = desktopFields[5].bounded(*s.cameraCrop);
    // Kept optional, so a style that never set it stays distinct from one that set it to false.
    s.cameraMirror = r.optional<bool>("cameraMirror");
    s.sharpen = r.value(desktopFields[6], d.sharpen);
    s.faceTracking = r.value("faceTracking", d.faceTracking);
    s.cameraLayout = r.value("cameraLayout", d.cameraLayout);
    s.splitRatio = r.value("splitRatio", d.splitRatio);
    s.flipSplit = r.value("flipSplit", d.flipSplit);
    s.splitPadded = r.value("splitPadded", d.splitPadded);
    // Without a stored radius this stays empty, and cameraRoundness goes by the shape.
    s.cameraRadius = r.optional<double>(desktopFields[7]);
    s.zoomCameraScale = r.value(desktopFields[8], d.zoomCameraScale);
    s.avoidEmptyArea = r.value("avoidEmptyArea", d.avoidEmptyArea);
    s.hideDuringSilence = r.value("hideDuringSilence", d.hideDuringSilence);
    s.padding = r.value(desktopFields[9], d.padding);
    s.cornerRadius = r.value(desktopFields[10], d.cornerRadius);
    s.showsCamera = r.value("showsCamera", d.showsCamera);
    s.corner = r.value("corner", d.corner);
    s.shape = r.value("shape", d.shape);
    s.cameraSize = r.value(desktopFields[11], d.cameraSize);
    s.cameraAspect = r.value("cameraAspect", d.cameraAspect);
}

}  // namespace tessary
