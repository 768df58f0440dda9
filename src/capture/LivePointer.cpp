/*
 * Maps the desktop pointer through the screen framing onto the canvas, lets that framing trail the
 * pointer, and paints the pointer picture. Within a tick applyFollow has to come before sample,
 * because it rewrites layout.screen, from which sample computes the position. draw then needs only
 * the sample and a canvas, whose size may differ from the layout's, as positions and scale are
 * fractions.
 */
#include "capture/LivePointer.h"

#include "capture/CursorRenderer.h"
#include "layout/Framer.h"
#include "platform/image/ImageOps.h"

namespace tessary {

const CursorSettings& LivePointer::style() {
    // Built once, on the first call, and shared by later ones.
    static const CursorSettings live = [] {
        CursorSettings s;
        s.size = 1;
        s.style = CursorStyle::macOS;
        s.alwaysPointer = false;
        s.smooth = true;
        s.hideWhenIdle = false;
        s.loop = false;
        s.hidden = false;
        s.clickEffect = ClickEffect::none;
        s.clickSound = false;
        s.motionBlur = 0;
        return s;
    }();
    return live;
}

std::optional<Point> LivePointer::applyFollow(Layout& layout, std::optional<Point> focus, const Inputs& inputs) {
    if (layout.mode == CaptureMode::camera || !layout.followPointer) return std::nullopt;
    const auto& region = inputs.followRegion;
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes
    // before the divisions below.
    if (!region || !(region->width() > 0) || !(region->height() > 0)) return std::nullopt;
    if (!inputs.screenContent) return std::nullopt;
    const Size content = *inputs.screenContent;
    const Rect rect = layout.screenRect(content);
    if (!(rect.width() > 0) || !inputs.location) return std::nullopt;
    const Point mouse = *inputs.location;

    const double zoom = layout.screen.zoom <= 1 ? 1 : layout.screen.zoom;
    Point f = focus.value_or(layout.screen.focus);
    // The two-point tolerance lets a pointer resting on the region's border still steer, so n may
    // fall slightly outside 0 to 1.
    if (region->insetBy(-2, -2).contains(mouse)) {
        const Point n{(mouse.x - region->minX()) / region->width(), (mouse.y - region->minY()) / region->height()};
        const Placement p = Framer::place(content, rect, Framing{zoom, f});
        // Dead zones: a quarter of the visible fraction of the content on each axis.
        const double dzx = rect.width() / (2 * p.size.width) * 0.5;
        const double dzy = rect.height() / (2 * p.size.height) * 0.5;
        // With a 800 wide rect and content placed 1600 wide, dz is 0.125. From focus 0.5, a
        // pointer at 0.8 lies beyond 0.625, so the target is 0.675 and the focus moves to 0.5175.
        // Inside the zone the target is f itself and nothing moves.
        auto ease = [](double n, double f, double dz) {
            const double target = n > f + dz ? n - dz : n < f - dz ? n + dz : f;
            return f + (target - f) * 0.1;
        };
        f = {ease(n.x, f.x, dzx), ease(n.y, f.y, dzy)};
    }
    // Placing again yields the focus Framer settles on for the eased value; storing and returning
    // that one keeps the framing and the caller's next start in step.
    const Placement q = Framer::place(content, rect, Framing{zoom, f});
    layout.screen = Framing{zoom, q.focus};
    return q.focus;
}

std::optional<CursorSample> LivePointer::sample(const Layout& layout, const Inputs& inputs, CursorKind kind) {
    const auto& region = inputs.followRegion;
    if (!region || !(region->width() > 0) || !(region->height() > 0)) return std::nullopt;
    if (!inputs.screenContent || !inputs.location) return std::nullopt;
    const Size content = *inputs.screenContent;
    const Rect rect = layout.screenRect(content);
    if (!(rect.width() > 0)) return std::nullopt;
    const Point mouse = *inputs.location;
    const Size canvas = layout.canvasSize();

    const Placement p = Framer::place(content, rect, layout.screen);
    const double px = p.origin.x + (mouse.x - region->minX()) / region->width() * p.size.width;
    const double py = p.origin.y + (mouse.y - region->minY()) / region->height() * p.size.height;
    CursorSample s;
    s.point = {px / canvas.width, py / canvas.height};
    // For 800 points shown 1600 pixels wide on a 1600 canvas this is 0.00125, which draw turns
    // back into 2 pixels per point.
    s.scale = p.size.width / region->width() / canvas.width;
    s.kind = kind;
    // When zoomed in, a pointer inside the region can still fall outside the shown part, hence
    // both tests. draw does not consult this flag.
    s.visible = region->contains(mouse) && rect.insetBy(-2, -2).contains({px, py});
    return s;
}

void LivePointer::draw(CursorRenderer& cursors, const Frame& canvas, const CursorSample& sample,
                       const std::optional<Rect>& screenRect) {
    const CursorSettings& live = style();
    const double unit = live.size * canvas.width() * sample.scale;  // canvas pixels per pointer point
    if (!(unit > 0)) return;
    const auto picture = cursors.picture(live.style, live.alwaysPointer ? CursorKind::arrow : sample.kind);
    if (!picture) return;
    const Rect bounds = canvas.bounds();
    const Rect clip = (screenRect ? screenRect->denormalized(bounds) : bounds).integral().intersection(bounds);
    if (clip.isEmpty()) return;
    // Drawing into a view confines the picture to the clip; its placement must then be shifted by
    // the clip's origin.
    const Frame area = canvas.view(clip);
    const Point anchor{sample.point.x * canvas.width(), sample.point.y * canvas.height()};
    image::drawScaled(picture->image, area, picture->placement(anchor, unit).offsetBy(-clip.x(), -clip.y()));
}

}  // namespace tessary
