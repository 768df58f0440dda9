/*
 * Checks the layout as a whole: its JSON form, the output settings stored in the same manner, the
 * rectangles of the screen and camera panels, and the placing of a picture inside a panel. The
 * JSON tests pin down which keys may be missing and which error a bad value gives. The geometry
 * tests run from the panel rectangles to the scale, origin and focus of the picture within a
 * panel, including inputs with no size or no finite value.
 */
#include "layout/Layout.h"
#include "layout/OutputSettings.h"
#include "support/RectNear.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace tessary;

namespace {

using test::expectRectNear;

}  // namespace

TEST(LayoutJson, MissingKeysTakeDefaultsAndBadValuesFailTheRead) {
    auto empty = decodeJson<Layout>(std::string_view("{}"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, Layout());

    // The null split is treated as missing, so only the mode differs from a default layout.
    auto desktop = decodeJson<Layout>(std::string_view(R"({"mode":"desktop","split":null})"));
    ASSERT_TRUE(desktop);
    Layout expected;
    expected.mode = CaptureMode::desktop;
    EXPECT_EQ(*desktop, expected);

    struct Case {
        const char* json;
        JsonError::Kind kind;
    };
    // Top-level keys may be left out, but a framing must be complete: a zoom without a focus, or a
    // focus without a zoom, is a missing key. An unknown enum name is told apart from a value of
    // the wrong type, and the error of the nested desktop style keeps its kind.
    const Case failing[] = {
        {R"({"mode":"studio"})", JsonError::Kind::unknownCase},
        {R"({"screen":{"zoom":1}})", JsonError::Kind::missingKey},
        {R"({"camera":{"focus":[0.5,0.5]}})", JsonError::Kind::missingKey},
        {R"({"split":"half"})", JsonError::Kind::wrongType},
        {R"({"split":1e999})", JsonError::Kind::malformed},  // JSON has no infinity
        {R"({"desktop":{"corner":"middle"}})", JsonError::Kind::unknownCase},
        {R"([])", JsonError::Kind::wrongType},
    };
    for (const Case& c : failing) {
        auto r = decodeJson<Layout>(std::string_view(c.json));
        // The error may only be read when the decode has failed, so a success has to end the test
        // here.
        ASSERT_FALSE(r) << c.json;
        EXPECT_EQ(r.error().kind, c.kind) << c.json << ": " << r.error().message();
    }
}

TEST(LayoutJson, WritesAllNineKeysInOrderAndReadsBackEqual) {
    Layout l;
    l.mode = CaptureMode::camera;
    l.split = 0.35;
    l.screenOnTop = false;
    l.camera = {2.5, {0.25, 0.75}};
    l.format = CanvasFormat::landscape;
    l.desktop.cameraCrop = Rect(0.1, 0.2, 0.5, 0.6);
    auto j = encodeJson(l);
    ASSERT_TRUE(j);
    std::vector<std::string> keys;
    // Walking the object gives the keys in stored order, which a comparison of whole objects might
    // not show.
    for (auto it = j->begin(); it != j->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"mode", "split", "screenOnTop", "mirrorCamera", "screen", "camera",
                                              "followPointer", "format", "desktop"}));
    EXPECT_EQ((*j)["camera"].dump(), R"({"zoom":2.5,"focus":[0.25,0.75]})");
    auto back = decodeJson<Layout>(*j);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l);
    EXPECT_EQ(*decodeJson<Layout>(*encodeJson(Layout())), Layout());
}

TEST(LayoutJson, NonFiniteNumbersNeverReachTheStoredForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Layout l;
    l.split = nan;
    EXPECT_EQ(encodeJson(l).error().kind, JsonError::Kind::nonFinite);
    // Starting again from a default layout leaves just one bad number in each case, so no case can
    // pass because of the one before.
    l = Layout();
    // The check has to reach numbers inside nested values too, here the focus of the screen
    // framing and next the padding of the desktop style.
    l.screen.focus.x = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeJsonText(l));
    l = Layout();
    l.desktop.padding = nan;
    EXPECT_FALSE(encodeJsonText(l));
}

TEST(OutputSettingsJson, EveryKeyIsRequired) {
    OutputSettings s;
    s.fps = 60;
    s.codec = OutputSettings::Codec::hevc;
    s.quality = OutputSettings::Quality::maximum;
    s.hideSelf = false;
    auto text = encodeJsonText(s);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"fps":60,"codec":"hevc","quality":"maximum","countdown":true,"showsCursor":true,"hideSelf":false})");
    EXPECT_EQ(*decodeJson<OutputSettings>(std::string_view(*text)), s);

    auto all = parseJson(*text);
    for (auto it = all->begin(); it != all->end(); ++it) {
        // The key is erased from a copy, because the loop is still walking the original object.
        Json partial = *all;
        partial.erase(it.key());
        EXPECT_FALSE(decodeJson<OutputSettings>(partial)) << "without " << it.key();
    }
    // All six keys are present, so only the unknown codec name can cause the failure.
    EXPECT_FALSE(decodeJson<OutputSettings>(std::string_view(
        R"({"fps":30,"codec":"av1","quality":"high","countdown":true,"showsCursor":true,"hideSelf":true})")));
}

TEST(LayoutGeometry, PanelRectangles) {
    struct Case {
        const char* name;
        Layout layout;
        std::optional<Rect> screen;
        std::optional<Rect> camera;
    };
    // The split is the height share of whichever panel is on top. Here that is the camera with
    // 0.3, and the screen gets the other 0.7; in the next layout the screen is on top and gets 0.4
    // itself.
    Layout dual;
    dual.split = 0.3;
    dual.screenOnTop = false;
    Layout dualScreenTop;
    dualScreenTop.split = 0.4;
    Layout camera;
    camera.mode = CaptureMode::camera;
    Layout desktop;
    desktop.mode = CaptureMode::desktop;
    Layout desktopNoCamera = desktop;
    desktopNoCamera.desktop.showsCamera = false;
    // The desktop rows are pixel rectangles on a 1920 by 1080 canvas divided by its size. The
    // screen has its whole padded area here, since no picture size is passed in to fit a shape.
    const Case cases[] = {
        {"dual camera on top", dual, Rect(0, 0.3, 1, 0.7), Rect(0, 0, 1, 0.3)},
        {"dual screen on top", dualScreenTop, Rect(0, 0, 1, 0.4), Rect(0, 0.4, 1, 0.6)},
        {"camera", camera, std::nullopt, Rect(0, 0, 1, 1)},
        {"desktop", desktop, Rect(75.6 / 1920, 75.6 / 1080, 1768.8 / 1920, 928.8 / 1080),
         Rect(1596.0 / 1920, 756.0 / 1080, 281.0 / 1920, 281.0 / 1080)},
        {"desktop without camera", desktopNoCamera, Rect(75.6 / 1920, 75.6 / 1080, 1768.8 / 1920, 928.8 / 1080), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = c.layout.normalizedRect(Panel::screen);
        auto cam = c.layout.normalizedRect(Panel::camera);
        // Both sides must agree on whether the panel exists before either rectangle is read.
        ASSERT_EQ(screen.has_value(), c.screen.has_value());
        ASSERT_EQ(cam.has_value(), c.camera.has_value());
        if (screen) expectRectNear(*screen, *c.screen);
        if (cam) expectRectNear(*cam, *c.camera);
    }
}

TEST(LayoutGeometry, ScreenRectAndCanvasOrientation) {
    Layout camera;
    camera.mode = CaptureMode::camera;
    // The camera mode shows no screen, so its rectangle is empty whatever the picture size.
    EXPECT_EQ(camera.screenRect({1920, 1080}), Rect());
    EXPECT_FALSE(camera.isLandscape());
    camera.format = CanvasFormat::landscape;
    EXPECT_TRUE(camera.isLandscape());
    EXPECT_EQ(camera.canvasSize(), Size(1920, 1080));

    Layout dual;
    dual.format = CanvasFormat::landscape;  // dual canvases are always vertical
    EXPECT_FALSE(dual.isLandscape());
    // On the vertical canvas of 1080 by 1920 the default layout gives the screen the upper half.
    expectRectNear(dual.screenRect({}), Rect(0, 0, 1080, 960));

    Layout desktop;
    desktop.mode = CaptureMode::desktop;
    EXPECT_TRUE(desktop.isLandscape());
    // With a picture size given, the desktop screen is fitted to 16:9 and rounded outwards to
    // whole pixels, unlike the padded area in the normalized case.
    EXPECT_EQ(desktop.screenRect({1920, 1080}), Rect(134, 75, 1652, 930));
}

TEST(Framer, PlacesAsTheRuleSays) {
    const Rect panel(0, 0, 1080, 960);
    const Size content{1920, 1080};
    // To cover the panel, the larger of the two ratios is needed: 960 / 1080 is about 0.889, while
    // 1080 / 1920 is only 0.5625.
    const double fill = 960.0 / 1080.0;

    // Zoom 1 covers the panel. The picture becomes 1706.67 wide, 626.67 more than the panel, and
    // the centred focus puts half of that, 313.33, beyond each side.
    Placement p = Framer::place(content, panel, {1, {0.5, 0.5}});
    EXPECT_DOUBLE_EQ(p.scale, fill);
    EXPECT_NEAR(p.size.width, 1706.6667, 1e-3);
    EXPECT_NEAR(p.size.height, 960, 1e-9);
    EXPECT_NEAR(p.origin.x, -313.3333, 1e-3);
    EXPECT_NEAR(p.origin.y, 0, 1e-9);
    EXPECT_EQ(p.focus, Point(0.5, 0.5));

    // Zoom 0 shows the whole picture at the smaller ratio. It is then 607.5 high, and the 352.5
    // pixels left over are split into 176.25 above and below.
    p = Framer::place(content, panel, {0, {0.5, 0.5}});
    EXPECT_DOUBLE_EQ(p.scale, 0.5625);
    EXPECT_NEAR(p.size.width, 1080, 1e-9);
    EXPECT_NEAR(p.size.height, 607.5, 1e-9);
    EXPECT_NEAR(p.origin.x, 0, 1e-9);
    EXPECT_NEAR(p.origin.y, 176.25, 1e-9);
    EXPECT_EQ(p.focus, Point(0.5, 0.5));

    // The zoom is limited to 4 times the covering scale. A focus in the corner would uncover the
    // panel, so it is moved inwards by half a panel: the picture is 3840 high, and 960 / 7680
    // gives a focus y of 0.125.
    p = Framer::place(content, panel, {10, {0, 0}});
    EXPECT_DOUBLE_EQ(p.scale, 4 * fill);
    EXPECT_NEAR(p.origin.x, 0, 1e-9);
    EXPECT_NEAR(p.origin.y, 0, 1e-9);
    EXPECT_NEAR(p.focus.x, 1080 / (2 * p.size.width), 1e-12);
    EXPECT_NEAR(p.focus.y, 960 / (2 * p.size.height), 1e-12);

    // Focus at the far corner: the bottom-right corner of the picture meets the panel's.
    p = Framer::place(content, Rect(100, 50, 1080, 960), {2, {1, 1}});
    // The panel does not start at zero, so its own origin is part of the sum: 100 + 1080 is 1180,
    // and below 50 + 960 is 1010.
    EXPECT_NEAR(p.origin.x + p.size.width, 1180, 1e-9);
    EXPECT_NEAR(p.origin.y + p.size.height, 1010, 1e-9);
}

TEST(Framer, DegenerateAndNonFiniteInputsGiveAUsablePlacement) {
    const Framing framing{1, {0.2, 0.8}};
    // With a width of zero no ratio can be formed. The picture then keeps scale 1, starts at the
    // panel's origin and keeps the focus it was given.
    const Placement zeroContent = Framer::place({0, 1080}, Rect(10, 20, 100, 100), framing);
    EXPECT_EQ(zeroContent.scale, 1);
    EXPECT_EQ(zeroContent.origin, Point(10, 20));
    EXPECT_EQ(zeroContent.focus, Point(0.2, 0.8));
    const Placement zeroPanel = Framer::place({640, 480}, Rect(5, 5, 0, 100), framing);
    EXPECT_EQ(zeroPanel.scale, 1);
    EXPECT_EQ(zeroPanel.size, Size(640, 480));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both the zoom and one focus coordinate are NaN here; the placement must still come out
    // finite, since a NaN would spread to each value computed from it.
    const Placement p = Framer::place({1920, 1080}, Rect(0, 0, 1080, 960), {nan, {nan, 0.5}});
    EXPECT_TRUE(std::isfinite(p.scale));
    EXPECT_TRUE(isFinite(p.origin));
    EXPECT_TRUE(isFinite(p.focus));
    // A content size that is not a number is handled like an empty one, with scale 1.
    EXPECT_TRUE(Framer::place({nan, 1080}, Rect(0, 0, 1080, 960), framing).scale == 1);
}

TEST(LayoutEnums, CaseListsAndRawValues) {
    EXPECT_EQ(jsonEnumCases(CaptureMode{}).size(), 3u);
    EXPECT_EQ(enumName(Panel::screen), "screen");
    EXPECT_EQ(enumName(ScreenFraming::follow), "follow");
    // The enum type has to be named here, because the text alone does not tell which enum it
    // belongs to.
    EXPECT_EQ(enumFromName<CanvasFormat>("landscape"), CanvasFormat::landscape);
}
