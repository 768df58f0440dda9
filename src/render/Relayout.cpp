/*
 * Recomposes one frame of a fullscreen stretch. recompose() first settles a base layout and its
 * two panel pictures, from the separate movies or by cutting the recorded frame along the camera
 * band. It then interpolates the split, zoom and focus by the stretch's progress, draws the result
 * and pairs the screen's old and new placements into a pointer map. Apart from the compositor,
 * which is used under the lock, its working values are local to the call, so frames can be
 * prepared in parallel.
 */
#include "render/Relayout.h"

#include "capture/CursorTimeline.h"
#include "capture/ScreenSource.h"
#include "document/SourceInfo.h"
#include "layout/Framer.h"
#include "platform/image/FramePool.h"

#include <algorithm>

namespace tessary {

namespace {

// Tolerances in unit coordinates: a band must be higher than 0.001, lower than 0.999 and wider
// than 0.999 to count. `mapMinimum` is in canvas pixels instead.
constexpr double bandLow = 0.001;
constexpr double bandHigh = 0.999;
constexpr double mapMinimum = 0.5;

Rect onCanvas(const std::optional<Rect>& unit) {
    if (!unit) return {};
    return {unit->minX() * Relayout::canvas.width, unit->minY() * Relayout::canvas.height,
            unit->width() * Relayout::canvas.width, unit->height() * Relayout::canvas.height};
}

double lerp(double a, double b, double p) { return a + p * (b - a); }

}  // namespace

std::vector<int> RelayoutInstruction::requiredSourceTrackIds() const {
    std::vector<int> ids{1};
    if (screen) ids.push_back(101);
    if (camera) ids.push_back(102);
    return ids;
}

Relayout::Relayout() : m_compositor(kVerticalCanvas), m_pool(FramePool::create("relayout.camera", 3)) {}
Relayout::~Relayout() = default;

Frame Relayout::half(const Frame& image, const Rect& rect) {
    if (image.isNull()) return {};
    const double w = image.width(), h = image.height();
    return image.view({rect.minX() * w, rect.minY() * h, rect.width() * w, rect.height() * h});
}

std::optional<Relayout::Result> Relayout::recompose(const LayoutRegion& region, double progress, const Frame& recorded,
                                                    const Frame& screen, const Frame& camera, const SourceInfo* sources,
                                                    const Rect& cameraRect, const CursorTimeline* cursor, double t) {
    // 1–2. The recorded arrangement, from the source movies when they are all at hand.
    std::optional<Layout> base;
    Frame screenPanel, cameraPanel;
    if (screen && sources) {
        // The screen picture is cropped even when no layout can be taken. The layout also needs
        // the camera picture, because a dual layout without it could not fill both panels.
        const SourceInfo::Frame* f = sources->frame(t);
        screenPanel = ScreenSource::cropped(screen, f ? f->content : std::nullopt);
        if (camera && f) base = f->layout;
    }
    if (base && base->mode == CaptureMode::dual) {
        cameraPanel = camera;
        // `base` is set only inside the branch that checked `sources`, so the pointer is not null
        // here.
        if (sources->look && !sources->look->isNeutral())
            cameraPanel = sources->look->apply(camera, camera.bounds(), *m_pool);
    } else {
        // 3. A layout made from the camera band of the recorded frame, both panels cut out of it.
        const bool band = cameraRect.height() > bandLow && cameraRect.height() < bandHigh && cameraRect.width() > bandHigh;
        if (!band) return std::nullopt;
        Layout made;
        made.mode = CaptureMode::dual;
        // The split is the band's inner edge. A camera band from 0.4 to 1 puts the screen on top
        // with split 0.4; one from 0 to 0.6 puts the camera on top with split 0.6.
        made.screenOnTop = cameraRect.minY() > bandLow;
        made.split = made.screenOnTop ? cameraRect.minY() : cameraRect.maxY();
        made.mirrorCamera = false;
        made.screen = Framing{1, {0.5, 0.5}};
        made.camera = Framing{1, {0.5, 0.5}};
        made.followPointer = false;
        made.format = CanvasFormat::vertical;
        made.desktop = DesktopStyle{};
        // This replaces a panel cropped from the screen movie above, so both panels come from the
        // same recorded frame.
        screenPanel = half(recorded, made.normalizedRect(Panel::screen).value_or(Rect{}));
        cameraPanel = half(recorded, made.normalizedRect(Panel::camera).value_or(Rect{}));
        base = made;
    }
    const Layout& L = *base;

    // 4–5.
    const double p = std::min(progress, 1.0);
    std::optional<Point> cam;
    if (cursor) cam = cursor->cameraPoint(t);

    // 6. The split moves towards the one at which the target fills the frame.
    Layout next = L;
    // With the screen on top and split 0.6, a screen target at half progress gives 0.8 and a
    // camera target gives 0.3.
    const double goal = region.target == FullscreenTarget::screen ? (L.screenOnTop ? 1.0 : 0.0) : (L.screenOnTop ? 0.0 : 1.0);
    next.split = lerp(L.split, goal, p);

    // 7–8. The growing panel's framing.
    const Rect screenBefore = onCanvas(L.normalizedRect(Panel::screen));
    // Computed for either target, since the pointer map at the end needs the old placement too.
    const Placement pf = Framer::place(screenPanel.size(), screenBefore, L.screen);
    if (region.target == FullscreenTarget::screen) {
        next.screen.zoom = lerp(L.screen.zoom, region.zoom.value_or(1.0), p);
        Point focusGoal = region.focus.value_or(pf.focus);
        // Turns the pointer's canvas position into a fraction of the placed picture, clamped to
        // its edges. With origin x at -270 and width 1620, a pointer at 0.25 lies at pixel 270, so
        // the focus is 540 / 1620 = 0.33.
        if (region.follow.value_or(true) && cam && pf.size.width > 0 && pf.size.height > 0) {
            const double cx = cam->x * canvas.width, cy = cam->y * canvas.height;
            focusGoal = {std::clamp((cx - pf.origin.x) / pf.size.width, 0.0, 1.0),
                         std::clamp((cy - pf.origin.y) / pf.size.height, 0.0, 1.0)};
        }
        // Interpolation starts from the focus the placement actually used, not the one in the
        // layout, so the picture does not jump at progress 0.
        next.screen.focus = {lerp(pf.focus.x, focusGoal.x, p), lerp(pf.focus.y, focusGoal.y, p)};
    } else {
        const Placement pc = Framer::place(cameraPanel.size(), onCanvas(L.normalizedRect(Panel::camera)), L.camera);
        // The camera keeps its recorded zoom unless the stretch names one.
        if (region.zoom) next.camera.zoom = lerp(L.camera.zoom, *region.zoom, p);
        const Point focusGoal = region.focus.value_or(pc.focus);
        next.camera.focus = {lerp(pc.focus.x, focusGoal.x, p), lerp(pc.focus.y, focusGoal.y, p)};
    }

    // 9.
    Result result;
    {
        std::lock_guard lock(m_lock);
        result.image = m_compositor.compose(next, cameraPanel, screenPanel);
    }
    if (result.image.width() != int(canvas.width) || result.image.height() != int(canvas.height))
        result.image = result.image.view({0, 0, canvas.width, canvas.height});
    result.layout = next;

    // 10. Pointer positions follow the screen content to its new place.
    const Rect screenAfter = onCanvas(next.normalizedRect(Panel::screen));
    // A panel squeezed to half a pixel or less has no usable placement, so the map stays empty, as
    // when the camera has filled the frame.
    if (screenBefore.height() > mapMinimum && screenAfter.height() > mapMinimum) {
        const Placement pt = Framer::place(screenPanel.size(), screenAfter, next.screen);
        result.map = PointMap{pf, pt, canvas, std::nullopt};
    }
    return result;
}

}  // namespace tessary
