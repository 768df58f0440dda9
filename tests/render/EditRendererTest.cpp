#include "render/EditRenderer.h"

#include "MediaFixtures.h"
#include "capture/DesktopCompositor.h"
#include "layout/SceneMath.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"
#include "render/FrameDrawing.h"
#include "support/PixelCompare.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

// A numbered picture: the frame number in blocks across the top half, colour quarters below.
Frame numbered(int width, int height, int number) {
    Frame f = Frame::allocate(width, height);
    paintFrameNumber(f, number);
    return f;
}

using test::samePixels;
bool samePixels(const Frame& a, const Frame& b, const Rect& area) { return samePixels(a.view(area), b.view(area)); }

// A pointer resting visibly at one place for the whole test.
std::shared_ptr<const CursorTimeline> restingPointer(Point at) {
    CursorTrack track;
    for (int i = 0; i <= 40; ++i) track.append(CursorSample{at, 0.01, CursorKind::arrow, true}, i * 0.1);
    return std::make_shared<const CursorTimeline>(*CursorTimeline::make(track));
}

struct Edit {
    EditDocument document{4.0};
    std::shared_ptr<LookBox> box = std::make_shared<LookBox>();
    std::optional<std::vector<CameraRegion>> regions;
    std::shared_ptr<const CursorTimeline> cursor;
    std::optional<SourceInfo> sources;
    Composition asset;

    std::shared_ptr<EditFrameRenderer> renderer(Size size = {108, 192}) {
        return lookComposition(document, asset, box, regions, cursor, sources, size, 30, std::make_shared<Relayout>(),
                               std::make_shared<DesktopEditCompositor>())
            .renderer;
    }
};

ZoomRegion zoomRegion(double scale, std::optional<bool> follow = std::nullopt, Point focus = {0.2, 0.2}) {
    return ZoomRegion{Uuid::create(), 0, 4, scale, focus, follow};
}

CaptionWord word(const char* text, double start, double end) { return CaptionWord{Uuid::create(), text, start, end}; }

}  // namespace

TEST(RelayoutInstruction, RequiredTrackIdsFollowTheSources) {
    struct Case {
        bool screen, camera;
        std::vector<int> ids;
    };
    for (const Case& c : {Case{false, true, {1, 102}}, Case{false, false, {1}}, Case{true, false, {1, 101}},
                          Case{true, true, {1, 101, 102}}}) {
        EXPECT_EQ((RelayoutInstruction{c.screen, c.camera}.requiredSourceTrackIds()), c.ids);
    }
}

TEST(Relayout, HalfCutsTheRectangleOutToTheOrigin) {
    const Frame f = numbered(1080, 1920, 5);
    const Frame top = Relayout::half(f, {0, 0, 1, 0.5});
    EXPECT_EQ(top.size(), (Size{1080, 960}));
    EXPECT_EQ(top.data(), f.data());
    const Frame bottom = Relayout::half(f, {0, 0.5, 1, 0.5});
    EXPECT_EQ(bottom.data(), f.pixel(0, 960));
}

TEST(Relayout, SplitMovesTowardsTheTargetFromTheCameraBand) {
    struct Case {
        Rect band;
        FullscreenTarget target;
        double progress;
        bool screenOnTop;
        double split;
    };
    const Case cases[] = {
        {{0, 0.5, 1, 0.5}, FullscreenTarget::screen, 1, true, 1},      // the screen fills the frame
        {{0, 0, 1, 0.5}, FullscreenTarget::camera, 0.5, false, 0.75},  // half-way to the camera
        {{0, 0.6, 1, 0.4}, FullscreenTarget::screen, 0.0006, true, 0.6 + 0.0006 * 0.4},
        {{0, 0.6, 1, 0.4}, FullscreenTarget::camera, 1, true, 0},
    };
    Relayout relayout;
    const Frame recorded = numbered(1080, 1920, 3);
    for (const Case& c : cases) {
        LayoutRegion region;
        region.target = c.target;
        auto result = relayout.recompose(region, c.progress, recorded, {}, {}, nullptr, c.band, nullptr, 1);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->layout.screenOnTop, c.screenOnTop);
        EXPECT_NEAR(result->layout.split, c.split, 1e-9);
        EXPECT_EQ(result->image.size(), Relayout::canvas);
    }
    // A camera over the whole frame is no band: nothing to re-compose.
    LayoutRegion region;
    EXPECT_FALSE(relayout.recompose(region, 1, recorded, {}, {}, nullptr, {0, 0, 1, 1}, nullptr, 1));
}

TEST(Relayout, GrownScreenMapsThePointerAndFollowsIt) {
    Relayout relayout;
    const Frame recorded = numbered(1080, 1920, 3);
    LayoutRegion region;
    region.target = FullscreenTarget::screen;
    region.follow = false;
    auto grown = relayout.recompose(region, 1, recorded, {}, {}, nullptr, {0, 0.5, 1, 0.5}, nullptr, 1);
    ASSERT_TRUE(grown && grown->map);
    const Point p = grown->map->map({0.5, 0.25});
    EXPECT_NEAR(p.x, 0.5, 1e-9);
    EXPECT_NEAR(p.y, 0.5, 1e-9);
    EXPECT_NEAR(grown->layout.screen.zoom, 1, 1e-9);  // no zoom named: back to 1

    // follow false with a focus goes to the focus; absent follow goes to the pointer instead.
    region.focus = Point{0.1, 0.9};
    region.zoom = 2;
    auto pointer = restingPointer({0.8, 0.25});
    auto focused = relayout.recompose(region, 1, recorded, {}, {}, nullptr, {0, 0.5, 1, 0.5}, pointer.get(), 1);
    ASSERT_TRUE(focused);
    EXPECT_NEAR(focused->layout.screen.focus.x, 0.1, 1e-9);
    EXPECT_NEAR(focused->layout.screen.focus.y, 0.9, 1e-9);
    region.follow.reset();
    auto followed = relayout.recompose(region, 1, recorded, {}, {}, nullptr, {0, 0.5, 1, 0.5}, pointer.get(), 1);
    ASSERT_TRUE(followed);
    const Point cam = *pointer->cameraPoint(1);
    EXPECT_NEAR(followed->layout.screen.focus.x, cam.x, 1e-6);
    EXPECT_NEAR(followed->layout.screen.focus.y, cam.y * 2, 1e-6);  // inside the top half's content
    EXPECT_FALSE(samePixels(focused->image, followed->image));

    // The camera keeps its recorded zoom when the stretch names none.
    LayoutRegion camera;
    camera.target = FullscreenTarget::camera;
    auto cameraGrown = relayout.recompose(camera, 1, recorded, {}, {}, nullptr, {0, 0.5, 1, 0.5}, nullptr, 1);
    ASSERT_TRUE(cameraGrown);
    EXPECT_NEAR(cameraGrown->layout.camera.zoom, 1, 1e-9);
}

TEST(EditFrameRenderer, UntouchedFrameIsTheSameBufferAndTransitionsStillDraw) {
    Edit edit;
    auto renderer = edit.renderer();
    const Frame recorded = numbered(108, 192, 7);
    const Frame before = recorded.clone();
    EXPECT_TRUE(renderer->frame(recorded, {}, {}, 1).sharesMemoryWith(recorded));

    edit.box->setTransitionsValue({PlacedTransition{TransitionKind::fade, CutTransition::Place::start, 0, 1}});
    const Frame out = renderer->transitionPass(recorded, {}, {}, 0.3);
    EXPECT_FALSE(out.sharesMemoryWith(recorded));
    EXPECT_FALSE(samePixels(out, recorded));
    EXPECT_TRUE(samePixels(recorded, before));  // the decoded picture is never written
    EXPECT_TRUE(renderer->transitionPass(recorded, {}, {}, 2).sharesMemoryWith(recorded));
}

// Readying, one step a call: the pictures transitions are drawn into, as many as the caller
// holds at once, then each kind of the box once; a kind added later alone; a new size all again.
TEST(EditFrameRenderer, ReadiesThePicturesAndEveryKindOfItsTransitionsOncePerSize) {
    Edit edit;
    auto renderer = edit.renderer();
    auto stepsUntilDone = [&](Size size) {
        int steps = 0;
        while (renderer->prepare(size, 5) && steps < 100) ++steps;
        return steps;
    };
    EXPECT_EQ(stepsUntilDone({108, 192}), 0);  // no transitions: nothing to ready

    std::vector<PlacedTransition> transitions{{TransitionKind::fade, CutTransition::Place::start, 0, 1},
                                              {TransitionKind::whip, CutTransition::Place::cut, 2, 0.7},
                                              {TransitionKind::fade, CutTransition::Place::cut, 3, 0.7}};
    edit.box->setTransitionsValue(transitions);
    EXPECT_EQ(stepsUntilDone({108, 192}), 5 + 2);
    EXPECT_EQ(stepsUntilDone({108, 192}), 0);
    transitions.push_back({TransitionKind::blur, CutTransition::Place::end, 4, 0.5});
    edit.box->setTransitionsValue(transitions);
    EXPECT_EQ(stepsUntilDone({108, 192}), 1);
    EXPECT_EQ(stepsUntilDone({192, 108}), 5 + 3);

    // Readied or not, a frame shows the same transition.
    const Frame recorded = numbered(192, 108, 3);
    const Frame out = renderer->transitionPass(recorded, {}, {}, 2.1);
    const Frame fresh = edit.renderer()->transitionPass(recorded, {}, {}, 2.1);
    EXPECT_TRUE(samePixels(out, fresh));
}

TEST(EditFrameRenderer, CameraBandPlacesDividerAndClipsThePointer) {
    Edit edit;
    edit.regions = std::vector<CameraRegion>{{0, {0, 0.5, 1, 0.5}}};
    DividerSettings line;
    line.style = DividerStyle::line;
    line.lineColor = RGBA{1, 0, 1, 1};
    line.lineThickness = 20;
    edit.box->setDividerValue(line);
    const Frame recorded = Frame::allocate(108, 192);
    image::fill(recorded, Color::black());

    const Frame lined = edit.renderer()->frame(recorded, {}, {}, 1);
    // The seam is at half the height: magenta there, black far above and below.
    const std::uint8_t* seam = lined.pixel(54, 96);
    EXPECT_GT(seam[2], 200);
    EXPECT_GT(seam[0], 200);
    EXPECT_EQ(lined.pixel(54, 40)[2], 0);
    EXPECT_EQ(lined.pixel(54, 150)[2], 0);

    // The pointer shows over the screen (top) and is clipped in the camera band.
    edit.box->setDividerValue(DividerSettings{});
    for (const auto& [at, drawn] : {std::pair{Point{0.5, 0.25}, true}, std::pair{Point{0.5, 0.75}, false}}) {
        edit.cursor = restingPointer(at);
        const Frame out = edit.renderer()->frame(recorded, {}, {}, 1);
        EXPECT_EQ(!samePixels(out, recorded), drawn) << at.y;
    }
}

TEST(EditFrameRenderer, ZoomsFollowUnlessToldNotAndTinyZoomsDrawNothing) {
    Edit edit;
    edit.cursor = restingPointer({0.8, 0.8});
    CursorSettings hidden;
    hidden.hidden = true;  // the pointer itself is not drawn; the zoom still follows it
    edit.box->setCursorValue(hidden);
    const Frame recorded = numbered(108, 192, 0xA5);
    auto render = [&](ZoomRegion z) {
        edit.box->setZoomsValue({z});
        return edit.renderer()->frame(recorded, {}, {}, 2).clone();
    };
    const Frame absent = render(zoomRegion(2));
    const Frame following = render(zoomRegion(2, true));
    const Frame fixed = render(zoomRegion(2, false));
    EXPECT_TRUE(samePixels(absent, following));
    EXPECT_FALSE(samePixels(absent, fixed));
    EXPECT_FALSE(samePixels(fixed, recorded));
    EXPECT_TRUE(samePixels(render(zoomRegion(1.0005)), recorded));
    edit.box->setShowsZoomValue(false);
    EXPECT_TRUE(edit.renderer()->frame(recorded, {}, {}, 2).sharesMemoryWith(recorded));
}

TEST(EditFrameRenderer, CaptionsKeepSourceTimeAndTransitionsOutputTimeAfterACut) {
    Edit edit;
    // The first second is cut away: output 0.2 shows source 1.2.
    edit.document.segments = {Segment{Uuid::create(), 0, 1, 1, true}, Segment{Uuid::create(), 1, 4, 1, false}};
    const Frame recorded = numbered(216, 384, 9);
    auto withWord = [&](CaptionWord w) {
        Captions captions;
        captions.words = {w};
        edit.box->setCaptionsValue(captions);
        return edit.renderer()->frame(recorded, {}, {}, 0.2);
    };
    EXPECT_FALSE(samePixels(withWord(word("Hello", 1.0, 1.5)), recorded));  // at source 1.2: shown
    EXPECT_TRUE(samePixels(withWord(word("Hello", 0.1, 0.4)), recorded));   // at output 0.2 only: cut away
    edit.box->setCaptionsValue(std::nullopt);
    // A start transition is anchored at output 0, whatever source time that shows.
    edit.box->setTransitionsValue({PlacedTransition{TransitionKind::flash, CutTransition::Place::start, 0, 0.5}});
    EXPECT_FALSE(samePixels(edit.renderer()->transitionPass(recorded, {}, {}, 0.2), recorded));
    EXPECT_TRUE(samePixels(edit.renderer()->transitionPass(recorded, {}, {}, 1.2), recorded));
}

TEST(EditFrameRenderer, MissingRecordedPictureGivesBlackOfTheRenderSize) {
    Edit edit;
    const FrameRequest request{MediaTime::fromSeconds(1, 600), {64, 48}, {}};
    const Frame out = edit.renderer({64, 48})->render(request);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.size(), (Size{64, 48}));
    EXPECT_EQ(out.pixel(10, 10)[3], 255);
    EXPECT_EQ(out.pixel(10, 10)[1], 0);
}

// Desktop frames: the camera layer is composited after every zoom, so a zoom never moves it.
TEST(DesktopEditCompositor, ZoomsLeaveTheCameraLayerUnchanged) {
    Frame screen = numbered(640, 360, 0x3C);
    Frame camera = Frame::allocate(320, 180);
    image::fill(camera, Color{0.9, 0.2, 0.1, 1});
    EditDocument document(4.0);
    for (CameraLayout layout : {CameraLayout::overlay, CameraLayout::split}) {
        DesktopEditCompositor compositor;
        DesktopEditCompositor::Input in;
        in.screen = screen;
        in.recorded.mode = CaptureMode::desktop;
        in.style.cameraLayout = layout;
        in.style.zoomCameraScale = 1;  // the bubble keeps its size through the zoom
        in.canvas = {480, 270};
        in.time = 1;
        in.outputTime = 1;
        in.document = &document;
        const Frame noCamera = compositor.frame(in).clone();
        in.camera = camera;
        const Frame plain = compositor.frame(in).clone();
        const std::vector<ZoomRegion> zooms{zoomRegion(2, false, {0.3, 0.3})};
        in.zooms = zooms;
        const Frame zoomed = compositor.frame(in).clone();
        EXPECT_EQ(zoomed.size(), in.canvas);
        EXPECT_FALSE(samePixels(zoomed, plain)) << int(layout);
        // Where the camera's own picture shows (not its shadow or soft edge), the zoom changed nothing.
        const std::uint8_t* own = camera.pixel(0, 0);
        auto isCamera = [&](const std::uint8_t* p) {
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(p[c]) - int(own[c])) > 2) return false;
            return true;
        };
        int cameraPixels = 0, moved = 0;
        for (int y = 1; y + 1 < plain.height(); ++y)
            for (int x = 1; x + 1 < plain.width(); ++x) {
                if (std::memcmp(plain.pixel(x, y), noCamera.pixel(x, y), 4) == 0) continue;
                if (!isCamera(plain.pixel(x, y)) || !isCamera(plain.pixel(x - 1, y)) || !isCamera(plain.pixel(x + 1, y)) ||
                    !isCamera(plain.pixel(x, y - 1)) || !isCamera(plain.pixel(x, y + 1)))
                    continue;
                ++cameraPixels;
                if (std::memcmp(plain.pixel(x, y), zoomed.pixel(x, y), 4) != 0) ++moved;
            }
        EXPECT_GT(cameraPixels, 100) << int(layout);
        EXPECT_EQ(moved, 0) << int(layout);
    }
}

// The turned card is drawn by the motion-blur averager through cardMotion: one sample of it
// against the compositor's own perspective draw of the same layer, within a level on average
// (bilinear arithmetic of its own) and a few levels where the card's edges cross pixels.
TEST(DesktopEditCompositor, TurnedCardMatchesTheCompositorsTurn) {
    const Size canvas{960, 540};
    DesktopCompositor compositor;
    DesktopStyle style;
    style.shadowAmount = 0.6;
    const Frame screen = numbered(960, 540, 0x4C);
    DesktopGeometry g = DesktopGeometry::base(style, canvas, screen.size(), 16.0 / 9.0);
    const DesktopLayers layers = compositor.desktopLayers(style, canvas, screen, {}, {}, {}, false, g, 1, true);
    ASSERT_TRUE(layers.card.has_value());
    for (const Tilt tilt : {Tilt{20, 0, 0, 1}, Tilt{-12, 8, 3, 0.9}, Tilt{0, 0, 0, 1}}) {
        g.tilt = tilt;
        const PlacedLayer want = DesktopCompositor::turned(*layers.card, g, canvas);
        Frame expected = Frame::allocate(int(canvas.width), int(canvas.height));
        image::composite(want.frame, expected, want.origin);
        ASSERT_EQ(expected.pixel(480, 270)[3], 255);  // the card covers the middle
        const Frame got = Frame::allocate(int(canvas.width), int(canvas.height));
        const PictureMotion m = DesktopEditCompositor::cardMotion(Rect(layers.card->origin, layers.card->frame.size()), g,
                                                                  canvas);
        SampledMotion motion;
        motion.average(layers.card->frame, got, std::span(&m, 1));
        double difference[4] = {0, 0, 0, 0};
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width() * 4; ++x) difference[x % 4] += std::abs(got.row(y)[x] - expected.row(y)[x]);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_LE(difference[ch] / (canvas.width * canvas.height), 1.0) << "yaw " << tilt.yaw << " channel " << ch;
    }
}

TEST(FrameDrawing, AveragedZoomViewsOfOneViewAreThatView) {
    const Frame base = numbered(216, 384, 0x5A);
    const Rect panel{0, 0, 216, 192};
    const ZoomView v{1.7, {0.4, 0.6}};
    const Frame single = base.clone();
    FrameDrawing::drawZoomed(base, single, panel, v);
    struct Case {
        std::size_t count;
        int tolerance;
    };  // many views are drawn at half size
    for (const Case c : {Case{3, 0}, Case{12, 3}}) {
        const Frame averaged = base.clone();
        const std::vector<std::optional<ZoomView>> views(c.count, v);
        FrameDrawing::averageZoomViews(base, averaged, panel, views);
        long total = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 216 * 4; ++x) total += std::abs(int(averaged.row(y)[x]) - int(single.row(y)[x]));
        EXPECT_LE(total / (192 * 216 * 4), c.tolerance) << c.count;
        if (c.tolerance == 0) {
            EXPECT_TRUE(samePixels(averaged, single));
        }
        EXPECT_TRUE(samePixels(averaged, base, {0, 192, 216, 192}));  // nothing outside the panel
    }
}

// The blurred zoom against the simple way: every view drawn at full size with OpenCV's bilinear
// warp (the panel's edge continued) and averaged in floating point. It may take fewer views and
// work at half size where the movement hides it: within 3 levels on average on a picture of
// hard 24-pixel squares with grain (the half size loses some grain where the zoom barely moves).
TEST(FrameDrawing, AveragedZoomViewsWithinThreeLevelsOfEveryViewDrawnAtFullSize) {
    constexpr int W = 540, H = 960;
    Frame base = Frame::allocate(W, H);
    std::uint32_t seed = 7;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = base.pixel(x, y);
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4;
            const bool check = ((x / 24) + (y / 24)) % 2 == 0;
            p[0] = std::uint8_t(std::clamp((check ? 210 : 30) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(255 * y / H + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.07 + y * 0.03)), 0, 255));
            p[3] = 255;
        }
    const Rect panel{0, 0, W, 480};
    struct Case {
        const char* name;
        double scale0, scale1;  // across the views
        Point focus0, focus1;
        std::size_t count;
    };
    const Case cases[] = {
        {"easing in from no zoom", 0.98, 1.25, {0.4, 0.4}, {0.42, 0.41}, 28},
        {"zooming in fast", 1.6, 1.85, {0.3, 0.6}, {0.35, 0.62}, 28},
        {"zooming in slowly", 1.5, 1.505, {0.5, 0.5}, {0.5, 0.5}, 10},
        {"panning at a steady scale", 2, 2, {0.2, 0.3}, {0.26, 0.3}, 16},
        {"at the panel's edge", 1.3, 1.4, {0, 1}, {0, 1}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<ZoomView>> views;
        for (std::size_t k = 0; k < c.count; ++k) {
            const double s = double(k) / double(c.count - 1);
            views.push_back(ZoomView{c.scale0 + (c.scale1 - c.scale0) * s,
                                     {c.focus0.x + (c.focus1.x - c.focus0.x) * s, c.focus0.y + (c.focus1.y - c.focus0.y) * s}});
        }
        std::vector<double> sum(std::size_t(W) * 480 * 4, 0.0);
        const cv::Mat panelMat(480, W, CV_8UC4, base.data(), std::size_t(base.stride()));
        cv::Mat drawn;
        for (const auto& v : views) {
            // The visible area of the panel stretched over it (pixel centres at half pixels).
            const Rect a = v->scale > noZoom ? ZoomMath::zoomedArea(v->focus, v->scale) : Rect{0, 0, 1, 1};
            const double kx = 1 / a.width(), ky = 1 / a.height();
            const cv::Matx23d map{kx, 0, kx * (0.5 - a.minX() * W) - 0.5, 0, ky, ky * (0.5 - a.minY() * 480) - 0.5};
            cv::warpAffine(panelMat, drawn, map, panelMat.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < W * 4; ++x)
                    sum[std::size_t(y) * W * 4 + std::size_t(x)] += drawn.ptr<std::uint8_t>(y)[x];
        }
        const Frame averaged = base.clone();
        FrameDrawing::averageZoomViews(base, averaged, panel, views);
        double difference[4] = {0, 0, 0, 0};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < W * 4; ++x)
                difference[x % 4] += std::abs(averaged.row(y)[x] -
                                              sum[std::size_t(y) * W * 4 + std::size_t(x)] / double(c.count));
        for (int ch = 0; ch < 4; ++ch) EXPECT_LE(difference[ch] / (W * 480), 3.0) << "channel " << ch;
        EXPECT_TRUE(samePixels(averaged, base, {0, 480, W, 480}));  // nothing outside the panel
    }
}

TEST(EditFrameRenderer, MovingZoomIsBlurredOnlyWithMotionBlur) {
    Edit edit;
    edit.box->setZoomsValue({ZoomRegion{Uuid::create(), 1.6, 4, 2, {0.4, 0.4}, false}});
    const Frame recorded = numbered(216, 384, 0x33);
    CursorSettings settings;
    settings.hidden = true;
    edit.box->setCursorValue(settings);
    const Frame sharp = edit.renderer()->frame(recorded, {}, {}, 1.9).clone();
    settings.motionBlur = 1;
    edit.box->setCursorValue(settings);
    const Frame blurred = edit.renderer()->frame(recorded, {}, {}, 1.9).clone();
    EXPECT_FALSE(samePixels(sharp, blurred));
    settings.motionBlur = 2;  // counts as 1
    edit.box->setCursorValue(settings);
    EXPECT_TRUE(samePixels(edit.renderer()->frame(recorded, {}, {}, 1.9), blurred));
}

// A desktop recording is drawn whole from its screen picture. While its style hides text or
// faces, the privacy scan's spots are blurred, and before the scan has landed the whole screen
// (nothing tells yet where they are); with neither switch on nothing is.
TEST(EditFrameRenderer, DesktopFramesHideWhatTheSwitchesHideBeforeAndAfterTheScan) {
    struct Case {
        const char* what;
        bool text, faces, scanned;
        bool upperClear, lowerClear;  // the scan found text on the screen's upper half
    };
    const Case cases[] = {
        {"nothing hidden", false, false, false, true, true},
        {"nothing hidden, scanned", false, false, true, true, true},
        {"text, not yet scanned", true, false, false, false, false},
        {"faces, not yet scanned", false, true, false, false, false},
        {"text and faces, not yet scanned", true, true, false, false, false},
        {"text, scanned", true, false, true, false, true},
        {"faces, scanned (the spot is text)", false, true, true, true, true},
    };
    const Size canvas{480, 270}, screenSize{640, 360};
    const Frame screen = numbered(int(screenSize.width), int(screenSize.height), 0x6B);
    const Frame recorded = numbered(320, 180, 1);
    PrivacyTrack track;
    track.step = 1;
    track.frames = {PrivacyTrack::Frame{1, {PrivacyTrack::Spot{{0, 0, 1, 0.5}, PrivacyTrack::Kind::text}}}};
    const auto render = [&](const Case& c, DesktopStyle& style) {
        Edit edit;
        SourceInfo sources;
        SourceInfo::Frame f;
        f.layout.mode = CaptureMode::desktop;
        sources.frames = {f};
        sources.hasScreen = true;
        edit.sources = sources;
        edit.asset.addTrack(MediaKind::video, 1);
        edit.asset.addTrack(MediaKind::video, 101);
        style.hideSensitive = c.text;
        style.hideFaces = c.faces;
        edit.box->setDesktopValue(style);
        if (c.scanned) edit.box->setPrivacyValue(track);
        const Frame out = edit.renderer(canvas)->frame(recorded, screen, {}, 1).clone();
        EXPECT_EQ(out.size(), canvas) << c.what;
        EXPECT_FALSE(out.sharesMemoryWith(recorded)) << c.what;
        return out;
    };
    DesktopStyle style;
    const Frame clear = render(cases[0], style);
    // The screen's halves on the canvas, kept clear of the seam between them.
    const Rect card = style.screenRect(canvas, screenSize);
    const Rect upper{card.minX() + 4, card.minY() + 4, card.width() - 8, card.height() * 0.4 - 4};
    const Rect lower{card.minX() + 4, card.minY() + card.height() * 0.6, card.width() - 8, card.height() * 0.4 - 4};
    for (const Case& c : cases) {
        const Frame out = render(c, style);
        EXPECT_EQ(samePixels(out, clear, upper), c.upperClear) << c.what << ": the upper half";
        EXPECT_EQ(samePixels(out, clear, lower), c.lowerClear) << c.what << ": the lower half";
    }
}

// On a turned card the pointer is drawn onto the card, so it shows and turns with it.
TEST(DesktopEditCompositor, PointerShowsOnATurnedCard) {
    EditDocument document(4.0);
    const Frame screen = numbered(640, 360, 0x2D);
    std::vector<SceneRegion> scenes(1);
    scenes[0].id = Uuid::create();
    scenes[0].end = 4;
    scenes[0].kind = SceneKind::tilt;
    auto pointer = restingPointer({0.5, 0.5});
    DesktopEditCompositor compositor;
    DesktopEditCompositor::Input in;
    in.screen = screen;
    in.recorded.mode = CaptureMode::desktop;
    in.canvas = {480, 270};
    in.time = 2;
    in.outputTime = 2;
    in.document = &document;
    in.scenes = scenes;
    ASSERT_FALSE(SceneMath::geometry(2, scenes, in.style, in.canvas, screen.size(), 16.0 / 9).tilt.isNone());
    const Frame without = compositor.frame(in).clone();
    in.pointer = pointer.get();
    const Frame with = compositor.frame(in).clone();
    EXPECT_FALSE(samePixels(with, without));
    EXPECT_TRUE(samePixels(with, without, {0, 0, 480, 60}));  // only near the pointer, mid-frame
}
