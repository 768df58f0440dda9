/*
 * Checks the arithmetic of the camera crop, then the object that applies it during a gesture, then
 * the percentage texts of the inspector. Crops are fractions of the picture, and pixel sizes come
 * in only where an aspect or a typed number needs them. The CropMath functions take a rectangle
 * and return a new one, so their tests are tables of input and expected result. CameraCrop keeps
 * state between calls, so its test is one sequence in which each check depends on the calls before
 * it.
 */
#include "ui/editor/inspector/CameraCrop.h"
#include "ui/editor/inspector/CropMath.h"
#include "ui/editor/inspector/InspectorFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary {
namespace {

// On this size a pixel aspect r becomes r × 1080 / 1920 as a ratio of fractions: 1:1 turns into
// 0.5625, 4:3 into 0.75 and 16:9 into 1.
constexpr Size kHD{1920, 1080};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compared with a tolerance because the expected fractions are not exact in binary; the label
// tells which table row failed.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x(), want.x(), 1e-9) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-9) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-9) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-9) << what;
}

// The right and bottom edges get a slack of 1e-12, since they are sums that can round to just
// above 1. The left and top edges must not be below 0 at all.
bool finiteInside(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           r.x() >= 0 && r.y() >= 0 && r.maxX() <= 1 + 1e-12 && r.maxY() <= 1 + 1e-12;
}

// The camera's size comes first, then the picture's, then 1920 × 1080. One unusable side rejects
// the whole size: NaN × 720 is not repaired but passed over.
TEST(CropMath, ThePixelSizeFallsBackPastUnusableSizes) {
    const struct {
        std::optional<Size> camera, picture;
        Size want;
    } cases[] = {
        {Size{1280, 720}, Size{640, 360}, {1280, 720}},
        {Size{0, 0}, Size{640, 360}, {640, 360}},  // a camera reported as 0 × 0
        {Size{0, 0}, std::nullopt, {1920, 1080}},
        {Size{kNaN, 720}, std::nullopt, {1920, 1080}},
        {std::nullopt, Size{0, 360}, {1920, 1080}},
        {std::nullopt, std::nullopt, {1920, 1080}},
    };
    for (const auto& c : cases) {
        const Size got = CropMath::pixels(c.camera, c.picture);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
    }
    // Whatever size reaches the arithmetic, the crop stays a finite rectangle.
    for (const Size bad : {Size{0, 0}, Size{0, 1080}, Size{kNaN, kNaN}}) {
        EXPECT_TRUE(finiteInside(CropMath::withAspect({0, 0, 1, 1}, CameraAspect::wide, bad)));
        EXPECT_TRUE(finiteInside(CropMath::resized({0.2, 0.2, 0.5, 0.5}, 1, 1, 0.1, 0.1, CameraAspect::tall, bad)));
        EXPECT_TRUE(finiteInside(CropMath::withField({0.2, 0.2, 0.5, 0.5}, CropMath::Field::width, 300, bad)));
    }
}

// Each axis is limited on its own. From x 0.5 and width 0.4, a move by 0.3 stops at 1 − 0.4 = 0.6,
// and y 0.5 − 0.7 stops at 0. A NaN counts as no movement on its axis while the other axis still
// moves.
TEST(CropMath, MovingStopsAtTheEdgesAndKeepsTheSize) {
    const struct {
        Rect start;
        double dx, dy;
        Rect want;
    } cases[] = {
        {{0.5, 0.5, 0.4, 0.4}, 0.05, -0.1, {0.55, 0.4, 0.4, 0.4}},
        {{0.5, 0.5, 0.4, 0.4}, 0.3, -0.7, {0.6, 0, 0.4, 0.4}},
        {{0.1, 0.1, 0.4, 0.4}, -1, 2, {0, 0.6, 0.4, 0.4}},
        {{0.1, 0.1, 0.4, 0.4}, kNaN, 0.1, {0.1, 0.2, 0.4, 0.4}},
    };
    for (const auto& c : cases) expectRect(CropMath::moved(c.start, c.dx, c.dy), c.want, "move");
}

// The signs hx and hy name the handle: −1 is left or top, 1 is right or bottom, 0 leaves that side
// alone. The opposite edge stays put, so a left handle dragged by 0.99 stops at the smallest width
// 0.08 with x at 0.92.
TEST(CropMath, HandlesKeepTheSmallestSideFreeAndLetTheLockedSideFollow) {
    const Size square{1000, 1000};
    const struct {
        const char* what;
        Rect start;
        int hx, hy;
        double dx, dy;
        std::optional<CameraAspect> aspect;
        Size px;
        Rect want;
    } cases[] = {
        {"left handle in", {0, 0, 1, 1}, -1, 0, 0.9, 0, std::nullopt, kHD, {0.9, 0, 0.1, 1}},
        {"left handle past the right edge", {0, 0, 1, 1}, -1, 0, 0.99, 0, std::nullopt, kHD, {0.92, 0, 0.08, 1}},
        {"right handle past the left edge", {0.2, 0, 0.5, 1}, 1, 0, -0.9, 0, std::nullopt, kHD, {0.2, 0, 0.08, 1}},
        {"top handle out of the picture", {0.2, 0.2, 0.5, 0.5}, 0, -1, 0.3, -0.5, std::nullopt, kHD, {0.2, 0, 0.5, 0.7}},
        {"bottom-right corner grows", {0.2, 0.2, 0.5, 0.5}, 1, 1, 0.1, 0.05, std::nullopt, kHD, {0.2, 0.2, 0.6, 0.55}},
        // 16:9 on a 16:9 camera is square in unit terms: the bottom handle widens to the
        // right, limited by the room right of the left edge, and the height follows.
        {"16:9 bottom handle", {0.5, 0.2, 0.3, 0.3}, 0, 1, 0, 0.4, CameraAspect::wide, kHD, {0.5, 0.2, 0.5, 0.5}},
        // A top-left corner keeps the bottom-right corner; the height follows the width.
        {"1:1 top-left corner",
         {0.5, 0.5, 0.4, 0.4},
         -1,
         -1,
         -0.1,
         0,
         CameraAspect::square,
         kHD,
         {0.4, 0.9 - 0.5 / 0.5625, 0.5, 0.5 / 0.5625}},
        // The locked side may end below the smallest side.
        {"16:9 corner squeezed", {0, 0, 0.5, 0.5}, 1, 1, -0.45, 0, CameraAspect::wide, square, {0, 0, 0.08, 0.08 / (16.0 / 9.0)}},
        {"a drag that is no number", {0.2, 0.2, 0.5, 0.5}, 1, 1, kNaN, kNaN, std::nullopt, kHD, {0.2, 0.2, 0.5, 0.5}},
    };
    // In the 16:9 bottom row the height 0.3 + 0.4 asks for a width of 0.7, but only 0.5 is free
    // right of x 0.5, so both sides become 0.5. In the squeezed row the width 0.05 is raised to
    // 0.08, and the height follows to 0.045 without being raised itself.
    for (const auto& c : cases)
        expectRect(CropMath::resized(c.start, c.hx, c.hy, c.dx, c.dy, c.aspect, c.px), c.want, c.what);
}

// A preset keeps the width if the height then fits. The full width at 1:1 would need a height of 1
// / 0.5625, about 1.78, so the height stays 1 and the width shrinks, centred at (1 − 0.5625) / 2 =
// 0.21875.
TEST(CropMath, AspectPresetsFieldsAndConfirmation) {
    // "1:1" on a 1920 × 1080 camera with the whole picture: 0.5625 wide, centred.
    expectRect(CropMath::withAspect({0, 0, 1, 1}, CameraAspect::square, kHD), {0.21875, 0, 0.5625, 1}, "1:1");
    // "16:9" on a square camera: as wide as before, shorter, on the same centre.
    expectRect(CropMath::withAspect({0, 0, 1, 1}, CameraAspect::wide, {1000, 1000}), {0, 0.21875, 1, 0.5625}, "16:9");
    // A thin crop keeps its width; the height shrinks about the same centre.
    expectRect(CropMath::withAspect({0.9, 0, 0.1, 1}, CameraAspect::classic, kHD), {0.9, 0.5 - 0.2 / 3, 0.1, 0.4 / 3},
               "4:3 thin");

    using F = CropMath::Field;
    // Typed values are pixels of the camera: y 270 of 1080 is 0.25. A height of 10 would be 0.009
    // and is raised to 0.08, and x 5000 stops at 0.5, where the crop touches the right edge.
    const struct {
        Rect crop;
        F field;
        double value;
        Rect want;
    } typed[] = {
        {{0.95, 0, 0.05, 1}, F::width, 1000, {0.95, 0, 0.05, 1}},  // x beyond 0.92: 1 − x, below 0.08
        {{0, 0, 1, 1}, F::height, 10, {0, 0, 1, 0.08}},           {{0, 0, 0.5, 0.5}, F::x, 5000, {0.5, 0, 0.5, 0.5}},
        {{0, 0, 0.5, 0.5}, F::y, 270, {0, 0.25, 0.5, 0.5}},       {{0, 0, 0.5, 0.5}, F::x, -20, {0, 0, 0.5, 0.5}},
    };
    for (const auto& c : typed) expectRect(CropMath::withField(c.crop, c.field, c.value, kHD), c.want, "typed");

    // 0.3333 × 1080 is 359.96 and shows 359. The last two rows guard the way back: a typed number
    // turned into a fraction may multiply out to just under itself, and must still not show one
    // less.
    const struct {
        Rect crop;
        F field;
        int shows;
    } shown[] = {
        {{0, 0, 0.5, 1}, F::width, 960},
        {{0, 0, 1, 0.3333}, F::height, 359},  // truncated, not rounded
        {{0.0999, 0, 0.5, 1}, F::x, 191},
        {CropMath::withField({0, 0, 1, 1}, F::height, 359, kHD), F::height, 359},  // a typed number reads back
        {CropMath::withField({0, 0, 1, 1}, F::width, 1001, kHD), F::width, 1001},
    };
    for (const auto& c : shown) EXPECT_EQ(CropMath::fieldValue(c.crop, c.field, kHD), c.shows);

    // A crop within a few thousandths of the whole picture does not count: sides of 0.996 are
    // still the whole, 0.995 is not. One shortened side is enough.
    EXPECT_FALSE(CropMath::confirmed({0, 0, 1, 1}));
    EXPECT_FALSE(CropMath::confirmed({0.002, 0.002, 0.996, 0.996}));
    EXPECT_TRUE(CropMath::confirmed({0, 0, 0.995, 1}));
    EXPECT_TRUE(CropMath::confirmed({0, 0, 1, 0.5}));
}

TEST(CameraCropState, AGestureRunsFromWhereItBeganAndResetFreesTheAspect) {
    CameraCrop crop;  // no editor: the camera counts as 1920 × 1080
    // The stored form is two pairs, the origin and then the size.
    crop.start(QVariantList{QVariantList{0.1, 0.1}, QVariantList{0.5, 0.5}});
    expectRect(crop.cropRect(), {0.1, 0.1, 0.5, 0.5}, "stored crop");
    EXPECT_EQ(crop.aspectTitle(), QStringLiteral("Free"));
    // Each report of one drag is a translation from its start, not from the last report.
    crop.move(0.1, 0);
    // The second report replaces the first: x is 0.1 + 0.2 = 0.3, where adding both up would give
    // 0.4.
    crop.move(0.2, 0);
    expectRect(crop.cropRect(), {0.3, 0.1, 0.5, 0.5}, "one drag");
    // Ends the drag, so the next move starts from the rectangle reached here: 0.3 + 0.1 = 0.4.
    crop.endGesture();
    crop.move(0.1, 0);
    expectRect(crop.cropRect(), {0.4, 0.1, 0.5, 0.5}, "a second drag");
    crop.endGesture();

    // Back to the whole picture first, as a preset works from the current rectangle.
    crop.reset();
    crop.chooseAspect(QStringLiteral("square"));
    EXPECT_EQ(crop.aspectTitle(), QStringLiteral("1:1"));
    expectRect(crop.cropRect(), {0.21875, 0, 0.5625, 1}, "1:1");
    // 0.5625 of 1920 is 1080, equal to the full height, so the crop is square in pixels.
    EXPECT_EQ(crop.fieldWidth(), 1080);
    crop.chooseAspect(QString());  // "Free" keeps the rectangle
    expectRect(crop.cropRect(), {0.21875, 0, 0.5625, 1}, "free");
    EXPECT_TRUE(crop.result().isValid());
    crop.reset();
    EXPECT_FALSE(crop.result().isValid()) << "the whole picture is no crop";
    EXPECT_FALSE(crop.aspectLock());
}

// The "Off" limit is applied before rounding: 0.009 would round to 1% but shows "Off". From there
// halves go up, so 0.125 is 13% and 0.995 is 100%.
TEST(InspectorFormat, AmountsRoundHalvesAwayAndProgressTruncates) {
    const struct {
        double value;
        const char* text;
    } amounts[] = {
        {0, "Off"},    {0.004, "Off"}, {0.009, "Off"},  {0.01, "1%"}, {0.125, "13%"},
        {0.35, "35%"}, {0.994, "99%"}, {0.995, "100%"}, {1, "100%"},  {kNaN, "Off"},
    };
    for (const auto& c : amounts) EXPECT_EQ(InspectorFormat::amount(c.value), QString::fromUtf8(c.text)) << c.value;

    // Truncating keeps 100% for work that is really done: 0.999 shows 99%. The 0.29 row matters
    // because 0.29 × 100 falls just below 29 in floating point. Values outside 0 to 1 are held to
    // that range, and NaN shows 0%.
    const struct {
        double value;
        const char* text;
    } progress[] = {
        {0, "0%"},   {0.427, "42%"}, {0.5, "50%"}, {0.29, "29%"}, {0.999, "99%"},
        {1, "100%"}, {1.4, "100%"},  {-0.2, "0%"}, {kNaN, "0%"},
    };
    for (const auto& c : progress) EXPECT_EQ(InspectorFormat::progress(c.value), QString::fromUtf8(c.text)) << c.value;
}

}  // namespace
}  // namespace tessary
