#include "capture/DesktopCompositor.h"

#include "capture/Compositor.h"
#include "layout/Layout.h"
#include "layout/Wallpapers.h"
#include "platform/image/ImageOps.h"
#include "platform/vision/PersonSegmenter.h"
#include "support/PixelCompare.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace tessary {
namespace {

using test::samePixels;

constexpr Size fullCanvas{1920, 1080};
constexpr Size smallCanvas{480, 270};

Frame solid(int w, int h, Color c) {
    Frame f = Frame::allocate(w, h);
    image::fill(f, c);
    return f;
}

// Left half one colour, right half another.
Frame halves(int w, int h, Color left, Color right) {
    Frame f = solid(w, h, left);
    image::fillRect(f, Rect(w / 2, 0, w - w / 2, h), right);
    return f;
}

struct Px {
    int b, g, r, a;
};
Px px(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}
bool near(Px p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
std::string str(Px p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a) + ")";
}

DesktopStyle colorStyle(RGBA color = {0, 0, 0, 1}) {
    DesktopStyle s;
    s.backgroundKind = BackgroundKind::color;
    s.color = color;
    return s;
}

DesktopStyle gradientStyle(DesktopBackground b, double blur = 0) {
    DesktopStyle s;
    s.backgroundKind = BackgroundKind::gradient;
    s.background = b;
    s.blur = blur;
    return s;
}

TEST(DesktopBackdrop, ColourIgnoresBlurAndTinyBlursAreSharp) {
    DesktopCompositor c;
    DesktopStyle style = colorStyle({0.2, 0.4, 0.6, 1});
    style.blur = 0.8;
    for (int i = 0; i < 3; ++i) {
        bool kept = false;
        const Frame f = c.backdrop(style, smallCanvas, &kept);
        ASSERT_FALSE(f.isNull());
        EXPECT_TRUE(kept);
        EXPECT_TRUE(near(px(f, 0, 0), 51, 102, 153, 1)) << str(px(f, 0, 0));
        EXPECT_TRUE(near(px(f, 479, 269), 51, 102, 153, 1));
    }
    EXPECT_EQ(c.backdropKeys().size(), 1u);
    EXPECT_EQ(c.pendingCount(), 0u);

    DesktopCompositor d;
    bool kept = false;
    const Frame sharp = d.backdrop(gradientStyle(DesktopBackground::ocean, 0.004), smallCanvas, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(d.backdropKeys(), (std::vector<std::string>{"bg-g:ocean-480x270"}));
    EXPECT_TRUE(samePixels(sharp, d.backdrop(gradientStyle(DesktopBackground::ocean), smallCanvas)));
}

TEST(DesktopBackdrop, BlurredBackgroundIsKeptOnTheThirdRequest) {
    DesktopCompositor c;
    const DesktopStyle style = gradientStyle(DesktopBackground::sunset, 0.5);
    bool kept = true;
    const Frame first = c.backdrop(style, smallCanvas, &kept).clone();
    EXPECT_FALSE(kept);
    c.backdrop(style, smallCanvas, &kept);
    EXPECT_FALSE(kept);
    EXPECT_EQ(c.backdropKeys().size(), 1u);  // the sharp picture only
    EXPECT_EQ(c.pendingCount(), 1u);
    const Frame third = c.backdrop(style, smallCanvas, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(c.backdropKeys().size(), 2u);
    EXPECT_EQ(c.pendingCount(), 0u);
    const Frame fourth = c.backdrop(style, smallCanvas, &kept);
    EXPECT_TRUE(kept);
    EXPECT_EQ(fourth.data(), third.data());
    EXPECT_TRUE(samePixels(first, third));
    // The blurred picture is not the sharp one.
    EXPECT_FALSE(samePixels(third, c.backdrop(gradientStyle(DesktopBackground::sunset), smallCanvas)));
}

TEST(DesktopBackdrop, FourMostRecentlyUsedBackgroundsAreKept) {
    DesktopCompositor c;
    for (auto b : {DesktopBackground::aurora, DesktopBackground::sunset, DesktopBackground::ocean, DesktopBackground::mint,
                   DesktopBackground::candy})
        c.backdrop(gradientStyle(b), smallCanvas);
    EXPECT_EQ(c.backdropKeys(), (std::vector<std::string>{"bg-g:sunset-480x270", "bg-g:ocean-480x270", "bg-g:mint-480x270",
                                                          "bg-g:candy-480x270"}));
    c.backdrop(gradientStyle(DesktopBackground::mint), smallCanvas);
    EXPECT_EQ(c.backdropKeys(), (std::vector<std::string>{"bg-g:sunset-480x270", "bg-g:ocean-480x270", "bg-g:candy-480x270",
                                                          "bg-g:mint-480x270"}));
}

TEST(DesktopBackdrop, PicturesAndFallbacks) {
    DesktopCompositor c;
    const auto colors = DesktopCompositor::gradientColors(DesktopBackground::aurora);
    // Top-left corner in the first colour, bottom-right in the second.
    const Frame gradient = c.backdrop(gradientStyle(DesktopBackground::aurora), smallCanvas);
    EXPECT_TRUE(near(px(gradient, 0, 0), int(colors[0].red * 255), int(colors[0].green * 255), int(colors[0].blue * 255), 2));
    EXPECT_TRUE(
        near(px(gradient, 479, 269), int(colors[1].red * 255), int(colors[1].green * 255), int(colors[1].blue * 255), 2));

    DesktopStyle missing = gradientStyle(DesktopBackground::aurora);
    missing.backgroundKind = BackgroundKind::image;
    missing.imagePath = "/no/such/picture.png";
    EXPECT_TRUE(samePixels(c.backdrop(missing, smallCanvas), gradient));
    missing.backgroundKind = BackgroundKind::wallpaper;
    missing.wallpaper = "/no/such/wallpaper.jpg";
    EXPECT_TRUE(samePixels(c.backdrop(missing, smallCanvas), gradient));

    // A pipe, a device or a folder named as the picture is never opened for reading (a pipe's
    // open would wait for a writer for ever): the gradient stands in, as for a missing file.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        DesktopCompositor fresh;
        DesktopStyle named = gradientStyle(DesktopBackground::aurora);
        named.backgroundKind = BackgroundKind::image;
        named.imagePath = path.toStdString();
        EXPECT_TRUE(samePixels(fresh.backdrop(named, smallCanvas), gradient));
        named.backgroundKind = BackgroundKind::wallpaper;
        named.wallpaper = path.toStdString();
        EXPECT_TRUE(samePixels(fresh.backdrop(named, smallCanvas), gradient));
    }

    DesktopStyle studio;
    studio.wallpaper = "tessary:4";
    EXPECT_TRUE(samePixels(c.backdrop(studio, smallCanvas), Wallpapers::image("tessary:4", smallCanvas)));
}

TEST(DesktopLayerCache, KeptOnTheThirdRequestAndEmptiedWhenFull) {
    DesktopCompositor c;
    const Rect first(10, 10, 40, 30);
    const PlacedLayer a = c.mask(first, 6);
    EXPECT_EQ(c.cachedLayerCount(), 0u);
    c.mask(first, 6);
    const PlacedLayer kept = c.mask(first, 6);
    EXPECT_EQ(c.cachedLayerCount(), 1u);
    EXPECT_EQ(c.mask(first, 6).frame.data(), kept.frame.data());
    EXPECT_EQ(kept.origin, (Point{10, 10}));
    EXPECT_EQ(px(kept.frame, 20, 15).a, 255);
    EXPECT_EQ(px(kept.frame, 0, 0).a, 0);  // the rounded corner

    // 61 kept layers fit; the 62nd empties the cache first.
    for (int i = 1; i < 61; ++i)
        for (int n = 0; n < 3; ++n) c.mask(Rect(i, 0, 8, 8), 2);
    EXPECT_EQ(c.cachedLayerCount(), 61u);
    for (int n = 0; n < 3; ++n) c.mask(Rect(100, 0, 8, 8), 2);
    EXPECT_EQ(c.cachedLayerCount(), 1u);

    // Request counts: 201 keys fit; the next count empties them first.
    DesktopCompositor d;
    for (int i = 0; i < 201; ++i) d.mask(Rect(i, 0, 4, 4), 1);
    EXPECT_EQ(d.pendingCount(), 201u);
    d.mask(Rect(0, 50, 4, 4), 1);
    EXPECT_EQ(d.pendingCount(), 1u);
    // A key whose count was lost starts again: two more requests are recipes.
    d.mask(Rect(5, 0, 4, 4), 1);
    d.mask(Rect(5, 0, 4, 4), 1);
    EXPECT_EQ(d.cachedLayerCount(), 0u);
    d.mask(Rect(5, 0, 4, 4), 1);
    EXPECT_EQ(d.cachedLayerCount(), 1u);
}

TEST(DesktopShadow, QuantisedAmountFallsDownAndAnglesRoundToFiveDegrees) {
    const Rect rect(400, 200, 400, 300);
    {
        DesktopCompositor c;
        DesktopStyle s;
        s.shadowAmount = 0.52;
        const PlacedLayer a = c.shadow(rect, 18, 1, s);
        c.shadow(rect, 18, 1, s);
        s.shadowAmount = 0.5;  // the same key: this third request keeps it
        const PlacedLayer b = c.shadow(rect, 18, 1, s);
        EXPECT_EQ(c.cachedLayerCount(), 1u);
        // The same shadow (the kept one trimmed to where it is not transparent).
        auto alphaAt = [](const PlacedLayer& l, double x, double y) {
            const Rect own(l.origin, l.frame.size());
            return own.contains({x, y}) ? px(l.frame, int(x - l.origin.x), int(y - l.origin.y)).a : 0;
        };
        for (double y = a.origin.y; y < a.origin.y + a.frame.height(); y += 37)
            for (double x = a.origin.x; x < a.origin.x + a.frame.width(); x += 41)
                ASSERT_EQ(alphaAt(a, x, y), alphaAt(b, x, y)) << x << "," << y;
        // Classic, amount 0.5, unit 1: the soft part falls 25 pixels, so below is darker than
        // the same distance above.
        const int x = int(rect.midX() - a.origin.x);
        const int below = px(a.frame, x, int(rect.maxY() + 60 - a.origin.y)).a;
        const int above = px(a.frame, x, int(rect.minY() - 60 - a.origin.y)).a;
        EXPECT_GT(below, above + 10) << below << " " << above;
    }
    {
        DesktopCompositor c;
        DesktopStyle s;
        s.shadowStyle = ShadowStyle::directional;
        s.shadowAngle = 92;
        c.shadow(rect, 18, 1, s);
        c.shadow(rect, 18, 1, s);
        s.shadowAngle = 90;
        const PlacedLayer down = c.shadow(rect, 18, 1, s);
        EXPECT_EQ(c.cachedLayerCount(), 1u);
        // Straight down: mirror-symmetric about the card's vertical axis.
        const int y = int(rect.maxY() + 40 - down.origin.y);
        for (int d : {50, 150, 220}) {
            const int l = px(down.frame, int(rect.midX() - d - down.origin.x), y).a;
            const int r = px(down.frame, int(rect.midX() + d - down.origin.x) - 1, y).a;
            EXPECT_NEAR(l, r, 1) << d;
        }
    }
}

// A desktop layout whose backdrop is black, without shadow, camera or inset unless set.
Layout plainDesktop() {
    Layout layout;
    layout.mode = CaptureMode::desktop;
    layout.mirrorCamera = false;
    layout.desktop = colorStyle();
    layout.desktop.shadowAmount = 0;
    layout.desktop.showsCamera = false;
    return layout;
}

TEST(DesktopCompositor, InsetFrameShrinksThePictureByTenPixelsAndTheRadiusBySix) {
    DesktopCompositor c;
    DesktopStyle style = plainDesktop().desktop;
    style.inset = true;
    const Frame white = solid(1920, 1080, {1, 1, 1, 1});
    const DesktopLayers layers = c.desktopLayers(style, fullCanvas, white, {}, {}, {}, false, std::nullopt, 1, false);
    // The card is (134, 75, 1652, 930); the picture sits 10 pixels inside it.
    EXPECT_EQ(layers.screenRect, Rect(144, 85, 1632, 910));
    const Frame& f = layers.base;
    EXPECT_TRUE(near(px(f, 139, 540), 56, 56, 56, 4)) << str(px(f, 139, 540));  // white 0.22 over black
    EXPECT_TRUE(near(px(f, 150, 540), 255, 255, 255, 1));
    EXPECT_TRUE(near(px(f, 100, 540), 0, 0, 0, 0));
    // Inner corner radius 12 (not 18): (148, 89) is inside it, (145, 86) outside.
    EXPECT_GT(px(f, 148, 89).r, 200) << str(px(f, 148, 89));
    EXPECT_LT(px(f, 145, 86).r, 120) << str(px(f, 145, 86));
}

TEST(DesktopCompositor, LiveCanvasShowsWallpaperCardShadowAndMirroredBubble) {
    DesktopCompositor c;
    Layout layout;
    layout.mode = CaptureMode::desktop;
    layout.mirrorCamera = true;
    const Frame screen = halves(1920, 1080, {0, 1, 0, 1}, {0, 0, 1, 1});
    const Frame camera = halves(640, 480, {1, 0, 0, 1}, {1, 1, 0, 1});
    const Frame wallpaper = Wallpapers::image("tessary:0", fullCanvas);
    Frame first = Frame::allocate(1920, 1080);
    c.composeDesktop(layout, camera, screen, first);

    // The wallpaper at the corner, darkened only by the far tail of the card's shadow.
    EXPECT_TRUE(near(px(first, 10, 10), px(wallpaper, 10, 10).r, px(wallpaper, 10, 10).g, px(wallpaper, 10, 10).b, 5));
    EXPECT_TRUE(near(px(first, 300, 540), 0, 255, 0, 1)) << str(px(first, 300, 540));
    EXPECT_TRUE(near(px(first, 1500, 300), 0, 0, 255, 1));
    // Outside the card's rounded corner the wallpaper (with shadow) shows.
    EXPECT_FALSE(near(px(first, 135, 76), 0, 255, 0, 40));
    // The shadow darkens the wallpaper below the card.
    const Px under = px(first, 960, 1030), plain = px(wallpaper, 960, 1030);
    EXPECT_LT(under.r + under.g + under.b, plain.r + plain.g + plain.b - 30);
    // The bubble (1596, 756, 281, 281), mirrored: yellow on the left, red on the right.
    EXPECT_TRUE(near(px(first, 1650, 896), 255, 255, 0, 2)) << str(px(first, 1650, 896));
    EXPECT_TRUE(near(px(first, 1820, 896), 255, 0, 0, 2)) << str(px(first, 1820, 896));
    EXPECT_FALSE(near(px(first, 1598, 758), 255, 255, 0, 40));  // round

    // Frames with kept layers look like the first ones made from recipes.
    Frame later = Frame::allocate(1920, 1080);
    for (int i = 0; i < 4; ++i) c.composeDesktop(layout, camera, screen, later);
    EXPECT_LE(test::largestDifference(first, later), 3);
}

TEST(DesktopCompositor, MissingSourcesShowThePlaceholder) {
    DesktopCompositor c;
    Layout layout = plainDesktop();
    layout.desktop.showsCamera = true;
    Frame canvas = Frame::allocate(1920, 1080);
    c.composeDesktop(layout, {}, {}, canvas);
    // 16 × 10 content: the card is centred in the padded area.
    EXPECT_TRUE(near(px(canvas, 960, 540), 26, 26, 28, 1)) << str(px(canvas, 960, 540));
    EXPECT_TRUE(near(px(canvas, 1736, 896), 26, 26, 28, 1));  // the bubble
    EXPECT_TRUE(near(px(canvas, 5, 5), 0, 0, 0, 0));
}

TEST(DesktopCompositor, CutoutWithoutASegmentationEngineShowsTheWholePicture) {
    DesktopCompositor c;
    const Frame red = solid(640, 480, {1, 0, 0, 1});
    const Frame person = c.personOnly(red);
    EXPECT_EQ(person.data(), red.data());

    Layout layout = plainDesktop();
    layout.desktop.showsCamera = true;
    layout.desktop.cameraLayout = CameraLayout::cutout;
    Frame canvas = Frame::allocate(1920, 1080);
    c.composeDesktop(layout, red, solid(1920, 1080, {1, 1, 1, 1}), canvas);
    // h = 505.44, w = 673.92, at the bottom right: (1246, 574, 674, 506), square corners.
    EXPECT_TRUE(near(px(canvas, 1583, 827), 255, 0, 0, 0));
    EXPECT_TRUE(near(px(canvas, 1247, 575), 255, 0, 0, 0));
    EXPECT_TRUE(near(px(canvas, 1918, 1078), 255, 0, 0, 0));
    EXPECT_TRUE(near(px(canvas, 1244, 827), 255, 255, 255, 0));  // the card beside it

    // No camera picture: the cut-out is left out.
    c.composeDesktop(layout, {}, solid(1920, 1080, {1, 1, 1, 1}), canvas);
    EXPECT_TRUE(near(px(canvas, 1900, 1070), 0, 0, 0, 0));

    EXPECT_FALSE(PersonSegmenter::create()->isAvailable());
}

TEST(DesktopCompositor, PersonMaskKeepsOnlyThePerson) {
    DesktopCompositor c;
    const Frame red = solid(200, 100, {1, 0, 0, 1});
    // A quarter-size mask: the left half is the person.
    Frame mask = solid(50, 25, {0, 0, 0, 0});
    image::fillRect(mask, Rect(0, 0, 25, 25), {1, 1, 1, 1});
    Frame out = Frame::allocate(200, 100);
    c.applyPersonMask(red, mask, out);
    EXPECT_EQ(px(out, 20, 50).a, 255);
    EXPECT_EQ(px(out, 20, 50).r, 255);
    EXPECT_EQ(px(out, 180, 50).a, 0);
    EXPECT_GT(px(out, 100, 50).a, 0);  // a soft edge
    EXPECT_LT(px(out, 100, 50).a, 255);
}

TEST(DesktopCompositor, EditorLayersDrawHalfAboveCamerasTwiceAndFadeSilentOnes) {
    DesktopCompositor c;
    DesktopStyle style = plainDesktop().desktop;
    style.showsCamera = true;
    const Frame red = solid(320, 320, {1, 0, 0, 1});
    const Frame white = solid(1920, 1080, {1, 1, 1, 1});
    DesktopGeometry g = DesktopGeometry::base(style, fullCanvas, {1920, 1080}, 1);
    ASSERT_EQ(g.cameras.size(), 1u);
    g.cameras[0].above = 0.5;
    const Point centre = g.cameras[0].rect.center();
    const DesktopLayers layers = c.desktopLayers(style, fullCanvas, white, {}, red, {}, false, g, 1, false);
    // Over the card at half opacity; under it at full opacity, seen once the card is hidden.
    ASSERT_TRUE(layers.camera.has_value());
    const Px over = px(layers.camera->frame, int(centre.x), int(centre.y));
    EXPECT_NEAR(over.a, 128, 2);
    EXPECT_NEAR(over.r, 128, 2);
    g.screenAlpha = 0;
    const DesktopLayers bare = c.desktopLayers(style, fullCanvas, white, {}, red, {}, false, g, 1, false);
    EXPECT_TRUE(near(px(bare.base, int(centre.x), int(centre.y)), 255, 0, 0, 0));

    // Voice level 0 hides a camera marked hidesInSilence in the editor.
    g = DesktopGeometry::base(style, fullCanvas, {1920, 1080}, 1);
    ASSERT_TRUE(g.cameras[0].hidesInSilence);
    const DesktopLayers silent = c.desktopLayers(style, fullCanvas, white, {}, red, {}, false, g, 0, false);
    EXPECT_FALSE(silent.camera.has_value());
    const DesktopLayers talking = c.desktopLayers(style, fullCanvas, white, {}, red, {}, false, g, 1, false);
    ASSERT_TRUE(talking.camera.has_value());
    EXPECT_TRUE(near(px(talking.camera->frame, int(centre.x), int(centre.y)), 255, 0, 0, 0));
    // Live, it is always drawn.
    Layout layout = plainDesktop();
    layout.desktop = style;
    Frame canvas = Frame::allocate(1920, 1080);
    c.composeDesktop(layout, red, white, canvas);
    EXPECT_TRUE(near(px(canvas, int(centre.x), int(centre.y)), 255, 0, 0, 0));
}

TEST(DesktopCompositor, SeparateCardAndItsTurn) {
    DesktopCompositor c;
    DesktopStyle style = plainDesktop().desktop;
    style.shadowAmount = 0.6;
    const Frame white = solid(1920, 1080, {1, 1, 1, 1});
    DesktopGeometry g = DesktopGeometry::base(style, fullCanvas, {1920, 1080}, 1);
    const DesktopLayers layers = c.desktopLayers(style, fullCanvas, white, {}, {}, {}, false, g, 1, true);
    ASSERT_TRUE(layers.card.has_value());
    EXPECT_EQ(layers.card->origin, (Point{-576, -324}));
    EXPECT_EQ(layers.card->frame.width(), 3072);
    EXPECT_TRUE(near(px(layers.base, 960, 540), 0, 0, 0, 0));  // the card is not on the base
    EXPECT_TRUE(near(px(layers.card->frame, 960 + 576, 540 + 324), 255, 255, 255, 0));
    EXPECT_EQ(px(layers.card->frame, 10, 10).a, 0);
    EXPECT_EQ(layers.screenRect, g.screen);

    // A turn below the thresholds leaves the card alone; a real one warps it.
    g.tilt = Tilt{0.005, 0, 0, 1.0004};
    EXPECT_EQ(DesktopCompositor::turned(*layers.card, g, fullCanvas).frame.data(), layers.card->frame.data());
    g.tilt = Tilt{20, 0, 0, 1};
    const PlacedLayer turned = DesktopCompositor::turned(*layers.card, g, fullCanvas);
    ASSERT_NE(turned.frame.data(), layers.card->frame.data());
    EXPECT_EQ(turned.frame.size(), fullCanvas);
    EXPECT_EQ(turned.origin, (Point{0, 0}));
    EXPECT_EQ(px(turned.frame, 960, 540).a, 255);  // the centre stays on the card
    // The edges move: the card's left edge column at mid-height is no longer where it was.
    const Point edge = g.tilt.project({134, 540}, g.screen.center(), 1.5 * 1920);
    EXPECT_GT(std::abs(edge.x - 134), 5);

    // No visible card: no card layer, and the geometry's rectangle.
    g.tilt = Tilt{};
    g.screenAlpha = 0.005;
    const DesktopLayers hidden = c.desktopLayers(style, fullCanvas, white, {}, {}, {}, false, g, 1, true);
    EXPECT_FALSE(hidden.card.has_value());
    EXPECT_EQ(hidden.screenRect, g.screen);
}

// A split whose screen half (0, 0, 1344, 1080) shows the whole of a 16:9 picture: 1344 × 756,
// centred, with room above and below.
Layout letterboxedSplit() {
    Layout layout = plainDesktop();
    layout.desktop.showsCamera = true;
    layout.desktop.cameraLayout = CameraLayout::split;
    layout.screen.zoom = 0;
    return layout;
}

TEST(DesktopCompositor, PictureSmallerThanItsPlaceSitsOnTheLetterboxFill) {
    DesktopCompositor c;
    const Layout layout = letterboxedSplit();
    const Frame green = solid(1920, 1080, {0, 1, 0, 1});
    Frame canvas = Frame::allocate(1920, 1080);
    c.composeDesktop(layout, {}, green, canvas);
    EXPECT_TRUE(near(px(canvas, 600, 540), 0, 255, 0, 0));
    EXPECT_TRUE(near(px(canvas, 600, 40), 0, 0, 0, 0));  // nothing under it: the backdrop

    Rect filled;
    c.setLetterboxFill([&](const Frame& picture, const Rect& target, const Rect& clip, const Frame& dst) {
        EXPECT_EQ(picture.data(), green.data());
        filled = filled.isEmpty() ? target : filled;
        image::fillRect(dst, clip, {1, 0, 1, 1});
    });
    c.composeDesktop(layout, {}, green, canvas);
    EXPECT_TRUE(near(px(canvas, 600, 540), 0, 255, 0, 0));
    EXPECT_TRUE(near(px(canvas, 600, 40), 255, 0, 255, 0)) << str(px(canvas, 600, 40));
    EXPECT_TRUE(near(px(canvas, 600, 1040), 255, 0, 255, 0));
    EXPECT_EQ(filled.size, (Size{1344, 1080}));
}

TEST(DesktopCompositor, NonFiniteOrHugeGeometryIsLeftUndrawn) {
    DesktopCompositor c;
    DesktopStyle style = plainDesktop().desktop;
    DesktopGeometry g = DesktopGeometry::base(style, smallCanvas, {16, 10}, 1);
    g.screen = Rect(std::nan(""), 0, 100, 100);
    CameraPlacement p;
    p.rect = Rect(0, 0, 1e12, 50);
    g.cameras.push_back(p);
    const DesktopLayers layers = c.desktopLayers(style, smallCanvas, {}, {}, {}, {}, false, g, 1, false);
    ASSERT_FALSE(layers.base.isNull());
    EXPECT_TRUE(near(px(layers.base, 10, 10), 0, 0, 0, 0));
    EXPECT_TRUE(c.mask(Rect(0, 0, 10, 10), std::nan("")).frame.isNull());
    EXPECT_TRUE(c.shadow(Rect(0, 0, std::numeric_limits<double>::infinity(), 10), 2, 1, style).frame.isNull());
}

TEST(DesktopCompositor, CompositorDrawsDesktopLayoutsWithItsBlurredLetterboxFill) {
    Compositor compositor;
    const Layout layout = letterboxedSplit();
    const Frame green = solid(1920, 1080, {0, 1, 0, 1});
    const Frame canvas = compositor.compose(layout, {}, green);
    ASSERT_EQ(canvas.size(), fullCanvas);
    EXPECT_TRUE(near(px(canvas, 600, 540), 0, 255, 0, 0));
    // Above and below the whole picture: its blurred, darkened copy, not the black backdrop.
    const Px above = px(canvas, 600, 40);
    EXPECT_GT(above.g, 100) << str(above);
    EXPECT_LT(above.g, 250) << str(above);
    EXPECT_TRUE(near(px(canvas, 1600, 540), 26, 26, 28, 1));  // the camera half: placeholder
}

}  // namespace
}  // namespace tessary
