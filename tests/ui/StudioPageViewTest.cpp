/*
 * Shows the stage and the preset bar in a real Qt Quick view and checks what a user would see
 * there. The fixture builds engine, model and page before each test; the test then loads one
 * shared scene, acts through page or model calls or clicks, and reads items back by object name.
 * Capture, state changes and menu transitions finish at their own pace, so most checks first wait
 * with a timeout. Pointers used later are asserted first.
 */
#include "StudioPageFixture.h"
#include "support/Screenshot.h"

#include "ui/studio/LivePreview.h"

#include <QtQml/qqmlextensionplugin.h>

// Refers to the module's plugin from code, so that a static build keeps it; the scene's import of
// Tessary.Ui.Studio relies on that.
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)

namespace tessary::test {
namespace {

// The names studioPage and previewSource are context properties which SetUp sets, so they exist
// before any test loads this scene. The root's size matches the 1100 x 980 passed to show().
constexpr auto kStudioPage = R"(
import QtQuick
import Tessary.Ui.Studio
Item {
    width: 1100; height: 980
    StageView { objectName: "stage"; anchors.fill: parent; page: studioPage; preview: previewSource }
    PresetBar { objectName: "presetBar"; page: studioPage; x: 20; y: 12 }
}
)";

using StudioPageView = StudioPageFixture;

// Gives 0 to 2. An item that is not found counts like a hidden one, and isVisible() is also false
// when a parent is hidden.
int panelCount(QuickPage& q) {
    int n = 0;
    for (const char* name : {"panel_camera", "panel_screen"})
        if (auto* item = q.find(name); item && item->isVisible()) ++n;
    return n;
}

TEST_F(StudioPageView, SwitchingCameraDualAndDesktopChangesTheCanvas) {
    ASSERT_EQ(quick.show(kStudioPage, {1100, 980}), "");
    auto* preview = quick.find<LivePreview>("livePreview");
    ASSERT_TRUE(preview);

    // Dual: the composed vertical canvas arrives, with a panel each for screen and camera and
    // the seam between them.
    ASSERT_TRUE(waitFor([&] { return preview->framesShown() > 3; }, 10000)) << "no preview frames reached the canvas";
    EXPECT_EQ(preview->frameSize(), QSize(1080, 1920));
    EXPECT_EQ(panelCount(quick), 2);
    EXPECT_TRUE(quick.find("splitHandle")->isVisible());
    // Access is granted some time after the page is up, so the permission card is judged only once
    // that has happened.
    ASSERT_TRUE(waitFor([&] { return model->cameraAccess() == AccessState::granted; }));
    EXPECT_FALSE(quick.find("panel_camera")->findChild<QQuickItem*>("permissionCard")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-dual")).isEmpty());

    // Camera, vertical: one panel over the whole canvas and no seam.
    page.setMode(QStringLiteral("camera"));
    ASSERT_TRUE(waitFor([&] { return panelCount(quick) == 1; }));
    EXPECT_FALSE(quick.find("splitHandle")->isVisible());
    auto* camera = quick.find("panel_camera");
    auto* canvas = quick.find("liveCanvas");
    EXPECT_EQ(camera->size(), canvas->size());
    EXPECT_FALSE(quick.find("swapButton")->isEnabled());
    EXPECT_FALSE(quick.find("framingButton")->isEnabled());
    // framesShown() is a running count. Waiting for more than two beyond the present one, say 43
    // after 40, means the screenshot comes after new frames and not just after the mode change.
    const qint64 before = preview->framesShown();
    ASSERT_TRUE(waitFor([&] { return preview->framesShown() > before + 2; }));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-camera")).isEmpty());

    // Camera, landscape: a monitor around a 16:9 canvas fed 1920 x 1080 frames.
    page.setFormat(QStringLiteral("landscape"));
    // The frame size follows only when a frame of the new format arrives, so this waits for the
    // picture and not for the setting.
    ASSERT_TRUE(waitFor([&] { return preview->frameSize() == QSize(1920, 1080); }, 5000));
    EXPECT_NEAR(canvas->width() / canvas->height(), 16.0 / 9.0, 0.01);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-landscape")).isEmpty());

    // Desktop: set up from floating panels; with none up the page hands the studio back to the
    // mode used before.
    page.setFormat(QStringLiteral("vertical"));
    // Dual is chosen again first because desktop falls back to the mode before it; coming straight
    // from camera, the page would return to camera.
    page.setMode(QStringLiteral("dual"));
    page.setMode(QStringLiteral("desktop"));
    ASSERT_TRUE(waitFor([&] { return page.mode() == QLatin1String("dual"); }, 3000));
    EXPECT_TRUE(quick.find("stageColumn")->isVisible());
}

// No camera connected.
class StudioPageWithoutCamera : public StudioPageFixture {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, which hands cameraSpecs to the
    // camera backend; clearing the list any later would leave the pattern camera connected.
    StudioPageWithoutCamera() { cameraSpecs.clear(); }
};

// Camera mode is set before the scene loads, so the canvas comes up with the camera panel alone.
// The test then samples the grabbed window pixel by pixel.
TEST_F(StudioPageWithoutCamera, TheEmptyCameraPanelIsOneEvenColourUnderItsCard) {
    page.setMode(QStringLiteral("camera"));
    ASSERT_EQ(quick.show(kStudioPage, {1100, 980}), "");
    auto* preview = quick.find<LivePreview>("livePreview");
    auto* canvas = quick.find("liveCanvas");
    ASSERT_TRUE(preview && canvas);
    ASSERT_TRUE(waitFor([&] { return preview->framesShown() > 3; }, 10000)) << "no preview frames reached the canvas";
    // A canvas whose rows are not a whole number of memory rows of the frame: 1080 pixels.
    EXPECT_EQ(preview->frameSize(), QSize(1080, 1920));
    auto* card = quick.find("panel_camera")->findChild<QQuickItem*>("permissionCard");
    ASSERT_TRUE(waitFor([&] { return card->isVisible(); }));
    EXPECT_EQ(card->findChild<QQuickItem*>("cardTitle")->property("text").toString(), QStringLiteral("No Camera Connected"));
    // Counted from the moment the card shows, so the frames that follow were presented with the
    // card already up.
    const qint64 before = preview->framesShown();
    ASSERT_TRUE(waitFor([&] { return preview->framesShown() > before + 2; }));
    QTest::qWait(100);

    // The missing camera is the placeholder colour over the whole panel: every pixel of the
    // canvas away from the card and the rounded corners shows it (no rows drawn askew).
    const QImage shot = quick.view().grabWindow();
    // The grabbed image is in device pixels while item geometry is in logical ones: at a ratio of
    // 2 the scene point (100, 50) is read at (200, 100).
    const qreal dpr = quick.view().devicePixelRatio();
    // Drawn in by 30 on each side to leave out the rounded corners, while the card's area is grown
    // by 4 so that its soft edge is not counted.
    const QRectF area = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height())).adjusted(30, 30, -30, -30);
    const QRectF cardArea = card->mapRectToScene(QRectF(0, 0, card->width(), card->height())).adjusted(-4, -4, 4, 4);
    const QColor expected = QColor::fromRgbF(0.1f, 0.1f, 0.11f);
    int off = 0, seen = 0;
    // Takes each second row but every column, which keeps the loop short and still catches a shift
    // along a row.
    for (int y = int(area.top()); y < int(area.bottom()); y += 2)
        for (int x = int(area.left()); x < int(area.right()); ++x) {
            if (cardArea.contains(x, y)) continue;
            const QColor c = shot.pixelColor(int(x * dpr), int(y * dpr));
            ++seen;
            // One channel more than 3 steps of 255 away is enough to count the pixel. The expected
            // colour is about 25, 25, 28, so a red of 29 is off and 28 is not.
            if (std::abs(c.red() - expected.red()) > 3 || std::abs(c.green() - expected.green()) > 3 ||
                std::abs(c.blue() - expected.blue()) > 3)
                ++off;
        }
    // Without this the next check could pass on nothing, for instance if the card covered the
    // sampled area.
    EXPECT_GT(seen, 10000);
    EXPECT_EQ(off, 0) << off << " of " << seen << " pixels of the empty camera panel are not its colour";
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-no-camera")).isEmpty());
}

// Takes one preset through its whole life in the dual category, comparing the bar's label with
// what the store holds. The steps build on each other, so a failed one ends the test.
TEST_F(StudioPageView, PresetBarSavesRenamesAndDeletesAPreset) {
    ASSERT_EQ(quick.show(kStudioPage, {1100, 980}), "");
    auto* label = quick.find("presetLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), "Presets");

    // Opens the menu by clicking the bar, then clicks the named item. Returns false if the item is
    // missing or has no width within 2 s, since a click needs a laid out target.
    auto openAndPick = [&](const char* item) {
        quick.click(quick.find("presetBar"));
        auto* menuItem = quick.root()->findChild<QObject*>(QString::fromLatin1(item));
        QQuickItem* visual = qobject_cast<QQuickItem*>(menuItem);
        if (!visual || !waitFor([&] { return visual->isVisible() && visual->width() > 0; }, 2000)) return false;
        QTest::qWait(250);  // the menu's opening transition
        quick.click(visual);
        return true;
    };
    // Fills in the name dialog and saves. The search starts at the window's content item because a
    // popup is not placed under the scene's root. Setting the text property replaces the proposed
    // name, and a disabled save button makes this return false.
    auto typeName = [&](const QString& name) {
        auto* field = quick.root()->window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("nameField"));
        if (!field || !waitFor([&] { return field->isVisible(); }, 2000)) return false;
        QTest::qWait(250);
        field->setProperty("text", name);
        auto* save = quick.root()->window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("saveButton"));
        if (!save || !save->isEnabled()) return false;
        quick.click(save);
        return true;
    };

    // Save as new: the proposed name, then a typed one with spaces around it.
    ASSERT_TRUE(openAndPick("saveNewItem"));
    auto* field = quick.root()->window()->contentItem()->findChild<QQuickItem*>(QStringLiteral("nameField"));
    ASSERT_TRUE(field && waitFor([&] { return field->isVisible(); }));
    EXPECT_EQ(field->property("text").toString(), "My Dual");
    ASSERT_TRUE(typeName(QStringLiteral("  Talk  ")));
    ASSERT_TRUE(waitFor([&] { return label->property("text").toString() == "Talk"; }));
    EXPECT_FALSE(quick.find("changedDot")->isVisible());
    ASSERT_EQ(presets->presets(PresetCategory::dual).size(), 1u);

    // A changed setting shows the dot.
    model->setShowDeviceFrame(true);
    page.toggleMirror();
    // Read without a wait: the dot has to follow the changed setting at once.
    EXPECT_TRUE(quick.find("changedDot")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("PresetBar-changed")).isEmpty());

    // Rename, then delete: the label goes back to "Presets".
    ASSERT_TRUE(openAndPick("renameItem"));
    // Renaming uses the same name field and save button as saving a new preset, so the same helper
    // serves both.
    ASSERT_TRUE(typeName(QStringLiteral("Interview")));
    ASSERT_TRUE(waitFor([&] { return label->property("text").toString() == "Interview"; }));
    EXPECT_EQ(presets->presets(PresetCategory::dual).at(0).name, "Interview");
    ASSERT_TRUE(openAndPick("deleteItem"));
    ASSERT_TRUE(waitFor([&] { return label->property("text").toString() == "Presets"; }));
    EXPECT_TRUE(presets->presets(PresetCategory::dual).empty());
}

// Follows one take from idle through countdown and recording back to idle, with one button both
// starting and stopping it. The countdown is not switched on here; it comes from the default
// settings.
TEST_F(StudioPageView, RecordingViewCountsDownRunsTheTimeAndLocksTheMicrophone) {
    ASSERT_EQ(quick.show(kStudioPage, {1100, 980}), "");
    // Both conditions are needed before the click: the capture runs and the camera may be used.
    ASSERT_TRUE(waitFor([&] { return model->captureRunning() && model->cameraAccess() == AccessState::granted; }, 10000));
    auto* record = quick.find("recordButton");
    auto* elapsed = quick.find("elapsedText");
    auto* mic = quick.find("microphoneButton");
    auto* countdown = quick.find("countdown");
    ASSERT_TRUE(record && elapsed && mic && countdown);
    EXPECT_EQ(elapsed->property("text").toString(), "0:00");
    EXPECT_TRUE(mic->isEnabled());

    quick.click(record);
    ASSERT_TRUE(waitFor([&] { return page.phase() == QLatin1String("countdown"); }, 2000));
    ASSERT_TRUE(waitFor([&] { return countdown->isVisible(); }, 2000));
    EXPECT_EQ(elapsed->property("text").toString(), "Get ready");
    EXPECT_FALSE(mic->isEnabled());
    // Checked as soon as the countdown is visible, while its first number still stands.
    EXPECT_EQ(quick.find("countdownNumber")->property("text").toString(), "3");
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-countdown")).isEmpty());

    ASSERT_TRUE(waitFor([&] { return page.phase() == QLatin1String("recording"); }, 8000));
    // The text must match exactly, so the poll has to catch it during the one second it shows.
    ASSERT_TRUE(waitFor([&] { return elapsed->property("text").toString() == "0:01"; }, 4000));
    EXPECT_FALSE(mic->isEnabled());
    EXPECT_FALSE(quick.find("systemAudioButton")->isEnabled());
    // Only the sound controls lock during a take; mirroring can still be changed.
    EXPECT_TRUE(quick.find("mirrorButton")->isEnabled());
    EXPECT_TRUE(quick.find("recordingBadge")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("StudioPage-recording")).isEmpty());

    quick.click(record);
    // The long limit leaves time for the finishing phase, in which the take is saved.
    ASSERT_TRUE(waitFor([&] { return page.phase() == QLatin1String("idle"); }, 30000));
    EXPECT_TRUE(mic->isEnabled());
}

}  // namespace
}  // namespace tessary::test
