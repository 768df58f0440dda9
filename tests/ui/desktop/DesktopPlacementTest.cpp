#include "ui/desktop/DesktopPlacement.h"
#include "ui/desktop/DesktopRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace tessary {
namespace {

using namespace DesktopPlacement;

void expectRect(const Rect& got, const Rect& want, const char* name) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << name;
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << name;
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << name;
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << name;
}

// Two RandR monitors side by side (1920 × 1080 at the origin, 2560 × 1440 to its right) and one
// standing above the first (at negative y is impossible on X11, so below-right here).
TEST(DesktopPlacement, ConvertsBetweenGlobalAndScreenSpacesOnTwoMonitors) {
    const Rect left{0, 0, 1920, 1080}, right{1920, 0, 2560, 1440}, below{0, 1080, 1280, 800};
    struct Case {
        const char* name;
        Rect screen;
        Point local;
        Point global;
    } cases[] = {
        {"origin of the first", left, {0, 0}, {0, 0}},
        {"point on the second", right, {10, 20}, {1930, 20}},
        {"point on the one below", below, {10, 20}, {10, 1100}},
    };
    for (const Case& c : cases) {
        const Point g = global(c.local, c.screen);
        EXPECT_EQ(g, c.global) << c.name;
        // And back: the rectangle at that global point lies at the local point again.
        expectRect(local(Rect{g.x, g.y, 200, 100}, c.screen), Rect{c.local.x, c.local.y, 200, 100}, c.name);
    }
    // A window spanning both monitors keeps its size and lands left of the second's origin.
    expectRect(local(Rect{1800, 100, 400, 300}, right), Rect{-120, 100, 400, 300}, "spanning window");
}

TEST(DesktopPlacement, PlacesPanelsByCornerAndVisibleFrame) {
    const Rect vf{0, 0, 1440, 875};
    struct Case {
        const char* name;
        BubbleCorner corner;
        Rect launcher;  // 24 from the sides and top, 116 from the bottom
        Rect hud;       // visible square 30 inside the frame
    } cases[] = {
        {"bottomRight", BubbleCorner::bottomRight, {1128, 471, 288, 288}, {1166, 601, 288, 288}},
        {"bottomLeft", BubbleCorner::bottomLeft, {24, 471, 288, 288}, {-14, 601, 288, 288}},
        {"topRight", BubbleCorner::topRight, {1128, 24, 288, 288}, {1166, -14, 288, 288}},
        {"topLeft", BubbleCorner::topLeft, {24, 24, 288, 288}, {-14, -14, 288, 288}},
        {"top", BubbleCorner::top, {576, 24, 288, 288}, {576, -14, 288, 288}},
        {"bottom", BubbleCorner::bottom, {576, 471, 288, 288}, {576, 601, 288, 288}},
        {"left", BubbleCorner::left, {24, 247.5, 288, 288}, {-14, 293.5, 288, 288}},
        {"right", BubbleCorner::right, {1128, 247.5, 288, 288}, {1166, 293.5, 288, 288}},
    };
    for (const Case& c : cases) {
        expectRect(launcherBubbleFrame(vf, c.corner), c.launcher, c.name);
        expectRect(hudBubbleFrame(vf, c.corner), c.hud, c.name);
    }
    // The HUD's visible square ends 30 inside the bottom-right of the visible frame.
    const Rect hud = hudBubbleFrame(vf, BubbleCorner::bottomRight);
    EXPECT_DOUBLE_EQ(hud.maxX() - 44, vf.maxX() - 30);
    EXPECT_DOUBLE_EQ(hud.maxY() - 44, vf.maxY() - 30);

    // A visible frame that does not start at the origin (a panel at the top of the second screen).
    const Rect shifted{1920, 30, 2560, 1410};
    expectRect(barFrame(shifted), Rect{1920 + 1280 - 490, 30 + 1410 - 28 - 128, 980, 128}, "bar");
    expectRect(controlsFrame(shifted), Rect{1920 + 1280 - 235, 30 + 1410 - 22 - 64, 470, 64}, "controls");
    expectRect(countdownFrame(shifted), Rect{1920 + 1280 - 110, 30 + 705 - 110, 220, 220}, "countdown");
    expectRect(cardFrame(Rect{100, 100, 800, 600}), Rect{310, 250, 380, 300}, "card");
}

TEST(DesktopPlacement, HitTestsStackedWindowsFrontToBack) {
    const std::vector<WindowInfo> list{
        {1, {50, 50, 150, 400}, "Palette", 10, 0},     // small window in front
        {2, {0, 0, 300, 300}, "Menu", 11, 101},        // a higher layer: never picked, never hides
        {3, {0, 0, 1000, 800}, "Editor", 12, 0},       // the large window behind
        {4, {900, 700, 400, 300}, "Terminal", 13, 0},  // partly behind the editor
    };
    const Rect visible{0, 30, 1920, 1000};
    struct Case {
        const char* name;
        Point point;
        std::optional<std::uint32_t> window;
    } cases[] = {
        {"on the small palette: no look-through", {100, 100}, std::nullopt},
        {"beside the palette: the large window", {250, 100}, 3},
        {"where the editor covers the terminal", {950, 750}, 3},
        {"on the terminal alone", {1100, 900}, 4},
        {"over the top panel", {500, 10}, std::nullopt},
        {"over no window", {1500, 200}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto hit = windowAt(list, c.point, visible);
        EXPECT_EQ(hit ? std::optional(hit->id) : std::nullopt, c.window) << c.name;
    }
    // A window exactly 160 × 100 can be picked; one a point smaller cannot.
    EXPECT_TRUE(windowAt({{5, {0, 0, 160, 100}, "A", 1, 0}}, {10, 10}, std::nullopt));
    EXPECT_FALSE(windowAt({{5, {0, 0, 159, 100}, "A", 1, 0}}, {10, 10}, std::nullopt));
}

TEST(DesktopPlacement, DrawsAreasEitherWayAndKeepsOnlyLargeEnoughOnes) {
    EXPECT_EQ(dragRect({300, 200}, {100, 50}), (Rect{100, 50, 200, 150}));
    EXPECT_EQ(dragRect({100, 50}, {300, 200}), (Rect{100, 50, 200, 150}));
    struct Case {
        Size size;
        bool kept;
    } cases[] = {{{80, 60}, true}, {{79, 200}, false}, {{200, 59.5}, false}, {{640.7, 360}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(keepsDrawnArea(Rect{10, 10, c.size.width, c.size.height}), c.kept) << c.size.width << "x" << c.size.height;
}

TEST(DesktopPlacement, MovesAndResizesAreasInsideTheirDisplay) {
    const Rect b{0, 0, 1920, 1080};
    const Rect s{100, 100, 400, 300};
    struct Case {
        const char* name;
        int hx, hy;  // 0, 0 moves the body
        double dx, dy;
        Rect want;
    } cases[] = {
        {"move", 0, 0, 50, 20, {150, 120, 400, 300}},
        {"move past the left edge stops there", 0, 0, -500, 0, {0, 100, 400, 300}},
        {"move past the bottom-right corner", 0, 0, 5000, 5000, {1520, 780, 400, 300}},
        {"right handle to the left of the left edge: 80 wide", 1, 0, -1000, 0, {100, 100, 80, 300}},
        {"top handle below the bottom edge: 60 high", 0, -1, 0, 1000, {100, 340, 400, 60}},
        {"bottom-right corner out past the display corner", 1, 1, 5000, 5000, {100, 100, 1820, 980}},
        {"top-left corner out past the origin", -1, -1, -500, -500, {0, 0, 500, 400}},
        {"press on a handle without moving", -1, 0, 0, 0, {100, 100, 400, 300}},
    };
    for (const Case& c : cases) {
        const Rect got = c.hx == 0 && c.hy == 0 ? moved(s, c.dx, c.dy, b) : resized(s, c.hx, c.hy, c.dx, c.dy, b);
        expectRect(got, c.want, c.name);
    }
    // An area larger than its bounds ends against the right and bottom edges when moved.
    expectRect(moved(Rect{0, 0, 2000, 1200}, 10, 10, b), Rect{-80, -120, 2000, 1200}, "oversized");
    // A press on a handle of a too-narrow area widens it to the minimum.
    expectRect(resized(Rect{10, 10, 50, 40}, 1, 1, 0, 0, b), Rect{10, 10, 80, 60}, "too small");
    // Areas are clamped to their display on every change: size kept, origin moved in.
    expectRect(clampInto(Rect{1800, -20, 400, 300}, b), Rect{1520, 0, 400, 300}, "clamp in");
    expectRect(clampInto(Rect{-10, -10, 3000, 2000}, b), b, "clamp oversized");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectRect(clampInto(Rect{nan, 0, 10, 10}, b), b, "clamp NaN");
}

TEST(DesktopPlacement, PlacesHandlesLabelAndControls) {
    const Rect b{0, 0, 1920, 1080};
    const Rect r{100, 200, 400, 300};
    EXPECT_EQ(handles().size(), 8u);
    EXPECT_EQ(handlePoint(r, {-1, -1}), (Point{100, 200}));
    EXPECT_EQ(handlePoint(r, {0, 1}), (Point{300, 500}));
    EXPECT_EQ(handlePoint(r, {1, 0}), (Point{500, 350}));
    EXPECT_EQ(handleCursor({0, -1}), "sizeVer");
    EXPECT_EQ(handleCursor({1, 0}), "sizeHor");
    EXPECT_EQ(handleCursor({1, 1}), "cross");
    struct Case {
        const char* name;
        Rect area;
        Point label;
        Point controls;
    } cases[] = {
        {"room everywhere", r, {300, 184}, {300, 540}},
        {"top 30 from the display top: label at 14", {100, 30, 400, 300}, {300, 14}, {300, 370}},
        {"bottom within 160 of the display bottom: controls inside", {100, 620, 400, 300}, {300, 604}, {300, 876}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labelPoint(c.area), c.label) << c.name;
        EXPECT_EQ(controlsPoint(c.area, b), c.controls) << c.name;
    }
}

TEST(DesktopPlacement, WritesSizesAndLevelsSafely) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sizeText({640.7, 360}), QStringLiteral("640 × 360"));
    EXPECT_EQ(sizeText({1280.5, 800}), QStringLiteral("1280 × 800"));
    EXPECT_EQ(sizeText({nan, inf}), QStringLiteral("0 × 0"));
    EXPECT_EQ(sizeText({1e300, 5}), QStringLiteral("0 × 5"));
    struct Number {
        double value;
        int whole;
    } numbers[] = {{0.5, 1}, {-0.5, -1}, {44.4, 44}, {nan, 0}, {inf, 0}, {-inf, 0}, {1e12, INT_MAX}, {-1e12, INT_MIN}};
    for (const Number& n : numbers) EXPECT_EQ(wholeNumber(n.value), n.whole) << n.value;
    struct Level {
        double level;
        double width;
    } levels[] = {{0, 2}, {-1, 2}, {0.5, 50}, {1.3, 100}, {nan, 2}};
    for (const Level& l : levels) EXPECT_DOUBLE_EQ(levelFillWidth(l.level, 100), l.width) << l.level;
}

// Each pick tile's tip names its kind with the article its name takes.
TEST(DesktopRules, TheTileTipsNameEachKindWithItsArticle) {
    struct Case {
        const char* title;
        bool selected;
        const char* tip;
    } cases[] = {
        {"Display", false, "Record a display"},
        {"Window", false, "Record a window"},
        {"Area", false, "Record an area"},
        {"Area", true, "Point at the area to record. Click again to stop."},
        {"Display", true, "Point at the display to record. Click again to stop."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopRules::tileTip(QString::fromUtf8(c.title), c.selected), QString::fromUtf8(c.tip)) << c.title;
}

}  // namespace
}  // namespace tessary
