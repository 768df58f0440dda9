// Which displays, applications and windows are offered, how they are named and ordered.
#include "FakeStudioEngine.h"

#include "studio/ScreenSources.h"

#include <gtest/gtest.h>

namespace tessary {
namespace {

using test::application;
using test::display;
using test::window;

QString nameOf(const ShareableDisplay& d) { return QString::fromStdString(d.name); }

std::vector<QString> ids(const ScreenSources& s) {
    std::vector<QString> out;
    for (const auto& o : s.options) out.push_back(o.id);
    return out;
}

TEST(ScreenSourcesTest, OnlyQualifyingWindowsAreOfferedOrCounted) {
    const auto app = application("org.app", "App", 10);
    const auto own = application("org.brimvo", "Brimvo Studio", 99);
    ShareableContent c;
    c.displays = {display(1, {0, 0, 1512, 982}, true)};
    c.mainDisplayID = 1;
    c.applications = {app, own};
    c.windows = {
        window(1, "Narrow", {0, 0, 239, 500}, app),
        window(2, "Low", {0, 0, 500, 159}, app),
        window(3, "", {0, 0, 500, 500}, app),
        window(4, "Hidden", {0, 0, 500, 500}, app, false),
        window(5, "Floating", {0, 0, 500, 500}, app, true, 3),
        window(6, "Own", {0, 0, 500, 500}, own),
        window(7, "Kept", {0, 0, 240, 160}, app),
        window(8, "Ownerless", {0, 0, 500, 500}, std::nullopt),
    };
    const ScreenSources s = ScreenSources::build(c, std::string("org.brimvo"), nameOf);
    EXPECT_EQ(ids(s), (std::vector<QString>{"d1", "aorg.app", "w8", "w7"}));
    EXPECT_EQ(s.options[1].subtitle, "1 window");
    ASSERT_EQ(s.ownApps.size(), 1u);
    EXPECT_EQ(s.options[0].subtitle, QString::fromUtf8("1512 × 982"));
    EXPECT_FALSE(s.options[0].processID);

    // Without an identifier of its own, a window without an owner is not offered.
    EXPECT_EQ(ids(ScreenSources::build(c, std::nullopt, nameOf)).size(), 5u);  // d1, app, own app, w7, w6
}

TEST(ScreenSourcesTest, AppsAreRecordedOnTheDisplayWithTheirLargerAreaAndListedByName) {
    const auto safari = application("s", "safari", 1), notes = application("n", "Notes", 2),
               mail = application("m", "mail", 3);
    ShareableContent c;
    // The main display is listed second; it still comes first.
    c.displays = {display(5, {1512, 0, 1920, 1080}), display(4, {0, 0, 1512, 982}, true)};
    c.mainDisplayID = 4;
    c.windows = {
        window(1, "b", {1600, 100, 800, 600}, safari),  // on display 5 only
        window(2, "A", {1392, 100, 240, 600}, notes),   // 120 × 600 on each: a tie
        window(3, "a", {100, 100, 800, 600}, mail),    window(4, "c", {200, 100, 800, 600}, mail),
        window(5, "B", {300, 100, 800, 600}, mail),
    };
    const ScreenSources s = ScreenSources::build(c, std::string("own"), nameOf);
    EXPECT_EQ(ids(s), (std::vector<QString>{"d4", "d5", "am", "an", "as", "w2", "w5", "w3", "w4", "w1"}));
    EXPECT_EQ(s.apps.at("as").display.displayID, 5u);
    EXPECT_EQ(s.apps.at("an").display.displayID, 4u);  // a tie goes to the main display
    EXPECT_EQ(s.options[2].subtitle, "3 windows");
    EXPECT_EQ(s.options[2].processID, std::optional<int>(3));
}

TEST(ScreenSourcesTest, DisplayStillSizeAndName) {
    EXPECT_EQ(ScreenSources::thumbnailSize(display(1, {0, 0, 1920, 1080})), (std::pair<int, int>{480, 270}));
    EXPECT_EQ(ScreenSources::thumbnailSize(display(1, {0, 0, 1, 1})), (std::pair<int, int>{480, 480}));
    EXPECT_EQ(ScreenSources::thumbnailSize(display(1, {0, 0, 5000, 10})), (std::pair<int, int>{480, 2}));
    EXPECT_EQ(ScreenSources::displayName(display(1, {0, 0, 10, 10})), "Display");
}

// A display the desktop's picker chose lies where its screen does: given by its frame when the
// portal said where it lies and a screen lies there, else by its size when one screen alone has
// that size. Two screens
// side by side of different sizes, and of the same size, stacked and at negative places. Among
// screens of one size a place of 0, 0 tells nothing. The picker's portal gives a scaled output's
// size in its pixels (also at a fractional scale), a turned one's perhaps as its panel lies; an
// X11 display's frame is never matched by pixels.
TEST(ScreenSourcesTest, APickedDisplayLiesOnTheOneScreenOfItsSize) {
    struct Case {
        const char* name;
        std::vector<ScreenGeometry> screens;
        Rect frame;
        bool placed;
        Rect expected;
        bool expectedPlaced;
        bool picked = true;
        double expectedScale = 1;
    };
    const Rect first{0, 0, 1280, 720}, second{2000, 0, 1024, 768}, same{1280, 0, 1280, 720};
    const ScreenGeometry scaled{same, 2}, scaledToo{Rect{2560, 0, 1280, 720}, 2};
    const Rect inPixels{0, 0, 2560, 1440};  // the size a portal gives of a screen scaled twice
    const Rect above{0, -768, 1024, 768};
    const Rect wide{0, 0, 1920, 1080};
    const ScreenGeometry oneAndAHalf{Rect{1920, 0, 1920, 1080}, 1.5};
    const ScreenGeometry portrait{Rect{1280, 0, 1080, 1920}, 1, true}, portraitBeside{Rect{1920, 0, 1080, 1920}, 1, true};
    const std::vector<Case> cases = {
        {"one screen", {first}, {0, 0, 1280, 720}, false, first, true},
        {"the second, only its size said", {first, second}, {0, 0, 1024, 768}, false, second, true},
        {"the first, only its size said", {first, second}, {0, 0, 1280, 720}, false, first, true},
        {"a screen above the primary", {first, above}, {0, 0, 1024, 768}, false, above, true},
        {"the portal said where", {first, second}, {2000, 0, 1024, 768}, true, second, true},
        {"the portal said 0, 0 for the second", {first, second}, {0, 0, 1024, 768}, true, second, true},
        {"two screens of its size, the portal said the second", {first, same}, same, true, same, true},
        // A portal that says 0, 0 for every display (xdg-desktop-portal-wlr 0.7) may mean either.
        {"two screens of its size, the portal said 0, 0", {first, same}, first, true, first, false},
        {"two screens of its size, only its size said", {first, same}, {0, 0, 1280, 720}, false, {0, 0, 1280, 720}, false},
        {"two screens of its size, none where it says", {first, same}, {0, 300, 1280, 720}, false, {0, 300, 1280, 720}, false},
        {"no screen of its size", {first, second}, {0, 0, 800, 600}, false, {0, 0, 800, 600}, false},
        {"a screen scaled twice, the portal said 0, 0", {first, scaled}, inPixels, true, same, true, true, 2},
        {"a screen scaled twice, only its size said", {first, scaled}, inPixels, false, same, true, true, 2},
        {"two screens scaled twice, the portal said 0, 0", {first, scaled, scaledToo}, inPixels, true, inPixels, false},
        {"a scaled screen and one as large unscaled", {scaled, {Rect{1280, 0, 2560, 1440}}}, inPixels, true, inPixels, false},
        {"an X11 display is not matched by pixels", {first, scaled}, inPixels, true, inPixels, true, false},
        // A fractional scale, which Qt rounds up: the compositor's pixels tell the screen.
        {"a screen scaled 1.5 beside an unscaled one",
         {wide, oneAndAHalf},
         {0, 0, 2880, 1620},
         true,
         oneAndAHalf.frame,
         true,
         true,
         1.5},
        // A portrait panel: the portal may give its mode as the panel lies, or as it is seen.
        {"a turned screen, its mode as the panel lies", {first, portrait}, {0, 0, 1920, 1080}, true, portrait.frame, true},
        {"a turned screen, its size as seen", {first, portrait}, {0, 0, 1080, 1920}, false, portrait.frame, true},
        {"a turned screen beside one as large unturned", {wide, portraitBeside}, wide, true, wide, false},
        {"an X11 display is not matched by a turn", {first, portrait}, {0, 0, 1920, 1080}, true, {0, 0, 1920, 1080}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShareableDisplay d = display(7, c.frame, true);
        d.placed = c.placed;
        const ShareableDisplay out = ScreenSources::placed(d, c.screens, c.picked);
        EXPECT_EQ(out.frame, c.expected);
        EXPECT_EQ(out.placed, c.expectedPlaced);
        EXPECT_EQ(out.pointPixelScale, c.expectedScale);
        EXPECT_EQ(out.displayID, 7u);
    }
}

}  // namespace
}  // namespace tessary
