/*
 * Rebuilds one desktop frame by taking an Input through a fixed chain of steps: camera picture,
 * geometry, screen framing, layers, pointer, turned card, whole-frame zoom, camera, captions. A
 * Pass holds what the later steps share; its map is filled only once the layers are built, so
 * view() must not be called before that. The order decides what moves together: the pointer is
 * drawn before the turn and the zoom and follows both, while the camera and the captions come
 * later and stay put. A zoom is applied once, either through the screen framing or on the finished
 * frame.
 */
#include "render/DesktopEditCompositor.h"

#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "layout/DesktopGeometry.h"
#include "layout/Framer.h"
#include "layout/MotionBlur.h"
#include "layout/SceneMath.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "render/FrameDrawing.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {

// A sharpen setting at or below the floor skips the step and its extra frame; above it the setting
// is multiplied by the factor, so 0.5 sharpens with 0.6.
constexpr double sharpenFloor = 0.01;
constexpr double sharpenFactor = 1.2;
constexpr double sharpenRadius = 2.5;

// Tiny remainders of a tilt count as flat, so that no separate card is asked for: a scale of
// 1.0004 alone is not a turn, 1.001 is.
bool isTurned(const Tilt& tilt) {
    return std::abs(tilt.yaw) >= 0.01 || std::abs(tilt.pitch) >= 0.01 || std::abs(tilt.roll) >= 0.01 ||
           std::abs(tilt.scale - 1) >= 0.0005;
}

}  // namespace

// Values of one frame shared by the steps after the layer build.
struct DesktopEditCompositor::Pass {
    // Held by reference, so a Pass must not outlive the Input of the frame() call that made it.
    const Input& in;
    Size recordedCanvas;
    Placement recordedPlacement;  // the screen content on the recorded canvas
    DesktopGeometry geometry;
    // Empty until step 11; view() then takes the pointer's position unmapped.
    std::optional<PointMap> map;
    Rect clip{0, 0, 1, 1};  // the whole-frame zoom's panel, unit
};

// Projects the four corners of the placed card and solves the perspective that takes the layer's
// own corners to them. Both corner lists run in the same order (top left, top right, bottom right,
// bottom left); changing one alone would twist the card.
PictureMotion DesktopEditCompositor::cardMotion(const Rect& placed, const DesktopGeometry& geometry, Size canvas) {
    const Tilt& tilt = geometry.tilt;
    const Point centre = geometry.screen.center();
    // The viewing distance follows the longer side, 2880 for a canvas of 1920 x 1080. The blur
    // estimate in frame() uses the same figure, and the two must stay equal for the sample count
    // to fit the movement drawn.
    const double distance = 1.5 * std::max(canvas.width, canvas.height);
    const double w = placed.width(), h = placed.height();
    const cv::Point2f from[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
    cv::Point2f to[4];
    const Point corners[4] = {{placed.minX(), placed.minY()},
                              {placed.maxX(), placed.minY()},
                              {placed.maxX(), placed.maxY()},
                              {placed.minX(), placed.maxY()}};
    for (int i = 0; i < 4; ++i) {
        const Point p = tilt.isNone() ? corners[i] : tilt.project(corners[i], centre, distance);
        to[i] = {float(p.x), float(p.y)};
    }
    // The corners are pixel edges; the motion maps pixel centres, half a pixel further in.
    const cv::Matx33d edges(cv::getPerspectiveTransform(from, to));
    // Read right to left in the product below: centre to edge, perspective, edge to centre. For a
    // flat card placed at (100, 50), pixel (0, 0) becomes (0.5, 0.5), then (100.5, 50.5), then
    // (100, 50).
    const cv::Matx33d in{1, 0, 0.5, 0, 1, 0.5, 0, 0, 1}, out{1, 0, -0.5, 0, 1, -0.5, 0, 0, 1};
    PictureMotion m;
    m.map = out * edges * in;
    return m;
}

DesktopEditCompositor::DesktopEditCompositor()
    : m_compositor(kLandscapeCanvas), m_pool(FramePool::create("edit.desktop", 4)) {}
DesktopEditCompositor::~DesktopEditCompositor() = default;

// The input camera frame is never written: the first step that changes pixels takes a pool frame,
// and later ones may work in place on it. With neutral looks, no mirror, no crop and no sharpening
// the result is the input picture itself, so callers must only read it.
Frame DesktopEditCompositor::processedCamera(const Input& in, bool mirror, const Rect& crop) {
    Frame picture = in.camera;
    if (in.screenLook && !in.screenLook->isNeutral()) picture = in.screenLook->apply(picture, picture.bounds(), *m_pool);
    if (!in.look.isNeutral()) {
        // Memory still shared with the input means that no look has been applied yet, so this one
        // needs a new frame; otherwise the picture is already private and is changed in place.
        if (picture.sharesMemoryWith(in.camera)) picture = in.look.apply(picture, picture.bounds(), *m_pool);
        else in.look.apply(picture, picture, picture.bounds());
    }
    if (mirror) {
        Frame flipped = picture.sharesMemoryWith(in.camera) ? m_pool->acquire(picture.size()) : picture;
        image::mirrorHorizontally(picture, flipped);
        picture = flipped;
    }
    // The crop comes after the mirror, so its rectangle is in mirrored coordinates; frame() flips
    // the tracked face before using the same crop for that reason. A view copies no pixels.
    if (in.style.cameraCrop) picture = picture.view(FrameDrawing::pixels(crop, picture.size()));
    if (in.style.sharpen > sharpenFloor) {
        Frame sharp = m_pool->acquire(picture.size());
        FrameDrawing::sharpenLuma(picture, sharp, in.style.sharpen * sharpenFactor, sharpenRadius);
        picture = sharp;
    }
    return picture;
}

// The zoom at time t with its focus on the pointer's glided position, or the zoom's own focus when
// following is off or there is no position. It takes the time as an argument because the motion
// blur asks for moments around the frame's own.
std::optional<ZoomView> DesktopEditCompositor::view(const Pass& pass, double t) const {
    const Input& in = pass.in;
    const auto z = ZoomMath::state(t, in.zooms);
    if (!z) return std::nullopt;
    ZoomView v{z->scale, z->focus};
    std::optional<Point> glided;
    // A follow setting that was never made counts as on.
    if (z->zoom.follow.value_or(true) && in.pointer) glided = in.pointer->cameraPoint(t);
    if (!glided) return v;
    // Recorded position to the present canvas first, then the card's turn, the order in which the
    // pointer itself is drawn and turned.
    auto mapped = [&](Point p) {
        if (pass.map) p = pass.map->map(p);
        return pass.geometry.turned(p, in.canvas);
    };
    Point focus = mapped(*glided);
    const auto& track = in.pointer->track();
    const int i = in.pointer->index(t);
    if (i >= 0 && std::size_t(i) < track.v.size() && track.v[std::size_t(i)]) {
        const Point p = mapped(in.pointer->point(t, in.cursorSettings.smooth));
        // Keeps the pointer within 70% of the visible half. At scale 2 half of the view is 0.25 of
        // the frame, so the focus stays within 0.175 of the pointer; without a zoom the limit is
        // 0.35.
        const double half = z->scale <= 1 ? 0.35 : 0.5 / z->scale * 0.7;
        focus.x = std::clamp(focus.x, p.x - half, p.x + half);
        focus.y = std::clamp(focus.y, p.y - half, p.y + half);
    }
    const Rect& k = pass.clip;
    if (k.width() < 0.999 || k.height() < 0.999) {
        focus.x = (focus.x - k.minX()) / std::max(k.width(), 0.001);
        focus.y = (focus.y - k.minY()) / std::max(k.height(), 0.001);
    }
    v.focus = focus;
    return v;
}

Frame DesktopEditCompositor::frame(const Input& in) {
    if (in.canvas.width < 1 || in.canvas.height < 1) return {};
    const Size canvas = in.canvas;
    const Size content = in.screen.size();

    // 1. The camera picture with its looks, mirror, crop and sharpening.
    const bool mirror = in.style.cameraMirror.value_or(in.recorded.mirrorCamera);
    const Rect crop = in.style.cameraCrop.value_or(Rect{0, 0, 1, 1});
    const Frame camera = in.camera ? processedCamera(in, mirror, crop) : Frame();

    // 2. The camera framing, centred on the tracked face.
    Framing cameraFraming = in.recorded.camera;
    if (in.style.faceTracking && in.face && camera) {
        // The face is tracked on the unmirrored picture. With a mirror, x 0.3 becomes 0.7, and in
        // a crop starting at 0.5 and 0.5 wide that is 0.4. A face outside the crop is held at its
        // edge.
        const double x = mirror ? 1 - in.face->x : in.face->x;
        const double fx = std::clamp((x - crop.minX()) / std::max(crop.width(), 0.01), 0.0, 1.0);
        const double fy = std::clamp((in.face->y - crop.minY()) / std::max(crop.height(), 0.01), 0.0, 1.0);
        cameraFraming.focus = {fx, fy};
        cameraFraming.zoom = std::max(cameraFraming.zoom, 1.2);
    }

    // 3–4. The zoom, and the bubble growing with it.
    const auto zoom = ZoomMath::state(in.time, in.zooms);
    DesktopStyle style = in.style;
    // The bubble grows in step with the zoom's progress. With a camera scale of 1.5 and a zoom to
    // 2 that has reached 1.5, the factor is 0.5 x 0.5 / 1 + 1 = 1.25. The lower bound keeps a zoom
    // to 1 from dividing by zero. Only the local copy of the style changes.
    if (zoom && style.cameraLayout != CameraLayout::split && std::abs(style.zoomCameraScale - 1) > 0.01)
        style.cameraSize *= (style.zoomCameraScale - 1) * (zoom->scale - 1) / std::max(zoom->zoom.scale - 1, 0.001) + 1;

    // 5–6.
    const double aspect = camera ? camera.width() / std::max(double(camera.height()), 1.0) : 16.0 / 9.0;
    Pass pass{in, in.recorded.isLandscape() ? kLandscapeCanvas : kVerticalCanvas, {}, {}, {}, {0, 0, 1, 1}};
    pass.geometry = SceneMath::geometry(in.time, in.scenes, style, canvas, content, aspect);
    const DesktopGeometry& g = pass.geometry;

    // 7. Where the screen sat on the recorded canvas; pointer positions map into its content.
    pass.recordedPlacement = Framer::place(content, in.recorded.screenRect(content), in.recorded.screen);
    const Placement& r = pass.recordedPlacement;
    // Unit position on the recorded canvas to unit position in the screen content. On a canvas
    // 1920 wide with the content at 160 and 1600 wide, 0.25 gives (480 - 160) / 1600 = 0.2.
    // Positions off the content fall outside 0 to 1, so users of it clamp.
    auto toContent = [&](Point p) {
        return Point{(pass.recordedCanvas.width * p.x - r.origin.x) / r.size.width,
                     (pass.recordedCanvas.height * p.y - r.origin.y) / r.size.height};
    };

    // 8. The screen framing, panned to keep the pointer in view when the content overflows the card.
    Framing screenFraming = in.recorded.screen;
    std::optional<Point> glided;
    if (in.pointer) glided = in.pointer->cameraPoint(in.time);
    if (glided && g.screenAlpha > 0.01) {
        const Placement q = Framer::place(content, g.screen, in.recorded.screen);
        // Half the share of the content that the card shows: a card 800 wide over content placed
        // 1600 wide gives 0.25. A value near 0.5 means that side shows whole; panning starts when
        // either side does not.
        const double hw = std::min(1.0, q.size.width > 1 ? g.screen.width() / q.size.width : g.screen.width()) * 0.5;
        const double hh = std::min(1.0, q.size.height > 1 ? g.screen.height() / q.size.height : g.screen.height()) * 0.5;
        if (hw < 0.499 || hh < 0.499) {
            const Point uv = toContent(*glided);
            // Moves the focus only as far as needed to hold the pointer within 62% of the visible
            // half. With hw 0.25, a pointer at 0.8 and the focus at 0.5, the focus goes to 0.8 -
            // 0.155 = 0.645; a pointer at 0.6 leaves it alone.
            screenFraming.focus.x = std::clamp(std::min(uv.x + 0.62 * hw, std::max(screenFraming.focus.x, uv.x - 0.62 * hw)),
                                               0.0, 1.0);
            screenFraming.focus.y = std::clamp(std::min(uv.y + 0.62 * hh, std::max(screenFraming.focus.y, uv.y - 0.62 * hh)),
                                               0.0, 1.0);
        }
    }

    // 9. A zoom inside the screen card only: the screen framing carries it.
    const bool screenOnlyZoom = zoom && g.zoomsScreenOnly;
    if (screenOnlyZoom) {
        // The zoom multiplies the recorded framing's own zoom, counted as at least 1: 1.5 recorded
        // and a zoom of 2 give 3.
        const double zoomed = std::max(in.recorded.screen.zoom, 1.0) * zoom->scale;
        Point ab;
        std::optional<Point> followed;
        if (zoom->zoom.follow.value_or(true) && glided) followed = glided;
        if (followed) {
            // Placed with the zoomed framing, because the limits below need the share of the
            // content visible after the zoom, not before it.
            const Placement s = Framer::place(content, g.screen, Framing{zoomed, in.recorded.screen.focus});
            ab = toContent(*followed);
            const auto& track = in.pointer->track();
            const int i = in.pointer->index(in.time);
            if (i >= 0 && std::size_t(i) < track.v.size() && track.v[std::size_t(i)]) {
                const Point pq = toContent(in.pointer->point(in.time, in.cursorSettings.smooth));
                const double hw = g.screen.width() / std::max(s.size.width, 1.0) * 0.5;
                const double hh = g.screen.height() / std::max(s.size.height, 1.0) * 0.5;
                ab.x = std::clamp(ab.x, pq.x - 0.7 * hw, pq.x + 0.7 * hw);
                ab.y = std::clamp(ab.y, pq.y - 0.7 * hh, pq.y + 0.7 * hh);
            }
        } else {
            // A fixed focus is a point on the canvas, so it is turned into a point on the card of
            // the base geometry, which takes neither the time nor the scenes.
            const DesktopGeometry b = DesktopGeometry::base(style, canvas, content, aspect);
            ab = {(canvas.width * zoom->focus.x - b.screen.minX()) / std::max(b.screen.width(), 1.0),
                  (canvas.height * zoom->focus.y - b.screen.minY()) / std::max(b.screen.height(), 1.0)};
        }
        screenFraming = Framing{zoomed, {std::clamp(ab.x, 0.0, 1.0), std::clamp(ab.y, 0.0, 1.0)}};
    }

    // 10. The layers of the live compositor.
    const bool separateCard = isTurned(g.tilt);
    DesktopLayers layers;
    {
        std::lock_guard lock(m_lock);
        layers = m_compositor.desktop().desktopLayers(style, canvas, in.screen, screenFraming, camera, cameraFraming, false,
                                                      g, in.voiceLevel, separateCard);
    }
    // Everything from here on is drawn into the base layer, which becomes the returned frame.
    Frame frame = layers.base;
    if (frame.isNull()) return {};

    // 11. Where recorded pointer positions land now.
    const Placement t = Framer::place(content, layers.screenRect, screenFraming);
    // Built from the framing the layers were really drawn with, pan and card zoom included, so the
    // pointer lands on the content it pointed at when recorded.
    pass.map = PointMap{r, t, pass.recordedCanvas, canvas};
    const Rect screenUnit{layers.screenRect.minX() / canvas.width, layers.screenRect.minY() / canvas.height,
                          layers.screenRect.width() / canvas.width, layers.screenRect.height() / canvas.height};

    // 12. The pointer, on the card when the card turns.
    if (in.pointer) {
        if (layers.card) {
            // Drawn straight onto the card where the canvas lies on it (the card reaches past the
            // canvas on every side): the same as drawing it over a clear canvas and that over the
            // card, without clearing and compositing a canvas-sized layer.
            const Rect onCard{-layers.card->origin.x, -layers.card->origin.y, canvas.width, canvas.height};
            const Frame area = layers.card->frame.view(onCard);
            if (area.size() == canvas)
                in.pointer->render(area, in.time, in.outputTime, *in.document, in.cursorSettings, screenUnit, pass.map,
                                   m_cursor);
        } else {
            in.pointer->render(frame, in.time, in.outputTime, *in.document, in.cursorSettings, screenUnit, pass.map, m_cursor);
        }
    }

    // 13.
    const double reach = in.cursorSettings.motionBlur > 0 ? std::min(in.cursorSettings.motionBlur, 1.0) * blurReachPerUnit : 0;
    // Movement is counted as on a canvas with a short side of 1080, so the sample count does not
    // depend on the output size: 40 pixels at 2160 count as 20.
    const double pixelScale = std::min(canvas.width, canvas.height) / 1080;
    std::array<double, MotionBlur::maxSamples> times{};

    // 14. The turned card, blurred along its turn.
    if (layers.card) {
        int n = 1;
        if (reach > 0) {
            const Tilt before = SceneMath::geometry(in.time - reach, in.scenes, style, canvas, content, aspect).tilt;
            const Tilt after = SceneMath::geometry(in.time + reach, in.scenes, style, canvas, content, aspect).tilt;
            const Point centre = g.screen.center();
            const double distance = 1.5 * std::max(canvas.width, canvas.height);
            const Rect& s = layers.screenRect;
            const std::array<Point, 4> corners{Point{s.minX(), s.minY()}, Point{s.maxX(), s.minY()},
                                               Point{s.maxX(), s.maxY()}, Point{s.minX(), s.maxY()}};
            // The corner that moves furthest between the two ends of the blur sets the number of
            // samples.
            double movement = 0;
            for (const Point& c : corners) {
                const Point a = isTurned(before) ? before.project(c, centre, distance) : c;
                const Point b = isTurned(after) ? after.project(c, centre, distance) : c;
                movement = std::max(movement, std::hypot(a.x - b.x, a.y - b.y));
            }
            n = MotionBlur::samples(movement / pixelScale);
        }
        // The card is drawn straight from its layer through each sample's perspective into one
        // canvas-sized picture (the sampled transitions' averager: one sample when n < 2), which
        // goes over the base.
        const Rect area = Rect(0, 0, canvas.width, canvas.height).insetBy(-0.3 * canvas.width, -0.3 * canvas.height);
        const Rect own(layers.card->origin, layers.card->frame.size());
        // Only the part of the card within the canvas grown by 30% on each side is drawn. Rounding
        // to whole pixels can reach past the card, so the result is cut to it again before the
        // view is taken.
        const Rect source = own.intersection(area).integral().intersection(own);
        if (!source.isEmpty()) {
            const Frame card = layers.card->frame.view(source.offsetBy(-own.x(), -own.y()));
            const Rect placed(source.origin, card.size());
            std::array<PictureMotion, MotionBlur::maxSamples> motions;
            int count = 1;
            if (n < 2) {
                motions[0] = cardMotion(placed, g, canvas);
            } else {
                count = MotionBlur::times(in.time, reach, n, times);
                // Each sample takes its own geometry, so the card follows the real course of the
                // turn rather than a straight line between its ends.
                for (int k = 0; k < count; ++k)
                    motions[std::size_t(k)] = cardMotion(
                        placed, SceneMath::geometry(times[std::size_t(k)], in.scenes, style, canvas, content, aspect), canvas);
            }
            const Frame turned = m_pool->acquire(canvas);
            FrameDrawing::averageMotions(card, turned, std::span(motions.data(), std::size_t(count)));
            image::composite(turned, frame, {0, 0});
        }
    }

    // 15. The whole-frame zoom, blurred along its movement.
    if (!screenOnlyZoom && zoom) {
        pass.clip = g.zoomsScreenOnly ? screenUnit : Rect{0, 0, 1, 1};
        const Rect panel = FrameDrawing::pixels(pass.clip, canvas).integral().intersection(frame.bounds());
        int n = 1;
        if (reach > 0) {
            // Compares the views at both ends of the blur; their difference is a share of the
            // panel, and the longer side turns it into pixels.
            const double m = ZoomMath::movement(view(pass, in.time - reach), view(pass, in.time + reach));
            n = MotionBlur::samples(m * std::max(canvas.width * pass.clip.width(), canvas.height * pass.clip.height()) /
                                    pixelScale);
        }
        if (n > 1) {
            // The zoom reads and writes the same area, so the source pixels are copied out first;
            // drawing straight from the frame would read pixels already overwritten.
            const Frame base = m_pool->acquire(canvas);
            image::copy(frame.view(panel), base.view(panel));
            const int count = MotionBlur::times(in.time, reach, n, times);
            std::array<std::optional<ZoomView>, MotionBlur::maxSamples> views;
            for (int k = 0; k < count; ++k) views[std::size_t(k)] = view(pass, times[std::size_t(k)]);
            FrameDrawing::averageZoomViews(base, frame, panel, std::span(views.data(), std::size_t(count)));
        } else if (const auto v = view(pass, in.time); v && v->scale > noZoom) {
            const Frame base = m_pool->acquire(canvas);
            image::copy(frame.view(panel), base.view(panel));
            FrameDrawing::drawZoomed(base, frame, panel, *v);
        }
    }

    // 16. The camera over everything, never zoomed or turned.
    if (layers.camera) image::composite(layers.camera->frame, frame, layers.camera->origin);

    // 17. Captions, in source time.
    if (in.captions) {
        if (auto picture = m_captions.image(*in.captions, in.time, frame.bounds()))
            image::composite(picture->frame, frame, picture->rect.origin);
    }
    return frame;
}

}  // namespace tessary
