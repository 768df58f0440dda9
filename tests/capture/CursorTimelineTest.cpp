/*
 * Checks how a recorded pointer track turns into positions and into pixels on a frame. Small
 * hand-written or 60-a-second tracks go through CursorTimeline::make, which yields a timeline or
 * nothing. The tests then ask that timeline for raw, smoothed or camera positions, or let it
 * render a dot into a cleared frame and read the alpha back. Square frames, a fixed scale and the
 * dot style, whose hot spot is its middle, let the expected pixels be worked out by hand. The
 * renderer passed to render is shared by the draws within a test, while the frames are fresh.
 */
#include "capture/CursorTimeline.h"

#include "document/EditDocument.h"
#include "platform/image/ImageOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tessary;

namespace {

// One recorded moment: time in seconds and position as a fraction of the canvas, so 0.5 is the
// middle. The default lets a visible sample be written with three values.
struct Sample {
    double t;
    float x, y;
    bool visible = true;
};

// The samples are appended in the order given, so list them by rising time. The scale is the
// pointer's size relative to the frame: 0.005 on a 400-pixel frame makes one pointer point 2
// pixels.
CursorTrack trackOf(std::initializer_list<Sample> samples, float scale = 0.005f) {
    CursorTrack track;
    for (const Sample& s : samples) track.append({{s.x, s.y}, scale, CursorKind::arrow, s.visible}, s.t);
    return track;
}

// Samples at 60 a second from `from` to `to` seconds, moving by `position(t)`.
template <class F>
CursorTrack sampled(double from, double to, F position, float scale = 0.005f) {
    CursorTrack track;
    // Times are computed from the index, not summed, so rounding errors do not build up. The 1e-9
    // keeps the last sample when rounding puts it just past the end: from 0 to 1 gives 61 samples,
    // the last at 1.
    for (int i = 0; from + i / 60.0 <= to + 1e-9; ++i) {
        const double t = from + i / 60.0;
        const Point p = position(t);
        track.append({p, scale, CursorKind::arrow, true}, t);
    }
    return track;
}

CursorSettings dotStyle() {
    CursorSettings s;
    s.style = CursorStyle::dot;  // a dark disc with a white ring, 22 points, hot spot in its middle
    // Size 1 leaves the track's scale as the sole factor between pointer points and frame pixels,
    // on which the pixel distances below depend.
    s.size = 1;
    return s;
}

// Byte 3 of a pixel is its alpha. The point is in frame pixels, is cut down to whole numbers and
// must lie inside the frame.
int alphaAt(const Frame& f, Point p) { return f.pixel(int(p.x), int(p.y))[3]; }

// Holds only for a frame that started out zeroed, as the tests expect of Frame::allocate. Reading
// by row and width leaves any padding at the end of a row out of the check.
bool untouched(const Frame& f) {
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width() * 4; ++x)
            if (f.row(y)[x] != 0) return false;
    return true;
}

}  // namespace

TEST(CursorTimelineTest, RefusesTracksOfUnequalLengths) {
    CursorTrack good = trackOf({{0, 0.5f, 0.5f}, {0.1, 0.6f, 0.5f}});
    good.clicks = {0.05, 0.2, 0.3};  // clicks are not counted against the samples
    EXPECT_TRUE(CursorTimeline::make(good));

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(CursorTrack&);
    } cases[] = {
        {"no samples", [](CursorTrack& t) { t = CursorTrack{}; }},   {"x one short", [](CursorTrack& t) { t.x.pop_back(); }},
        {"v one long", [](CursorTrack& t) { t.v.push_back(true); }}, {"k one short", [](CursorTrack& t) { t.k.pop_back(); }},
        {"s one short", [](CursorTrack& t) { t.s.pop_back(); }},
    };
    for (const auto& c : cases) {
        // The damage is done to a fresh copy, so a case has its own fault and none left over from
        // the case before.
        CursorTrack bad = good;
        c.damage(bad);
        EXPECT_FALSE(CursorTimeline::make(bad)) << c.name;
    }
}

TEST(CursorTimelineTest, InterpolatesOnlyAcrossShortGapsOfEqualVisibility) {
    // The gap limit lies between the two lengths tried. Over 0.2 s, half way from 0.25 to 0.75
    // gives 0.5; over 0.3 s the position stays at 0.25 even at 0.29 and changes at the second
    // sample. A change of visibility also holds it: 0.2 at 0.15 s, where interpolating would give
    // 0.3. A time that is not a number gives the first sample.
    struct Case {
        const char* name;
        CursorTrack track;
        double time;
        Point raw;
        // Empty means that the camera position is not checked for this case.
        std::optional<Point> camera;
    } cases[] = {
        {"one sample, before it", trackOf({{1, 0.3f, 0.4f}}), -5, {0.3, 0.4}, Point{0.3, 0.4}},
        {"one sample, after it", trackOf({{1, 0.3f, 0.4f}}), 7, {0.3, 0.4}, Point{0.3, 0.4}},
        {"gap of 0.2 s, half way", trackOf({{0, 0.25f, 0.5f}, {0.2, 0.75f, 0.5f}}), 0.1, {0.5, 0.5}, std::nullopt},
        {"gap of 0.3 s, held", trackOf({{0, 0.25f, 0.5f}, {0.3, 0.75f, 0.5f}}), 0.29, {0.25, 0.5}, std::nullopt},
        {"gap of 0.3 s, at the second", trackOf({{0, 0.25f, 0.5f}, {0.3, 0.75f, 0.5f}}), 0.3, {0.75, 0.5}, std::nullopt},
        {"visibility changes, held; the camera still glides",
         trackOf({{0, 0.2f, 0.5f, true}, {0.1, 0.2f, 0.5f, true}, {0.2, 0.4f, 0.5f, false}}),
         0.15,
         {0.2, 0.5},
         std::nullopt},
        {"a time that is not a number", trackOf({{0, 0.25f, 0.5f}, {0.2, 0.75f, 0.5f}}), std::nan(""), {0.25, 0.5}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto timeline = CursorTimeline::make(c.track);
        ASSERT_TRUE(timeline) << c.name;
        // False asks for the position without smoothing, so it can be compared with the recorded
        // numbers.
        const Point p = timeline->point(c.time, false);
        // The samples are stored as float and the expected values are double, so 0.3f and 0.3
        // differ slightly; the tolerance covers that.
        EXPECT_NEAR(p.x, c.raw.x, 1e-6) << c.name;
        EXPECT_NEAR(p.y, c.raw.y, 1e-6) << c.name;
        if (c.camera) {
            const auto q = timeline->cameraPoint(c.time);
            ASSERT_TRUE(q) << c.name;
            EXPECT_NEAR(q->x, c.camera->x, 1e-6) << c.name;
        }
    }
    // Across the visibility change the camera path interpolates between its own values.
    const auto mixed = CursorTimeline::make(trackOf({{0, 0.2f, 0.5f}, {0.1, 0.2f, 0.5f}, {0.2, 0.4f, 0.5f, false}}));
    // Both ends are read from the timeline itself, since smoothing may move them away from the
    // recorded 0.2 and 0.4. The time 0.15 is half way between them, so their mean is expected
    // whatever the smoothing does.
    const double c1 = mixed->cameraPoint(0.1)->x, c2 = mixed->cameraPoint(0.2)->x;
    EXPECT_NEAR(mixed->cameraPoint(0.15)->x, (c1 + c2) / 2, 1e-9);
}

TEST(CursorTimelineTest, JumpsAreDrawnCleanlyAndFollowedSmoothly) {
    // Half a second at 0.2, then a jump by half the canvas to 0.7.
    const auto timeline = CursorTimeline::make(sampled(0, 1, [](double t) { return Point{t < 0.5 ? 0.2 : 0.7, 0.5}; }));
    ASSERT_TRUE(timeline);
    // Samples lie at 29/60 (about 0.483) and 30/60 s, so 0.49 falls between the last one at 0.2
    // and the first one at 0.7. The two times taken next are therefore the two sides of the jump.
    const int before = timeline->index(0.49);
    const double tBefore = timeline->track().t[std::size_t(before)], tAfter = timeline->track().t[std::size_t(before + 1)];
    EXPECT_NEAR(timeline->point(tBefore, true).x, 0.2, 1e-6) << "no streak towards the jump";
    EXPECT_NEAR(timeline->point(tAfter, true).x, 0.7, 1e-6);
    // The camera path has to leave 0.2 before the jump happens and still be short of 0.7 after it,
    // so it must take later samples into account as well as earlier ones. The pointer itself,
    // checked above, stays exact on both sides.
    const double cameraBefore = timeline->cameraPoint(tBefore)->x, cameraAfter = timeline->cameraPoint(tAfter)->x;
    EXPECT_GT(cameraBefore, 0.25) << "the camera path glides across";
    EXPECT_LT(cameraAfter, 0.65);
    EXPECT_LT(cameraBefore, cameraAfter);

    // Without a visible sample there is no camera path.
    const auto unseen = CursorTimeline::make(trackOf({{0, 0.5f, 0.5f, false}, {0.1, 0.5f, 0.5f, false}}));
    // A track of hidden samples still makes a timeline; it is the camera position that comes back
    // empty.
    EXPECT_FALSE(unseen->cameraPoint(0.05));
}

TEST(CursorTimelineTest, DrawsWhereTheSampleSaysAndOnlyThere) {
    // A 400 × 400 frame and a pointer scale of 0.005: 2 frame pixels per pointer point, so the
    // dot's disc has a radius of 16 pixels around the position.
    const EditDocument document(2.0);
    const Rect whole{0, 0, 1, 1};
    CursorRenderer renderer;
    const auto gaps = CursorTimeline::make(trackOf({{0, 0.25f, 0.5f}, {0.2, 0.75f, 0.5f}, {0.5, 0.25f, 0.25f}}));
    // The pointer runs from 0.1 to 0.9 in 2 s, the length given to the document. On 400 pixels
    // that is from 40 to 360, the two places the looping cases compare.
    const auto moving = CursorTimeline::make(sampled(0, 2, [](double t) { return Point{0.1 + 0.4 * t, 0.5}; }));
    ASSERT_TRUE(gaps && moving);

    struct Case {
        const char* name;
        // Points into the timelines held by the variables above, which must outlive the table.
        const CursorTimeline* timeline;
        double source, output;
        CursorSettings settings;
        Point drawnAt;  // frame pixels where the dot must be
        Point emptyAt;  // and where it must not be
    };
    CursorSettings raw = dotStyle();
    // Smoothing would shift the dot, and the expected pixels are worked out straight from the
    // samples.
    raw.smooth = false;
    CursorSettings looping = raw;
    looping.loop = true;
    const Case cases[] = {
        {"inside a short gap: interpolated", &*gaps, 0.1, 0.1, raw, {200, 200}, {100, 200}},
        {"across a long gap: held", &*gaps, 0.35, 0.35, raw, {300, 200}, {100, 100}},
        {"moving, no loop at the end", &*moving, 2, 2, raw, {360, 200}, {40, 200}},
        {"looping: at the end it stands where it started", &*moving, 2, 2, looping, {40, 200}, {360, 200}},
    };
    for (const auto& c : cases) {
        // A new frame per case, or a dot from an earlier case could fill the place that must be
        // empty.
        Frame f = Frame::allocate(400, 400);
        EXPECT_TRUE(c.timeline->render(f, c.source, c.output, document, c.settings, whole, std::nullopt, renderer)) << c.name;
        EXPECT_GT(alphaAt(f, c.drawnAt), 100) << c.name;
        EXPECT_EQ(alphaAt(f, c.emptyAt), 0) << c.name;
    }
}

TEST(CursorTimelineTest, DrawsNothingWhenHiddenFadedOrOffTheScreen) {
    const EditDocument document(5.0);
    CursorRenderer renderer;
    // Still from 0 to 4 s at the middle; a hidden sample far outside at 4.5 s.
    CursorTrack track = trackOf({{0, 0.5f, 0.5f}, {4, 0.5f, 0.5f}, {4.5, 0.95f, 0.95f, false}});
    const auto timeline = CursorTimeline::make(track);
    const auto zeroScale = CursorTimeline::make(trackOf({{0, 0.5f, 0.5f}}, 0.0f));
    ASSERT_TRUE(timeline && zeroScale);

    CursorSettings hidden = dotStyle();
    hidden.hidden = true;
    CursorSettings sizeZero = dotStyle();
    sizeZero.size = 0;
    CursorSettings idle = dotStyle();
    idle.hideWhenIdle = true;
    // This track has no clicks, so the effect must not leave a mark once the pointer has faded.
    idle.clickEffect = ClickEffect::circle;
    struct Case {
        const char* name;
        const CursorTimeline* timeline;
        double time;
        CursorSettings settings;
        Rect clip;
    } cases[] = {
        {"hidden", &*timeline, 1, hidden, {0, 0, 1, 1}},
        {"size zero", &*timeline, 1, sizeZero, {0, 0, 1, 1}},
        {"scale zero", &*zeroScale, 0, dotStyle(), {0, 0, 1, 1}},
        {"time not a number", &*timeline, std::nan(""), dotStyle(), {0, 0, 1, 1}},
        {"resting 1.85 s", &*timeline, 1.85, idle, {0, 0, 1, 1}},
        {"hidden sample beyond 5 % of the screen", &*timeline, 4.6, dotStyle(), {0, 0, 0.5, 0.5}},
        {"clipped away", &*timeline, 1, dotStyle(), {0, 0, 0.3, 1}},
    };
    // In the last case the clip ends at pixel 60 of 200, while the dot stands at 100 and is 22
    // pixels wide, so it lies wholly outside. At 4.6 s the hidden sample at 0.95 is far beyond the
    // clip's edge at 0.5.
    for (const auto& c : cases) {
        Frame f = Frame::allocate(200, 200);
        c.timeline->render(f, c.time, c.time, document, c.settings, c.clip, std::nullopt, renderer);
        EXPECT_TRUE(untouched(f)) << c.name;
    }
}

TEST(CursorTimelineTest, IdleFadeAndClickMarks) {
    const EditDocument document(5.0);
    CursorRenderer renderer;
    CursorTrack track = trackOf({{0, 0.5f, 0.5f}, {4, 0.5f, 0.5f}});
    // The click at 1 s does not restart the resting time: the fade checked below is still counted
    // from 0.
    track.clicks = {1.0};
    const auto timeline = CursorTimeline::make(track);
    ASSERT_TRUE(timeline);
    const Point centre{200, 200};
    auto drawn = [&](double time, const CursorSettings& settings) {
        Frame f = Frame::allocate(400, 400);
        timeline->render(f, time, time, document, settings, {0, 0, 1, 1}, std::nullopt, renderer);
        return f;
    };

    CursorSettings idle = dotStyle();
    idle.hideWhenIdle = true;
    // Measured instead of assuming 255, so the fade is compared with what the dot's middle really
    // shows.
    const int full = alphaAt(drawn(1.5, dotStyle()), centre);
    EXPECT_EQ(alphaAt(drawn(1.5, idle), centre), full) << "resting 1.5 s is still fully drawn";
    // The fade runs from 1.5 s to 1.85 s, where the previous test finds nothing left. At 1.675 s
    // half of those 0.35 s have passed. The tolerance allows for rounding to whole alpha steps.
    EXPECT_NEAR(alphaAt(drawn(1.675, idle), centre), full / 2.0, 3) << "half alpha after 1.675 s";

    // A circle of 20 points (40 pixels) at the click, gone half a second later. The dot alone
    // does not reach 30 pixels from its middle.
    CursorSettings circle = dotStyle();
    circle.clickEffect = ClickEffect::circle;
    const Point beside{230, 200};
    // Without the effect this pixel is empty, which proves that the alpha found next comes from
    // the circle.
    EXPECT_EQ(alphaAt(drawn(1.0, dotStyle()), beside), 0);
    EXPECT_GT(alphaAt(drawn(1.0, circle), beside), 0);
    EXPECT_EQ(alphaAt(drawn(1.5, circle), beside), 0);
}

TEST(CursorTimelineTest, MapMovesTheDrawnPositionAndMotionBlurSkipsJumps) {
    const EditDocument document(2.0);
    CursorRenderer renderer;
    const auto still = CursorTimeline::make(trackOf({{0, 0.5f, 0.25f}, {1, 0.5f, 0.25f}}));
    // The recorded top half shown over the whole frame: (0.5, 0.25) lands in the middle.
    Placement from, to;
    from.size = {400, 200};
    to.size = {400, 400};
    // The position 0.25 is pixel 100 of 400, half way down the 200-pixel source, so it lands half
    // way down the 400-pixel target, at 200. Pixel (200, 100), checked below, is where the dot
    // would be without the map.
    const PointMap map{from, to, {400, 400}, {}};
    Frame f = Frame::allocate(400, 400);
    ASSERT_TRUE(still->render(f, 0.5, 0.5, document, dotStyle(), {0, 0, 1, 1}, map, renderer));
    EXPECT_GT(alphaAt(f, {200, 200}), 100);
    EXPECT_EQ(alphaAt(f, {200, 100}), 0);

    // 0.3 of the canvas within 0.09 s is a jump: drawn as without blur. A slower pointer blurs.
    CursorSettings blurred = dotStyle();
    blurred.smooth = false;
    blurred.motionBlur = 1;
    // A copy that differs in the blur alone, so any difference between the pictures is due to
    // blur.
    CursorSettings sharp = blurred;
    sharp.motionBlur = 0;
    auto render = [&](const CursorTimeline& t, const CursorSettings& s) {
        Frame out = Frame::allocate(400, 400);
        t.render(out, 0.5, 0.5, document, s, {0, 0, 1, 1}, std::nullopt, renderer);
        return out;
    };
    // Compares the pixels of the rows and not their padding. The second frame must be at least as
    // large as the first.
    auto same = [](const Frame& a, const Frame& b) {
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0) return false;
        return true;
    };
    // At 3.4 canvas widths a second, 0.09 s covers 0.306, just over the 0.3 that counts as a jump;
    // the slow track covers 0.027. The fast one leaves the canvas at both ends but is in the
    // middle at 0.5 s, when it is drawn.
    const auto fast = CursorTimeline::make(sampled(0, 1, [](double t) { return Point{0.5 + 3.4 * (t - 0.5), 0.5}; }));
    const auto slow = CursorTimeline::make(sampled(0, 1, [](double t) { return Point{0.2 + 0.3 * t, 0.5}; }));
    EXPECT_TRUE(same(render(*fast, blurred), render(*fast, sharp))) << "blur skipped across a jump";
    EXPECT_FALSE(same(render(*slow, blurred), render(*slow, sharp)));
}
