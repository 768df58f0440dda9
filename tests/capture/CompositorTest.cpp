#include "capture/Compositor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace tessary;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[2], p[1], p[0]};
}

bool near(Rgb a, Rgb b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult isColor(const Frame& f, int x, int y, Rgb expected, int tolerance = 2) {
    Rgb p = at(f, x, y);
    if (near(p, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is (" << p.r << ", " << p.g << ", " << p.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Left half one colour, right half another: shows where the picture went and whether it was
// mirrored.
Frame halves(int w, int h, Rgb left, Rgb right) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = x < w / 2 ? left : right;
            std::uint8_t* p = f.pixel(x, y);
            p[0] = std::uint8_t(c.b);
            p[1] = std::uint8_t(c.g);
            p[2] = std::uint8_t(c.r);
            p[3] = 255;
        }
    return f;
}

constexpr Rgb kPlaceholder{26, 26, 28};
constexpr Rgb kRed{220, 30, 30}, kYellow{230, 220, 40}, kBlue{30, 40, 210}, kCyan{40, 200, 220};

}  // namespace

TEST(Compositor, CameraModeFillsItsCanvasAndFollowsTheFormat) {
    Compositor compositor;
    Layout layout;
    layout.mode = CaptureMode::camera;

    Frame canvas = compositor.compose(layout, Frame(), Frame());
    ASSERT_EQ(canvas.width(), 1080);
    ASSERT_EQ(canvas.height(), 1920);
    for (auto [x, y] : {std::pair{0, 0}, {1079, 1919}, {540, 960}, {0, 1919}})
        EXPECT_TRUE(isColor(canvas, x, y, kPlaceholder));

    layout.format = CanvasFormat::landscape;
    layout.mirrorCamera = false;
    const Frame camera = halves(640, 360, kRed, kBlue);
    canvas = compositor.compose(layout, camera, Frame());
    ASSERT_EQ(canvas.width(), 1920);
    ASSERT_EQ(canvas.height(), 1080);
    EXPECT_EQ(compositor.canvas(), Size(1920, 1080));
    EXPECT_TRUE(isColor(canvas, 10, 10, kRed));
    EXPECT_TRUE(isColor(canvas, 1910, 1070, kBlue));

    layout.format = CanvasFormat::vertical;
    canvas = compositor.compose(layout, camera, Frame());
    EXPECT_EQ(canvas.width(), 1080);
    EXPECT_EQ(canvas.height(), 1920);
    // A 16:9 camera filling a 9:16 canvas shows its middle: the seam of the halves is centred.
    EXPECT_TRUE(isColor(canvas, 500, 960, kRed));
    EXPECT_TRUE(isColor(canvas, 580, 960, kBlue));
}

TEST(Compositor, DualPanelsSitWhereTheLayoutSaysAndOnlyTheCameraIsMirrored) {
    Compositor compositor;
    const Frame screen = halves(1920, 1080, kRed, kYellow);
    const Frame camera = halves(1280, 720, kBlue, kCyan);
    struct Case {
        bool screenOnTop, mirror;
    };
    for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "screenOnTop " << c.screenOnTop << " mirror " << c.mirror);
        Layout layout;
        layout.split = 0.4;
        layout.screenOnTop = c.screenOnTop;
        layout.mirrorCamera = c.mirror;
        const Frame canvas = compositor.compose(layout, camera, screen);
        const int screenTop = c.screenOnTop ? 0 : 768, cameraTop = c.screenOnTop ? 768 : 0;
        const int screenBottom = screenTop + (c.screenOnTop ? 768 : 1152) - 1;
        const int cameraBottom = cameraTop + (c.screenOnTop ? 1152 : 768) - 1;
        // The screen is never mirrored: red stays on the left.
        for (int y : {screenTop, screenBottom}) {
            EXPECT_TRUE(isColor(canvas, 5, y, kRed));
            EXPECT_TRUE(isColor(canvas, 1074, y, kYellow));
        }
        const Rgb cameraLeft = c.mirror ? kCyan : kBlue, cameraRight = c.mirror ? kBlue : kCyan;
        for (int y : {cameraTop, cameraBottom}) {
            EXPECT_TRUE(isColor(canvas, 5, y, cameraLeft));
            EXPECT_TRUE(isColor(canvas, 1074, y, cameraRight));
        }
    }
}

TEST(Compositor, MissingSourceShowsThePlaceholderOverItsPanel) {
    Compositor compositor;
    Layout layout;
    const Frame camera = halves(1280, 720, kBlue, kBlue);
    const Frame canvas = compositor.compose(layout, camera, Frame());
    EXPECT_TRUE(isColor(canvas, 0, 0, kPlaceholder));
    EXPECT_TRUE(isColor(canvas, 1079, 959, kPlaceholder));
    EXPECT_TRUE(isColor(canvas, 0, 960, kBlue));
}

TEST(Compositor, AShrunkenPictureSitsOnABlurredDarkenedCopyOfItself) {
    Compositor compositor;
    Layout layout;
    layout.split = 0.4;  // screen panel 1080 × 768
    const Frame screen = halves(1920, 1080, kRed, kYellow);
    const Frame camera = halves(1280, 720, kBlue, kBlue);

    // Zoom 1 fills the panel: every pixel of it is picture.
    Frame canvas = compositor.compose(layout, camera, screen);
    for (int y : {0, 100, 767}) EXPECT_TRUE(isColor(canvas, 300, y, kRed));

    // Zoom 0 shows the whole screen, 1080 × 607.5, centred: bands above and below are fill.
    layout.screen.zoom = 0;
    canvas = compositor.compose(layout, camera, screen);
    EXPECT_TRUE(isColor(canvas, 100, 384, kRed));
    EXPECT_TRUE(isColor(canvas, 1000, 384, kYellow));
    const Rgb fill = at(canvas, 100, 20);
    // The fill is the picture's own colour, darker, not the background or placeholder.
    EXPECT_FALSE(near(fill, kPlaceholder, 10));
    EXPECT_GT(fill.r, 140);
    EXPECT_LT(fill.r, kRed.r);
    EXPECT_LT(fill.g, 40);
    const Rgb fillRight = at(canvas, 1000, 760);
    EXPECT_GT(fillRight.g, 140);
    EXPECT_LT(fillRight.g, kYellow.g);
    // The fill stays inside the screen panel.
    EXPECT_TRUE(isColor(canvas, 100, 770, kBlue));

    // Composing twice with the same inputs gives the same picture.
    const Frame again = compositor.compose(layout, camera, screen);
    for (int y = 0; y < 1920; y += 37) EXPECT_EQ(std::memcmp(canvas.row(y), again.row(y), 1080 * 4), 0) << y;
}

TEST(Compositor, PanelsWithoutAreaDrawNothing) {
    Compositor compositor;
    const Frame screen = halves(1920, 1080, kRed, kYellow);
    const Frame camera = halves(1280, 720, kBlue, kCyan);
    Layout layout;
    layout.split = 1;  // the screen takes the whole canvas, the camera panel has no height
    layout.mirrorCamera = false;
    Frame canvas = compositor.compose(layout, camera, screen);
    EXPECT_TRUE(isColor(canvas, 5, 1919, kRed));
    layout.split = std::numeric_limits<double>::quiet_NaN();
    canvas = compositor.compose(layout, camera, screen);
    EXPECT_TRUE(isColor(canvas, 540, 960, {10, 10, 13}));  // the background alone
}

TEST(Compositor, DesktopLayoutsGetALandscapeCanvas) {
    Compositor compositor;
    Layout layout;
    layout.mode = CaptureMode::desktop;
    const Frame canvas = compositor.compose(layout, Frame(), Frame());
    EXPECT_EQ(canvas.width(), 1920);
    EXPECT_EQ(canvas.height(), 1080);
    EXPECT_EQ(compositor.canvas(), Size(1920, 1080));
}

// The part of the camera picture that the canvas draws is all of it that the canvas reads: a
// picture that is grey inside the part (with the draw's one pixel around it) and magenta
// everywhere else leaves no magenta on the canvas. A picture that fills its panel gives a
// part smaller than itself; a shrunken one (its backdrop shows all) and desktop mode give all.
TEST(Compositor, TheShownCameraPartIsAllOfTheCameraThatTheCanvasDraws) {
    struct Case {
        const char* name;
        CaptureMode mode;
        bool mirror;
        double zoom;
        Point focus;
        bool whole;
    };
    const Case cases[] = {
        {"dual, mirrored", CaptureMode::dual, true, 1, {0.5, 0.5}, false},
        {"dual, zoomed to the top left", CaptureMode::dual, false, 2.5, {0.1, 0.2}, false},
        {"dual, mirrored, zoomed to the right", CaptureMode::dual, true, 3, {0.9, 0.6}, false},
        {"camera, zoomed to the bottom", CaptureMode::camera, true, 1.5, {0.4, 1}, false},
        {"dual, shrunk onto its backdrop", CaptureMode::dual, true, 0.5, {0.5, 0.5}, true},
        {"desktop", CaptureMode::desktop, true, 1, {0.5, 0.5}, true},
    };
    const Size size{1280, 720};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.mode = c.mode;
        layout.mirrorCamera = c.mirror;
        layout.camera.zoom = c.zoom;
        layout.camera.focus = c.focus;
        const Rect part = Compositor::shownCameraPart(layout, size, 1);
        EXPECT_EQ(part == Rect({0, 0}, size), c.whole);
        if (c.whole || c.mode == CaptureMode::desktop) continue;
        EXPECT_EQ(part, part.integral());

        Frame camera = Frame::allocate(int(size.width), int(size.height));
        for (int y = 0; y < camera.height(); ++y)
            for (int x = 0; x < camera.width(); ++x) {
                const bool inside = part.contains({x + 0.5, y + 0.5});
                std::uint8_t* p = camera.pixel(x, y);
                p[0] = inside ? 128 : 255;
                p[1] = inside ? 128 : 0;
                p[2] = inside ? 128 : 255;
                p[3] = 255;
            }
        Compositor compositor;
        const Frame canvas = compositor.compose(layout, camera, Frame());
        const Rect panel = layout.normalizedRect(Panel::camera)->denormalized(Rect({0, 0}, layout.canvasSize()));
        for (int y = int(panel.minY()); y < int(panel.maxY()); y += 3)
            for (int x = int(panel.minX()); x < int(panel.maxX()); x += 3)
                ASSERT_TRUE(isColor(canvas, x, y, {128, 128, 128}, 0));
    }
}

namespace {

// Pixels of every value at every place, so a row copied from the wrong canvas or drawn one row
// off shows.
Frame noise(int w, int h, std::uint32_t seed) {
    Frame f = Frame::allocate(w, h);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = f.row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            state = state * 1664525u + 1013904223u;
            p[0] = std::uint8_t(state >> 24);
            p[1] = std::uint8_t(state >> 16);
            p[2] = std::uint8_t(state >> 8);
            p[3] = 255;
        }
    }
    return f;
}

// The first row at which two canvases differ, or -1.
int firstDifferentRow(const Frame& a, const Frame& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 0;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0) return y;
    return -1;
}

}  // namespace

// A compositor that keeps its last canvas copies the panels whose pictures did not change, or
// draws into the last canvas when nobody holds it any more: the canvas must be the one a fresh
// compositor draws, at every split (fractional ones put a panel edge inside a row), either
// panel on top, with a shrunken picture on its blurred fill, when one source changes at a time,
// when the screen framing moves, and when a source goes missing and comes back. A canvas still
// held (a preview showing it, a recorder encoding it) never changes.
TEST(Compositor, AKeptCanvasGivesTheSamePictureAsDrawingAnew) {
    const Frame cameras[] = {noise(1280, 720, 1), noise(1280, 720, 2), noise(1280, 720, 3)};
    const Frame screens[] = {noise(1920, 1080, 4), noise(1920, 1080, 5)};
    struct Case {
        double split;
        bool screenOnTop;
        double cameraZoom;
    };
    const Case cases[] = {{0.5, true, 1}, {0.4, false, 1}, {0.41234, true, 1}, {1.0 / 3, false, 0.6}, {0.6789, true, 0}};
    struct Step {
        const char* name;
        int camera, screen;  // index, -1 for none
        double screenFocusX;
    };
    const Step steps[] = {
        {"first", 0, 0, 0.5},
        {"new camera", 1, 0, 0.5},
        {"new screen", 1, 1, 0.5},
        {"screen framing moves", 1, 1, 0.2},
        {"new camera again", 2, 1, 0.2},
        {"no screen", 2, -1, 0.2},
        {"screen back", 2, 0, 0.2},
        {"same pictures", 2, 0, 0.2},
    };
    for (const Case& c : cases)
        for (const bool holdsLast : {false, true}) {
            Compositor keeping;
            keeping.setKeepsLastCanvas(true);
            Frame held, heldCopy;
            for (const Step& step : steps) {
                SCOPED_TRACE(testing::Message()
                             << "split " << c.split << " screenOnTop " << c.screenOnTop << " camera zoom " << c.cameraZoom
                             << (holdsLast ? ", last canvas held" : "") << ", " << step.name);
                Layout layout;
                layout.split = c.split;
                layout.screenOnTop = c.screenOnTop;
                layout.camera.zoom = c.cameraZoom;
                layout.screen.zoom = 1.5;
                layout.screen.focus = {step.screenFocusX, 0.5};
                const Frame camera = step.camera < 0 ? Frame() : cameras[step.camera];
                const Frame screen = step.screen < 0 ? Frame() : screens[step.screen];
                const Frame kept = keeping.compose(layout, camera, screen);
                Compositor fresh;
                EXPECT_EQ(firstDifferentRow(kept, fresh.compose(layout, camera, screen)), -1);
                if (held) {
                    EXPECT_EQ(firstDifferentRow(held, heldCopy), -1) << "a held canvas was drawn into";
                }
                if (holdsLast) {
                    held = kept;
                    heldCopy = kept.clone();
                }
            }
        }
}
