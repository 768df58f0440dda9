/*
 * Draws the edited picture for one output time. Control runs from render through transitionPass to
 * frame, which either hands a desktop recording to desktopFrame or puts the pointer, zoom, camera
 * look, divider and captions over the recorded picture in that order. The incoming picture is
 * copied into a pool frame just before the first step that draws, so later steps may draw in place
 * and an untouched frame costs no copy. Scratch state that cannot be shared between threads is
 * borrowed as a Worker and given back under m_workersLock. lookComposition decides at build time
 * which source tracks the renderer may ask for.
 */
#include "render/EditRenderer.h"

#include "capture/CameraGamma.h"
#include "capture/ScreenSource.h"
#include "effects/PrivacyRenderer.h"
#include "layout/MotionBlur.h"
#include "layout/TransitionRenderer.h"
#include "layout/ZoomMath.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "render/FrameDrawing.h"
#include "render/RenderLog.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessary {

namespace {

// A unit side above this counts as the whole frame, which absorbs rounding: on 1080 rows the
// tolerance is about one pixel.
constexpr double fullSide = 0.999;
constexpr double nearZero = 0.001;
// Stretch progress has to exceed this before the frame is re-composed; up to it the recorded
// picture stays.
constexpr double relayoutStart = 0.0005;
constexpr double dividerMinimum = 0.01;
// Zoom movement is measured as if the shorter side had this many pixels, so the blur does not
// depend on the output resolution.
constexpr double referenceSize = 1080;
// Share of half the zoomed window that the pointer may lie away from its centre before the window
// is pulled along.
constexpr double followMargin = 0.7;

const Rect unitRect{0, 0, 1, 1};

}  // namespace

// The renderers that serve one thread at a time, lent to one frame.
struct EditFrameRenderer::Worker {
    TransitionRenderer transitions;
    PrivacyRenderer privacy;
    // Filled by desktopFrame for its current frame; it sits in the worker so that its storage can
    // be reused.
    std::vector<PrivacyTrack::Spot> spots;
};

// One frame of the non-desktop path.
struct EditFrameRenderer::Work {
    Frame image;
    bool owned = false;  // image is a frame of the pool, not an input
    Size extent;         // E: the recorded frame's size
    Rect camera;         // R, unit
    Rect screen;         // C, unit
    // Set only when a fullscreen stretch re-composed the frame; it carries recorded points to
    // their place in the new layout. Empty means points are used as recorded.
    std::optional<PointMap> map;
    double t = 0;
    // Refers to the snapshot that frame holds in a local, so a Work must not outlive that call.
    std::span<const ZoomRegion> zooms;
    CursorSettings settings;
};

EditFrameRenderer::EditFrameRenderer(FrameContext context, bool usesSourceFrames, RelayoutInstruction instruction)
    : m_context(std::move(context)),
      m_usesSourceFrames(usesSourceFrames),
      m_instruction(instruction),
      m_pool(FramePool::create("edit.frames", 8)) {}

// Defined here because destroying the free list needs the complete Worker type, which the header
// only declares.
EditFrameRenderer::~EditFrameRenderer() = default;

// Takes the worker returned last, or makes one outside the lock when none is idle. The list
// therefore grows to the largest number of workers in use at once.
std::unique_ptr<EditFrameRenderer::Worker> EditFrameRenderer::borrow() {
    {
        std::lock_guard lock(m_workersLock);
        if (!m_workers.empty()) {
            auto worker = std::move(m_workers.back());
            m_workers.pop_back();
            return worker;
        }
    }
    return std::make_unique<Worker>();
}

void EditFrameRenderer::giveBack(std::unique_ptr<Worker> worker) {
    std::lock_guard lock(m_workersLock);
    m_workers.push_back(std::move(worker));
}

// Track 1 is the recorded picture, 101 the screen and 102 the camera. A picture that is not used
// or not in the request stays a null Frame, which the later steps test for.
Frame EditFrameRenderer::render(const FrameRequest& request) {
    const double outputTime = request.outputTime.seconds();
    const TrackFrame* recorded = request.source(1);
    Frame screen, camera;
    if (m_usesSourceFrames) {
        if (const TrackFrame* s = m_instruction.screen ? request.source(101) : nullptr) screen = s->frame;
        if (const TrackFrame* k = m_instruction.camera ? request.source(102) : nullptr)
            camera = CameraGamma::applied(k->frame, *m_pool);
    }
    if (!recorded) {
        // A gap in the recording (an export's tail, a track shorter than its sources) must not
        // cost the frame: desktop recordings are drawn from their sources, others are black.
        if (m_context.desktop && screen) return transitionPass({}, screen, camera, outputTime);
        qCDebug(logRender) << "no recorded picture at" << outputTime << "s; drawing black";
        Frame black = m_pool->acquire(m_context.renderSize);
        // If the pool gives no frame, the null one is returned without being filled.
        if (black) image::fill(black, Color::black());
        return black;
    }
    return transitionPass(recorded->frame, screen, camera, outputTime);
}

// Does one step a call and returns true while more may remain, so the caller repeats it until it
// gives false. With framesHeld at 3, the first three calls reserve 1, 2 and 3 pictures and later
// ones ready the transitions.
bool EditFrameRenderer::prepare(Size renderSize, int framesHeld) {
    const auto transitions = m_context.box->transitionsValue();
    if (!transitions || transitions->empty()) return false;
    // First the pictures every transition is drawn into (a frame of the pool: the recorded one is
    // read-only), one a step, then each kind's own scratch pictures, one kind a step.
    int reserve = 0;
    {
        std::lock_guard lock(m_workersLock);
        // A new size starts the count again, since pictures reserved at the old size do not serve
        // it.
        if (m_reservedSize != renderSize) {
            m_reservedSize = renderSize;
            m_reserved = 0;
        }
        // Counting under the lock gives each caller its own step; the reservation itself runs
        // unlocked and does not hold up frames that borrow a worker.
        if (m_reserved < framesHeld) reserve = ++m_reserved;
    }
    if (reserve > 0) {
        m_pool->reserve(renderSize, reserve);
        return true;
    }
    // With no frame in flight this is the same worker as in the call before, because the list
    // hands out the one returned last; the steps thus build on each other.
    auto worker = borrow();
    const bool more = worker->transitions.prepare(*transitions, int(renderSize.width), int(renderSize.height));
    giveBack(std::move(worker));
    return more;
}

// Looks for a transition in progress before copying anything, so frames between transitions pass
// through as frame returned them.
Frame EditFrameRenderer::transitionPass(const Frame& recorded, const Frame& screen, const Frame& camera, double outputTime) {
    Frame image = frame(recorded, screen, camera, outputTime);
    const auto transitions = m_context.box->transitionsValue();
    if (!transitions || transitions->empty() || image.isNull()) return image;
    const bool active = std::any_of(transitions->begin(), transitions->end(),
                                    [&](const PlacedTransition& p) { return p.progress(outputTime).has_value(); });
    if (!active) return image;
    // Transitions draw in place, and frame may have returned an input itself. Without this copy
    // they would write into a decoded picture.
    if (image.sharesMemoryWith(recorded) || image.sharesMemoryWith(screen)) {
        Frame copy = m_pool->acquire(image.size());
        image::copy(image, copy);
        image = copy;
    }
    auto worker = borrow();
    worker->transitions.apply(image, outputTime, *transitions);
    giveBack(std::move(worker));
    return image;
}

// Reads each setting into a local first, so a change made meanwhile cannot alter a step halfway
// through. The desktop path reads the box again for itself.
Frame EditFrameRenderer::frame(const Frame& recorded, const Frame& screen, const Frame& camera, double outputTime) {
    LookBox& box = *m_context.box;
    // 1. The box, one value at a time.
    const CameraLook look = box.value();
    const auto divider = box.dividerValue();
    const bool dividerOn = divider && divider->isActive();
    // With zooms switched off the snapshot stays null, which the code below treats like an empty
    // list.
    auto zooms = box.showsZoomValue() ? box.zoomsValue() : LookBox::Snapshot<std::vector<ZoomRegion>>();
    const auto layouts = box.layoutsValue();
    const CursorSettings settings = box.cursorValue();
    auto captions = box.captionsValue();
    // Dropping disabled or wordless captions here lets the later steps test the pointer alone.
    if (captions && (!captions->enabled || captions->words.empty())) captions.reset();

    // 2–3.
    const CursorTimeline* cursor = settings.hidden ? nullptr : m_context.cursor.get();
    const double t = m_context.document.sourceTime(outputTime);

    // 4. Desktop recordings are drawn whole from their sources.
    if (m_context.desktop && screen && m_context.sources) {
        // A time without a source entry falls through to the recorded picture.
        if (const SourceInfo::Frame* f = m_context.sources->frame(t)) {
            auto worker = borrow();
            Frame out = desktopFrame(screen, camera, *f, t, outputTime, *worker);
            giveBack(std::move(worker));
            return out;
        }
    }
    // Also reached by desktop recordings without a source entry. The null frame goes back through
    // transitionPass, which leaves it alone.
    if (recorded.isNull()) return recorded;

    // 5. Nothing to do: the recorded frame itself.
    const bool hasRegions = m_context.regions.has_value();
    const bool noZooms = !zooms || zooms->empty();
    const bool noLayouts = !layouts || layouts->empty();
    // Every effect drawn below has to appear in this test, or a frame that needs only that effect
    // would come back unedited. The divider counts only with regions, because its seam is taken
    // from the camera rectangle.
    if (!(dividerOn && hasRegions) && look.isNeutral() && noZooms && !cursor && !captions && noLayouts) return recorded;

    // 6. The camera rectangle and the screen area (camera band: the screen is the other part).
    Work work;
    work.image = recorded;
    work.extent = recorded.size();
    work.t = t;
    work.settings = settings;
    if (zooms) work.zooms = *zooms;
    // Without a region at this time the camera counts as the full frame, and so does the screen,
    // so pointer, zoom and look all cover the whole picture.
    work.camera = hasRegions ? cameraRect(*m_context.regions, t).value_or(unitRect) : unitRect;
    const Rect& r = work.camera;
    // Only a full-width band splits the frame. A camera from 0.6 down to 1 leaves the screen 0 to
    // 0.6; a camera from 0 to 0.4 leaves it 0.4 to 1.
    if (r.height() < fullSide && r.width() > fullSide)
        work.screen = r.minY() > nearZero ? Rect{0, 0, 1, r.minY()} : Rect{0, r.maxY(), 1, 1 - r.maxY()};
    else work.screen = unitRect;

    // Copies on the first write and does nothing afterwards, so each step calls it right before
    // drawing. A step that skipped it could paint on the recorded picture.
    auto own = [&] {
        if (work.owned) return;
        Frame copy = m_pool->acquire(work.image.size());
        image::copy(work.image, copy);
        work.image = copy;
        work.owned = true;
    };

    // 7. A fullscreen stretch re-composes the frame.
    double visibility = 1;
    if (hasRegions && !noLayouts && m_context.relayout) {
        if (const auto state = LayoutMath::state(t, *layouts); state && state->progress > relayoutStart) {
            const SourceInfo* sources = m_context.sources ? &*m_context.sources : nullptr;
            // When this gives no result, the recorded picture and the rectangles found above stay
            // in use.
            if (auto result = m_context.relayout->recompose(state->region, state->progress, recorded, screen, camera,
                                                            sources, work.camera, m_context.cursor.get(), t)) {
                // The result goes into a frame of this pool, at the recorded size, because the
                // later steps draw in place and measure in that size.
                Frame copy = m_pool->acquire(recorded.size());
                if (result->image.size() == recorded.size()) image::copy(result->image, copy);
                else image::drawScaled(result->image, copy, copy.bounds(), 1, BlendMode::copy);
                work.image = copy;
                work.owned = true;
                work.map = result->map;
                // A panel missing from the layout becomes an empty rectangle, whose height fails
                // the tests of the steps below.
                work.camera = result->layout.normalizedRect(Panel::camera).value_or(Rect{});
                work.screen = result->layout.normalizedRect(Panel::screen).value_or(Rect{});
                // At progress 0.25 the divider keeps 0.75 of its opacity.
                visibility = 1 - state->progress;
            }
        }
    }
    const Size e = work.extent;

    // 8. The pointer, under the zoom so that it is magnified with the screen.
    if (cursor && work.screen.height() > nearZero) {
        own();
        cursor->render(work.image, t, outputTime, m_context.document, settings, work.screen, work.map, m_cursor);
    }

    // 9.
    if (work.screen.height() > nearZero && !work.zooms.empty()) zoom(work);

    // 10. The camera look, on the camera's part of the frame only.
    if (!look.isNeutral() && work.camera.height() > nearZero) {
        // Cutting to the frame keeps the view inside the picture when the rectangle reaches past
        // an edge.
        const Rect q = FrameDrawing::pixels(work.camera, e).integral().intersection(Rect{0, 0, e.width, e.height});
        if (q.width() > 0 && q.height() > 0) {
            // This has to precede the view, which shares the pixels of work.image: a view taken
            // earlier would still point into the recorded picture.
            own();
            const Frame part = work.image.view(q);
            look.apply(part, part, part.bounds());
        }
    }

    // 11. The divider on the seam of a camera band, fading out while a fullscreen stretch grows.
    const Rect& cam = work.camera;
    if (dividerOn && hasRegions && visibility > dividerMinimum && cam.height() <= fullSide && cam.width() >= fullSide) {
        // The seam is the camera edge that faces the screen: a camera from 0 to 0.4 gives 0.4, one
        // from 0.6 to 1 gives 0.6.
        const double seam = cam.minY() > nearZero ? cam.minY() : cam.maxY();
        own();
        // A partly faded divider is drawn on a cleared layer of its own, so that the opacity
        // affects the divider and not the picture below it.
        if (visibility < fullSide) {
            Frame layer = m_pool->acquire(work.image.size());
            layer.clear();
            m_divider.draw(*divider, seam, layer);
            image::multiplyOpacity(layer, visibility);
            image::composite(layer, work.image, {0, 0});
        } else {
            m_divider.draw(*divider, seam, work.image);
        }
    }

    // 12. Captions, in source time.
    if (captions) {
        if (auto picture = m_captions.image(*captions, t, Rect{0, 0, e.width, e.height})) {
            own();
            image::composite(picture->frame, work.image, picture->rect.origin);
        }
    }
    return work.image;
}

// Gives the scale and centre of the zoom at t, or nothing when no zoom applies. The zoom's own
// focus is used if following is off or there is no camera point; otherwise the centre follows the
// pointer.
std::optional<ZoomView> EditFrameRenderer::view(const Work& work, double t) const {
    const auto z = ZoomMath::state(t, work.zooms);
    if (!z) return std::nullopt;
    const CursorTimeline* cursor = m_context.cursor.get();
    std::optional<Point> cam;
    if (z->zoom.follow.value_or(true) && cursor) cam = cursor->cameraPoint(t);
    if (!cam) return ZoomView{z->scale, z->focus};
    Point c = work.map ? work.map->map(*cam) : *cam;
    // The cursor is not null here, since a camera point can only have come from it.
    const auto& track = cursor->track();
    const int i = cursor->index(t);
    if (i >= 0 && std::size_t(i) < track.v.size() && track.v[std::size_t(i)]) {
        Point ptr = cursor->point(t, work.settings.smooth);
        if (work.map) ptr = work.map->map(ptr);
        // On a full-width screen at scale 2 this is 0.7 * 0.5 / 2 = 0.175. With the pointer at 0.8
        // and the centre at 0.5, the centre moves to 0.625, and the window from 0.375 to 0.875
        // still contains the pointer.
        const double hw = followMargin * (work.screen.width() * 0.5) / std::max(z->scale, 1.0);
        const double hh = followMargin * (work.screen.height() * 0.5) / std::max(z->scale, 1.0);
        c.x = std::min(ptr.x + hw, std::max(c.x, ptr.x - hw));
        c.y = std::min(ptr.y + hh, std::max(c.y, ptr.y - hh));
    }
    const Rect& s = work.screen;
    // Turns frame units into a fraction of the screen area: y 0.7 on a screen from 0.4 to 1
    // becomes 0.5. The lower bound avoids dividing by zero on an empty area.
    return ZoomView{z->scale, {(c.x - s.minX()) / std::max(s.width(), 0.001), (c.y - s.minY()) / std::max(s.height(), 0.001)}};
}

// Compares the views shortly before and after the frame's time to choose between one sharp drawing
// and an average of several. Source and target are always separate pictures, because the target's
// pixels are overwritten while the source is read.
void EditFrameRenderer::zoom(Work& work) {
    const Size e = work.extent;
    const double motionBlur = work.settings.motionBlur;
    const double reach = motionBlur > 0 ? std::min(motionBlur, 1.0) * blurReachPerUnit : 0;
    const Rect panel = FrameDrawing::pixels(work.screen, e).integral().intersection(Rect{0, 0, e.width, e.height});
    if (panel.width() < 1 || panel.height() < 1) return;
    int n = 1;
    if (reach > 0) {
        const double m = ZoomMath::movement(view(work, work.t - reach), view(work, work.t + reach));
        // A movement of 0.01 over a full screen gives 19.2 both at 1920x1080 and at 3840x2160, so
        // both get the same number of samples.
        const double px = m * std::max(work.screen.width() * e.width, work.screen.height() * e.height) * referenceSize /
                          std::max(std::min(e.width, e.height), 1.0);
        n = MotionBlur::samples(px);
    }
    auto ensureOwned = [&](const Frame& base) {
        if (work.owned) return;
        // The base keeps the input; the output starts as its copy only outside the panel.
        Frame out = m_pool->acquire(base.size());
        image::copy(base, out);
        work.image = out;
        work.owned = true;
    };
    if (n >= 2) {
        // One shared intermediate for all samples: the input itself while the frame is not yet
        // owned, else a copy of the panel (only the panel differs between samples).
        Frame base;
        if (work.owned) {
            // Only the panel is filled, so nothing may be read from this base outside it.
            base = m_pool->acquire(work.image.size());
            image::copy(work.image.view(panel), base.view(panel));
        } else {
            // The base has to take the input first, since ensureOwned then points work.image at
            // the copy.
            base = work.image;
            ensureOwned(base);
        }
        std::array<double, MotionBlur::maxSamples> times{};
        const int count = MotionBlur::times(work.t, reach, n, times);
        std::array<std::optional<ZoomView>, MotionBlur::maxSamples> views;
        // A sample time outside any zoom stays in the list as an empty view and keeps its place
        // among the samples.
        for (int k = 0; k < count; ++k) views[std::size_t(k)] = view(work, times[std::size_t(k)]);
        FrameDrawing::averageZoomViews(base, work.image, panel, std::span(views.data(), std::size_t(count)));
        return;
    }
    const auto v = view(work, work.t);
    // Returning before any copy keeps an unzoomed frame the very buffer that came in.
    if (!v || v->scale <= noZoom) return;
    if (work.owned) {
        const Frame base = m_pool->acquire(work.image.size());
        image::copy(work.image.view(panel), base.view(panel));
        FrameDrawing::drawZoomed(base, work.image, panel, *v);
    } else {
        const Frame input = work.image;
        ensureOwned(input);
        FrameDrawing::drawZoomed(input, work.image, panel, *v);
    }
}

// Collects the settings and pictures for the desktop compositor, which draws the whole frame. The
// caller has checked that the sources exist.
Frame EditFrameRenderer::desktopFrame(const Frame& screen, const Frame& camera, const SourceInfo::Frame& recorded, double t,
                                      double outputTime, Worker& worker) {
    LookBox& box = *m_context.box;
    const CameraLook look = box.value();
    auto zooms = box.showsZoomValue() ? box.zoomsValue() : LookBox::Snapshot<std::vector<ZoomRegion>>();
    const CursorSettings settings = box.cursorValue();
    auto captions = box.captionsValue();
    if (captions && (!captions->enabled || captions->words.empty())) captions.reset();

    // 1.
    const auto desktopStyle = box.desktopValue();
    // The style in the box wins; without one the style recorded with this source frame applies.
    const DesktopStyle style = desktopStyle ? *desktopStyle : recorded.layout.desktop;

    // 2. The privacy blur goes on the whole screen picture, before the crop. Until the scan has
    // landed the whole screen is hidden, so the player, the library's pictures and the export
    // never show what the switch hides.
    Frame picture = screen;
    if (style.hideSensitive || style.hideFaces) {
        if (const auto privacy = box.privacyValue()) privacy->spots(t, style.hideSensitive, style.hideFaces, worker.spots);
        else PrivacyTrack::unscannedSpots(style.hideSensitive, style.hideFaces, worker.spots);
        picture = worker.privacy.apply(picture, worker.spots);
    }
    // 3.
    picture = ScreenSource::cropped(picture, recorded.content);

    // Document, pointer and captions go in as plain pointers to the context or to locals here, so
    // they are valid only until the compositor's call returns.
    DesktopEditCompositor::Input in;
    in.screen = picture;
    in.camera = camera;
    in.recorded = recorded.layout;
    in.style = style;
    in.canvas = m_context.renderSize;
    in.screenLook = m_context.sources->look;
    in.look = look;
    in.time = t;
    in.outputTime = outputTime;
    in.document = &m_context.document;
    // 4.
    in.pointer = settings.hidden ? nullptr : m_context.cursor.get();
    in.cursorSettings = settings;
    if (zooms) in.zooms = *zooms;
    in.captions = captions.get();
    // 5.
    if (style.faceTracking)
        if (const auto face = box.faceValue()) in.face = face->point(t);
    // 6.
    if (style.hideDuringSilence)
        if (const auto voice = box.voiceValue()) in.voiceLevel = voice->visibility(t);
    // 7.
    const auto scenes = box.scenesValue();
    if (scenes) in.scenes = *scenes;
    // A desktop context therefore has to carry a compositor.
    return m_context.desktopCompositor->frame(in);
}

VideoComposition lookComposition(const EditDocument& document, const Composition& asset, std::shared_ptr<LookBox> box,
                                 std::optional<std::vector<CameraRegion>> regions,
                                 std::shared_ptr<const CursorTimeline> cursor, std::optional<SourceInfo> sources,
                                 Size renderSize, float frameRate, std::shared_ptr<Relayout> relayout,
                                 std::shared_ptr<DesktopEditCompositor> desktopCompositor) {
    // 1. The mode of the first source frame alone decides.
    const bool desktop = sources && !sources->frames.empty() && sources->frames.front().layout.mode == CaptureMode::desktop;
    VideoComposition video;
    const auto layouts = box->layoutsValue();
    // Fixed for the life of the composition, whereas the box may change later.
    video.usesSourceFrames = (layouts && !layouts->empty()) || desktop;
    if (video.usesSourceFrames) {
        // Noting which tracks exist keeps render from asking for one that the asset lacks.
        video.instruction.screen = asset.track(101) != nullptr;
        video.instruction.camera = asset.track(102) != nullptr;
    }
    video.renderSize = renderSize;
    // Zero, NaN, infinity and anything below 1 become 30, so the frame duration never has a zero
    // denominator.
    const int rate = std::isfinite(frameRate) && frameRate >= 1 ? int(frameRate) : 30;
    video.frameDuration = MediaTime{1, rate};

    // The moves come last because box and sources are still read above.
    FrameContext context{std::move(box),     std::move(regions),           std::move(cursor), document,           desktop,
                         std::move(sources), std::move(desktopCompositor), renderSize,        std::move(relayout)};
    video.renderer = std::make_shared<EditFrameRenderer>(std::move(context), video.usesSourceFrames, video.instruction);
    return video;
}

}  // namespace tessary
