/*
 * Drives the inspector in a Quick window as a user would, with the studio page and model that the
 * fixture supplies. Tests find items by object name, click or drag them, then check both the model
 * and what the view shows. Changes also run the other way, from the page or model into the view.
 * Pages turn in with an animation, so a test waits for the new title, and often for the movement
 * to end, before it uses a page's controls.
 */
#include "StudioPageFixture.h"
#include "support/Screenshot.h"
#include "support/SettledItem.h"

#include "layout/NamedLook.h"

namespace tessary::test {
namespace {

// This source does not declare studioPage, so the name has to be known to the QML engine before
// the page is shown.
constexpr auto kInspectorWindow = R"(
import QtQuick
import Tessary.Ui.Studio
InspectorView { objectName: "inspector"; width: 340; height: 760; page: studioPage }
)";

using InspectorPageView = StudioPageFixture;

// Gives a null string while no title item exists, so a wait can keep polling through a page change
// instead of failing on a missing item.
QString shownTitle(QuickPage& q) {
    auto* title = q.find("paneTitle");
    return title ? title->property("text").toString() : QString();
}

// Unfolds the look picker's "Adjust" section (folded on first use).
void openAdjustments(QuickPage& q) {
    // A failed ASSERT here returns from this helper only. The test goes on, and its own checks
    // have to stop it.
    auto* fold = q.find("adjustFold");
    ASSERT_TRUE(fold);
    // A click toggles the fold, so it is sent only when the section is closed. It lands near the
    // item's top left corner, not at its centre.
    if (!fold->property("expanded").toBool())
        QTest::mouseClick(&q.view(), Qt::LeftButton, {}, fold->mapToScene(QPointF(40, 15)).toPoint());
    ASSERT_TRUE(fold->property("expanded").toBool());
    // Gives the section time to open before the caller looks for a slider in it.
    QTest::qWait(100);
}

// Covers the way from rail to page to stored choice, then two controls that write to the model,
// and last the change of mode. The preferences are handed over before the window is shown, so the
// first page is chosen with them in place.
TEST_F(InspectorPageView, RailShowsEachPageAndRemembersTheChoice) {
    Settings preferences(dir.filePath("preferences.json"));
    page.setPreferences(&preferences);
    ASSERT_EQ(quick.show(kInspectorWindow, {340, 760}), "");
    EXPECT_EQ(shownTitle(quick), "Screen");  // first launch: the screen pane
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("Inspector-screen")).isEmpty());

    const struct {
        const char* button;
        const char* title;
        const char* shot;
    } panes[] = {
        {"rail_camera", "Camera", "Inspector-camera"},
        {"rail_sound", "Sound", "Inspector-sound"},
        {"rail_look", "Camera Look", "Inspector-look"},
        {"rail_output", "Recording", "Inspector-output"},
    };
    for (const auto& p : panes) {
        auto* button = quick.find(p.button);
        ASSERT_TRUE(button) << p.button;
        quick.click(button);
        ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String(p.title); }, 2000)) << p.title;
        QTest::qWait(400);  // the page's turn
        EXPECT_FALSE(saveScreenshot(quick.view(), QString::fromLatin1(p.shot)).isEmpty());
    }
    // The loop's last click was on the output button, so that is the choice stored.
    EXPECT_EQ(preferences.string("recordPane"), "output");

    // The recording page's controls change the studio: 60 fps, then no device frame.
    quick.click(quick.find("fps60"));
    EXPECT_EQ(model->output().fps, 60);
    auto* frameToggle = quick.find("deviceFrameToggle")->findChild<QQuickItem*>("switch");
    ASSERT_TRUE(frameToggle);
    // Compared with the value before the click, so the test holds whichever way the frame starts.
    const bool before = model->showDeviceFrame();
    quick.click(frameToggle);
    EXPECT_EQ(model->showDeviceFrame(), !before);

    // Camera mode takes the screen pane off the rail; a stored screen choice shows the camera.
    quick.click(quick.find("rail_screen"));
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Screen"); }, 2000));
    page.setMode(QStringLiteral("camera"));
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Camera"); }, 2000));
    EXPECT_EQ(quick.find("rail_screen"), nullptr);
    // Showing the camera page here is a stand-by only. The stored choice must stay "screen",
    // because that is what brings the screen page back when the mode returns to dual.
    EXPECT_EQ(preferences.string("recordPane"), "screen");
    page.setMode(QStringLiteral("dual"));
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Screen"); }, 2000));
}

// Follows one value through the view: the slider writes brightness to the model, and the row's
// reset button and the rail's dot appear because the look now differs from the default.
TEST_F(InspectorPageView, LookSlidersMarkTheRailAndResetBringsTheLookBack) {
    ASSERT_EQ(quick.show(kInspectorWindow, {340, 760}), "");
    quick.click(quick.find("rail_look"));
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Camera Look"); }, 2000));
    QTest::qWait(400);
    openAdjustments(quick);
    auto* row = quick.find("look_brightness");
    ASSERT_TRUE(row);
    auto* slider = row->findChild<QQuickItem*>("slider");
    ASSERT_TRUE(slider);
    auto* dot = quick.find("rail_look")->findChild<QQuickItem*>("editedDot");
    ASSERT_TRUE(dot);
    EXPECT_FALSE(dot->isVisible());

    // A drag to the right brightens the look as it moves, and the rail marks the look as edited.
    const QPoint centre = quick.centreOf(slider);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, centre);
    // The pointer travels in six moves of 10 px with the button held, and is released where the
    // last move ended, 60 px right of the slider's centre.
    for (int dx = 10; dx <= 60; dx += 10) QTest::mouseMove(&quick.view(), centre + QPoint(dx, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, centre + QPoint(60, 0));
    EXPECT_GT(model->cameraLook().brightness, 0.1);
    EXPECT_TRUE(dot->isVisible());
    auto* reset = row->findChild<QQuickItem*>("resetButton");
    ASSERT_TRUE(reset && reset->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("Inspector-look-edited")).isEmpty());

    quick.click(reset);
    // Compared exactly: a reset has to put the default itself back, not a value close to it.
    EXPECT_EQ(model->cameraLook().brightness, 0.0);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(dot->isVisible());
}

// Checks the tiles in both directions: the camera's picture comes in through each tile's look, and
// a click sends the tile's look out to the model.
TEST_F(InspectorPageView, LookTilesShowTheCameraInEachLookAndATileChoosesItsLook) {
    ASSERT_EQ(quick.show(kInspectorWindow, {340, 760}), "");
    quick.click(quick.find("rail_look"));
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Camera Look"); }, 2000));
    auto* original = quick.find("lookTile_Original");
    auto* warm = quick.find("lookTile_Warm");
    ASSERT_TRUE(original && warm);
    auto* originalThumb = original->findChild<QQuickItem*>("thumbnail");
    auto* warmThumb = warm->findChild<QQuickItem*>("thumbnail");
    ASSERT_TRUE(originalThumb && warmThumb);
    // The pattern camera's first bright frame reaches the tiles within a few tenths of a second.
    ASSERT_TRUE(waitFor([&] { return warmThumb->property("hasImage").toBool(); }, 8000));
    // Both images are taken once Warm has its picture. The size check comes before the comparison,
    // so that two empty images cannot be mistaken for a result.
    const QImage plain = originalThumb->property("image").value<QImage>();
    const QImage warmed = warmThumb->property("image").value<QImage>();
    ASSERT_EQ(plain.size(), QSize(128, 160));
    EXPECT_NE(plain, warmed) << "each tile shows the camera in its own look";
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("Inspector-look-tiles")).isEmpty());

    // The page turns in beside the rail: the tile is clicked where it comes to rest.
    ASSERT_TRUE(waitUntilSettled(warm));
    quick.click(warm);
    const NamedLook* warmLook = nullptr;
    for (const NamedLook& named : NamedLook::builtIns())
        if (named.name == "Warm") warmLook = &named;
    ASSERT_TRUE(warmLook);
    // The whole look must match, strength included. The model is checked right after the click,
    // while the tile's own mark is given up to a second to follow.
    EXPECT_EQ(model->cameraLook(), warmLook->look);
    EXPECT_TRUE(waitFor([&] { return warm->property("selected").toBool(); }, 1000));
    EXPECT_FALSE(original->property("selected").toBool());
}

TEST_F(InspectorPageView, ScreenPageShowsDisplayPicturesAndSharesTheCanvasHeight) {
    ASSERT_EQ(quick.show(kInspectorWindow, {340, 900}), "");
    ASSERT_TRUE(waitFor([&] { return shownTitle(quick) == QLatin1String("Screen"); }, 2000));
    QTest::qWait(400);
    // The test display is offered with a picture of what it shows.
    QQuickItem* card = nullptr;
    // The part of the name after "display_" is the screen's id, known only at run time, so this
    // walks the visual tree depth first and takes the first item with that prefix. It is a
    // std::function because a lambda held in auto cannot call itself by name.
    std::function<QQuickItem*(QQuickItem*)> firstDisplay = [&](QQuickItem* from) -> QQuickItem* {
        if (from->objectName().startsWith(QLatin1String("display_"))) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = firstDisplay(child)) return found;
        return nullptr;
    };
    // The condition also assigns card, so the item found is at hand once the wait succeeds.
    const bool offered = waitFor([&] { return (card = firstDisplay(quick.view().contentItem())) != nullptr; }, 8000);
    // Taken before the assertion, so a run that finds no display still leaves a picture of the
    // page.
    saveScreenshot(quick.view(), QStringLiteral("Inspector-screen-sources"));
    ASSERT_TRUE(offered) << model->screenOptions().size() << " sources";
    auto* picture = card->findChild<QQuickItem*>("picture");
    ASSERT_TRUE(picture);
    EXPECT_TRUE(waitFor([&] { return picture->property("hasImage").toBool(); }, 8000));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("Inspector-screen-sources")).isEmpty());

    // The app and window lists only switch the list; the chosen display stays chosen.
    const QString chosen = model->screenID().value_or(QString());
    // The list buttons move while the page turns, and a click aimed too early could miss them.
    ASSERT_TRUE(quick.waitForTurns());
    quick.click(quick.find("kind_window"));
    // The temporary byte array lives until the whole find() expression ends, which keeps
    // constData() valid during the call.
    EXPECT_TRUE(
        waitFor([&] { return quick.find((QStringLiteral("display_") + chosen).toLatin1().constData()) == nullptr; }, 1000));
    EXPECT_EQ(model->screenID().value_or(QString()), chosen);
    quick.click(quick.find("kind_display"));
    ASSERT_TRUE(
        waitFor([&] { return quick.find((QStringLiteral("display_") + chosen).toLatin1().constData()) != nullptr; }, 1000));

    // Camera on top keeps the top panel's height: the screen's share flips.
    Layout layout = model->layout();
    // The split is the top panel's share. With the screen on top, 0.7 reads as 70%; with the
    // camera on top the split stays 0.7 and the screen is left with 1 - 0.7, shown as 30%.
    layout.split = 0.7;
    layout.screenOnTop = true;
    model->setLayout(layout);
    auto* percent = quick.find("screenSharePercent");
    ASSERT_TRUE(percent);
    EXPECT_TRUE(waitFor([&] { return percent->property("text").toString() == QLatin1String("70%"); }, 1000));
    quick.click(quick.find("cameraOnTop"));
    EXPECT_FALSE(model->layout().screenOnTop);
    EXPECT_DOUBLE_EQ(model->layout().split, 0.7);
    EXPECT_TRUE(waitFor([&] { return percent->property("text").toString() == QLatin1String("30%"); }, 1000));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("Inspector-screen-layout")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
