/*
 * Checks the desktop style: how it is read from and written to JSON, the rectangles it gives the
 * screen and the camera on a canvas, and how the last style is remembered in the settings. The
 * JSON tests cover defaults, older keys and refused values, and the geometry tests compare against
 * worked-out pixel positions. The remembering test runs as one sequence on a single settings file,
 * where each step relies on what the step before stored.
 */
#include "layout/DesktopStyle.h"

#include "platform/settings/Settings.h"
#include "support/RectNear.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary;

namespace {

// Reads a style that is expected to be valid. A failure is recorded with its error text, and the
// default style is returned so that the caller can go on; an ASSERT cannot be used in a function
// that returns a value.
DesktopStyle read(const char* json) {
    auto r = decodeJson<DesktopStyle>(std::string_view(json));
    EXPECT_TRUE(r) << json << ": " << (r ? "" : r.error().message());
    return r ? *r : DesktopStyle();
}

using test::expectRectNear;

}  // namespace

TEST(DesktopStyleJson, ReaderDefaultsAndLegacyKeys) {
    EXPECT_EQ(read("{}"), DesktopStyle());

    // Naming only a background, with no backgroundKind, is enough to select the gradient kind.
    DesktopStyle ocean = read(R"({"background":"ocean"})");
    EXPECT_EQ(ocean.backgroundKind, BackgroundKind::gradient);
    EXPECT_EQ(ocean.background, DesktopBackground::ocean);

    struct Case {
        const char* json;
        double shadowAmount;
        double zoomCameraScale;
    };
    // The boolean "shadow" only decides when there is no usable "shadowAmount": false gives 0 and
    // true gives 0.6. A number in "shadowAmount" wins over it, while a null lets it decide again.
    // The camera scale is read from "zoomCamera"; a key spelled like the field is ignored and
    // leaves 0.7.
    const Case cases[] = {
        {R"({"shadow":false})", 0, 0.7},
        {R"({"shadow":true})", 0.6, 0.7},
        {R"({"shadowAmount":0.3,"shadow":false})", 0.3, 0.7},
        {R"({"shadowAmount":null,"shadow":false})", 0, 0.7},
        {R"({"zoomCameraScale":0.5})", 0.6, 0.7},
        {R"({"zoomCamera":0.5})", 0.6, 0.5},
    };
    for (const Case& c : cases) {
        DesktopStyle s = read(c.json);
        EXPECT_EQ(s.shadowAmount, c.shadowAmount) << c.json;
        EXPECT_EQ(s.zoomCameraScale, c.zoomCameraScale) << c.json;
    }
    // A null does not clear the wallpaper but gives the default one.
    EXPECT_EQ(read(R"({"wallpaper":null})").wallpaper, "tessary:0");

    for (const char* bad : {R"({"corner":"centre"})", R"({"blur":"soft"})", R"({"cameraCrop":[1,2]})",
                            R"({"showsCamera":1})", R"({"shadow":"yes"})"})
        EXPECT_FALSE(decodeJson<DesktopStyle>(std::string_view(bad))) << bad;
}

TEST(DesktopStyleJson, WriterSkipsAbsentOptionalsAndUsesTheZoomCameraKey) {
    DesktopStyle s;
    s.wallpaper.reset();
    auto j = encodeJson(s);
    ASSERT_TRUE(j);
    EXPECT_FALSE(j->contains("wallpaper"));
    EXPECT_FALSE(j->contains("imagePath"));
    EXPECT_FALSE(j->contains("cameraCrop"));
    EXPECT_FALSE(j->contains("zoomCameraScale"));
    EXPECT_FALSE(j->contains("shadow"));
    EXPECT_EQ((*j)["zoomCamera"], 0.7);
    // The object keeps the order in which keys were written, so this also fixes the start of the
    // stored text.
    EXPECT_EQ(j->begin().key(), "backgroundKind");
    EXPECT_EQ(j->size(), 28u);  // 33 fields less the five empty optionals
    // An empty wallpaper is not written, and the reader fills the missing key, so it comes back as
    // the default and not as empty.
    EXPECT_EQ(decodeJson<DesktopStyle>(*j)->wallpaper, "tessary:0");

    DesktopStyle full;
    full.backgroundKind = BackgroundKind::image;
    full.imagePath = "/home/me/beach.jpg";
    full.cameraCrop = Rect(0.1, 0, 0.8, 1);
    full.cameraMirror = false;
    full.cameraRadius = 0.1;
    full.splitRatio = SplitRatio::automatic;
    full.color = {1, 0.5, 0.25, 0.75};
    auto text = encodeJsonText(full);
    ASSERT_TRUE(text);
    // The stored name is "auto", although the enum value is called automatic.
    EXPECT_NE(text->find(R"("splitRatio":"auto")"), std::string::npos);
    // A rectangle is stored as two pairs, the origin and then the size.
    EXPECT_NE(text->find(R"("cameraCrop":[[0.1,0.0],[0.8,1.0]])"), std::string::npos);
    EXPECT_EQ(*decodeJson<DesktopStyle>(std::string_view(*text)), full);
}

TEST(DesktopStyleGeometry, RectanglesOfTheStyle) {
    const Size landscape{1920, 1080}, vertical{1080, 1920};
    DesktopStyle s;
    // The bubble ends at x 1877 and y 1037, which leaves 43 pixels to the right and bottom edges.
    EXPECT_EQ(s.cameraRect(landscape), Rect(1596, 756, 281, 281));
    // The padded area is 1768.8 by 928.8. A 16:9 picture fitted into it is 1651.2 wide and starts
    // at 134.4, 75.6; rounding outwards to whole pixels gives 134 to 1786 and 75 to 1005.
    EXPECT_EQ(s.screenRect(landscape, {1920, 1080}), Rect(134, 75, 1652, 930));
    s.avoidEmptyArea = true;
    // Now the whole padded area is used instead of the picture's own shape: 1920 and 1080, each
    // less twice 75.6.
    expectRectNear(s.screenRect(landscape, {1920, 1080}), Rect(75.6, 75.6, 1768.8, 928.8));
    s.avoidEmptyArea = false;
    // A content size of zero has no shape to fit, so the result is again the whole padded area.
    expectRectNear(s.screenRect(landscape, {0, 0}), Rect(75.6, 75.6, 1768.8, 928.8));

    DesktopStyle wide;
    wide.cameraAspect = CameraAspect::wide;
    wide.cameraSize = 0.7;
    wide.corner = BubbleCorner::bottomLeft;
    // The width is about 0.6 of the canvas, not 0.7, and the gaps to the left and below are the
    // same 43 pixels as before.
    EXPECT_EQ(wide.cameraRect(landscape), Rect(43, 388, 1153, 649));
    wide.showsCamera = false;
    EXPECT_FALSE(wide.cameraRect(landscape));

    struct SplitCase {
        const char* name;
        Size canvas;
        bool flip, padded;
        Rect screen, camera;
    };
    // The screen takes 0.7 of a landscape canvas (1344 of 1920) and 0.6 of a vertical one (1152 of
    // 1920). Flipping swaps the places but keeps both sizes. With padding, the gap between the
    // panels is 37.8, half the outer margin, and the remaining 1731 pixels are shared as 1212 and
    // 519.
    const SplitCase splits[] = {
        {"side by side", landscape, false, false, Rect(0, 0, 1344, 1080), Rect(1344, 0, 576, 1080)},
        {"flipped", landscape, true, false, Rect(576, 0, 1344, 1080), Rect(0, 0, 576, 1080)},
        {"padded", landscape, false, true, Rect(75.6, 75.6, 1212, 928.8), Rect(1325.4, 75.6, 519, 928.8)},
        {"vertical", vertical, false, false, Rect(0, 0, 1080, 1152), Rect(0, 1152, 1080, 768)},
        {"vertical flipped", vertical, true, false, Rect(0, 768, 1080, 1152), Rect(0, 0, 1080, 768)},
    };
    for (const SplitCase& c : splits) {
        SCOPED_TRACE(c.name);
        DesktopStyle split;
        split.flipSplit = c.flip;
        split.splitPadded = c.padded;
        auto [screen, camera] = split.splitRects(c.canvas);
        expectRectNear(screen, c.screen);
        expectRectNear(camera, c.camera);
    }
    DesktopStyle splitLayout;
    splitLayout.cameraLayout = CameraLayout::split;
    // In the split layout the screen fills its panel, and the picture's shape no longer matters.
    EXPECT_EQ(splitLayout.screenRect(landscape, {1920, 1080}), Rect(0, 0, 1344, 1080));

    DesktopStyle round;
    round.shape = BubbleShape::rounded;
    EXPECT_EQ(round.cameraRoundness(), 0.24);
    // A radius of 0 is a value that was set, so it overrides the 0.24 of the rounded shape.
    round.cameraRadius = 0;
    EXPECT_EQ(round.cameraRoundness(), 0);
    EXPECT_EQ(title(DesktopBackground::midnight), "Midnight");
}

TEST(DesktopStyleRemembered, StoresWithoutCropAndSwallowsErrors) {
    QTemporaryDir dir;
    Settings settings(dir.filePath("settings.json"));
    EXPECT_FALSE(DesktopStyle::remembered(settings));

    DesktopStyle s;
    s.cameraCrop = Rect(0.2, 0.2, 0.5, 0.5);
    s.padding = 0.1;
    DesktopStyle::remember(s, settings);
    ASSERT_TRUE(settings.string("desktopLook"));
    auto back = DesktopStyle::remembered(settings);
    ASSERT_TRUE(back);
    // The crop is dropped on storing while the padding survives.
    EXPECT_FALSE(back->cameraCrop);
    EXPECT_EQ(back->padding, 0.1);

    // A style that cannot be encoded leaves the remembered one alone.
    DesktopStyle broken;
    broken.blur = std::numeric_limits<double>::quiet_NaN();
    DesktopStyle::remember(broken, settings);
    // The NaN blur cannot be encoded, and remember has no result to report that with; the earlier
    // style simply stays.
    EXPECT_EQ(DesktopStyle::remembered(settings)->padding, 0.1);

    // Text that is not a style, and then a value that is not text, both give the same empty answer
    // as a setting that was never stored.
    settings.setString("desktopLook", "not a style");
    EXPECT_FALSE(DesktopStyle::remembered(settings));
    settings.setInteger("desktopLook", 3);
    EXPECT_FALSE(DesktopStyle::remembered(settings));
}
