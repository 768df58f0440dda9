#include "capture/LivePointer.h"

#include "capture/CursorRenderer.h"
#include "platform/image/ImageOps.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

// A dual canvas with the screen on top (1080 × 960) showing a 1600 × 900 desktop area whose
// top-left corner is at (100, 50) on the desktop. Aspect fill scales it by 960/900 to
// 1706.67 × 960, centred: the content starts at x = -313.33.
Layout dualLayout() {
    Layout layout;
    layout.mode = CaptureMode::dual;
    layout.split = 0.5;
    layout.screenOnTop = true;
    return layout;
}

LivePointer::Inputs inputsAt(Point location) { return {Rect{100, 50, 1600, 900}, Size{1600, 900}, location}; }

TEST(LivePointerTest, SampleMapsTheDesktopPointOntoTheCanvas) {
    const auto centre = LivePointer::sample(dualLayout(), inputsAt({900, 500}), CursorKind::text);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->point.x, 0.5, 1e-9);
    EXPECT_NEAR(centre->point.y, 0.25, 1e-9);
    EXPECT_NEAR(centre->scale, (1600.0 * 960 / 900) / 1600 / 1080, 1e-12);
    EXPECT_EQ(centre->kind, CursorKind::text);
    EXPECT_TRUE(centre->visible);

    // Inside the captured region but in the part the fill crops away: not visible.
    const auto cropped = LivePointer::sample(dualLayout(), inputsAt({110, 500}), CursorKind::arrow);
    ASSERT_TRUE(cropped);
    EXPECT_LT(cropped->point.x, 0);
    EXPECT_FALSE(cropped->visible);
    // Outside the captured region: a sample, not visible.
    const auto outside = LivePointer::sample(dualLayout(), inputsAt({900, 960}), CursorKind::arrow);
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->visible);
    EXPECT_GT(outside->point.y, 0.5);
}

TEST(LivePointerTest, NoSampleAndNoFollowingWithoutReadings) {
    Layout following = dualLayout();
    following.followPointer = true;
    const LivePointer::Inputs cases[] = {
        {std::nullopt, Size{1600, 900}, Point{900, 500}},
        {Rect{100, 50, 0, 900}, Size{1600, 900}, Point{900, 500}},
        {Rect{100, 50, 1600, 900}, std::nullopt, Point{900, 500}},
        {Rect{100, 50, 1600, 900}, Size{1600, 900}, std::nullopt},
    };
    for (const auto& inputs : cases) {
        EXPECT_FALSE(LivePointer::sample(following, inputs, CursorKind::arrow));
        Layout layout = following;
        layout.screen = {2, {0.3, 0.6}};
        EXPECT_FALSE(LivePointer::applyFollow(layout, Point{0.4, 0.4}, inputs));
        EXPECT_EQ(layout.screen, (Framing{2, {0.3, 0.6}}));
    }
    // A camera-mode layout, or one that does not follow, is left alone.
    Layout camera = following;
    camera.mode = CaptureMode::camera;
    EXPECT_FALSE(LivePointer::applyFollow(camera, std::nullopt, inputsAt({1600, 500})));
    Layout still = dualLayout();
    EXPECT_FALSE(LivePointer::applyFollow(still, std::nullopt, inputsAt({1600, 500})));
    EXPECT_EQ(still.screen, Framing{});
}

TEST(LivePointerTest, FollowingEasesATenthOfTheWayAndHoldsOutsideTheRegion) {
    Layout layout = dualLayout();
    layout.followPointer = true;
    layout.screen = {2, {0.5, 0.5}};
    // Zoom 2: the content is 3413.33 × 1920, the dead zone 1080 / 3413.33 / 4 wide.
    const double dzx = 1080 / (2 * 3413.3333333) * 0.5;
    const auto focus = LivePointer::applyFollow(layout, std::nullopt, inputsAt({100 + 0.95 * 1600, 500}));
    ASSERT_TRUE(focus);
    EXPECT_NEAR(focus->x, 0.5 + (0.95 - dzx - 0.5) * 0.1, 1e-9);
    EXPECT_NEAR(focus->y, 0.5, 1e-9);
    EXPECT_EQ(layout.screen.focus, *focus);
    EXPECT_EQ(layout.screen.zoom, 2);

    // Held there, the focus converges until the view's edge stops it.
    std::optional<Point> f = focus;
    for (int tick = 0; tick < 200; ++tick) f = LivePointer::applyFollow(layout, f, inputsAt({100 + 0.95 * 1600, 500}));
    const double edge = 1 - 1080 / (2 * 3413.3333333);
    EXPECT_NEAR(f->x, edge, 1e-6);

    // Outside the captured region the focus stays put.
    const auto held = LivePointer::applyFollow(layout, f, inputsAt({5000, 500}));
    ASSERT_TRUE(held);
    EXPECT_NEAR(held->x, f->x, 1e-12);

    // A zoom of at most 1 follows at zoom 1.
    Layout wide = dualLayout();
    wide.followPointer = true;
    wide.screen = {0.5, {0.5, 0.5}};
    ASSERT_TRUE(LivePointer::applyFollow(wide, std::nullopt, inputsAt({100 + 0.95 * 1600, 500})));
    EXPECT_EQ(wide.screen.zoom, 1);
}

TEST(LivePointerTest, PreviewPointerSitsOnTheSampleAndStaysInsideTheScreen) {
    const Frame canvas = Frame::allocate(1080, 1920);
    image::fill(canvas, Color{0.2, 0.2, 0.2, 1});
    CursorRenderer cursors;
    const auto picture = cursors.picture(LivePointer::style().style, CursorKind::arrow);
    ASSERT_TRUE(picture);

    CursorSample sample;
    sample.point = {0.5, 0.25};
    sample.scale = 2.0 / 1080;  // two canvas pixels per pointer point
    sample.visible = true;
    LivePointer::draw(cursors, canvas, sample, Rect{0, 0, 1, 0.5});
    // Something was drawn around the hot spot, nothing far from it.
    const Rect placed = picture->placement({540, 480}, 2);
    int changed = 0;
    for (int y = int(placed.minY()); y < int(placed.maxY()); ++y)
        for (int x = int(placed.minX()); x < int(placed.maxX()); ++x)
            if (canvas.pixel(x, y)[0] != 51) ++changed;
    EXPECT_GT(changed, 50);
    EXPECT_EQ(canvas.pixel(540, 900)[0], 51);

    // A pointer at the bottom edge of the screen panel is cut off at the panel's edge.
    const Frame clipped = Frame::allocate(1080, 1920);
    image::fill(clipped, Color{0.2, 0.2, 0.2, 1});
    sample.point = {0.5, 958.0 / 1920};
    LivePointer::draw(cursors, clipped, sample, Rect{0, 0, 1, 0.5});
    int above = 0, below = 0;
    for (int x = 500; x < 600; ++x) {
        if (clipped.pixel(x, 959)[0] != 51) ++above;
        for (int y = 960; y < 1000; ++y)
            if (clipped.pixel(x, y)[0] != 51) ++below;
    }
    EXPECT_GT(above, 0);
    EXPECT_EQ(below, 0);

    // A zero scale draws nothing.
    const Frame untouched = Frame::allocate(64, 64);
    sample.scale = 0;
    LivePointer::draw(cursors, untouched, sample, std::nullopt);
    EXPECT_EQ(untouched.pixel(32, 16)[3], 0);
}

}  // namespace
}  // namespace tessary
