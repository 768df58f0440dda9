// The inspector's style panes on a desktop recording made by the test (its screen and camera
// movies, the layout it started with and its pointer track), used as a person uses them: each
// change of the background, privacy, pointer, camera bubble, crop and fullscreen stretch is one
// undo step on the edit.
#include "../QuickPage.h"
#include "MediaFixtures.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"

#include "document/CursorTrack.h"
#include "document/SourceInfo.h"
#include "editor/EditorModel.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"
#include "ui/editor/inspector/EditorInspector.h"

#include <QDir>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// The column is 360 wide and takes its height from the parent, while show() opens the page at 960
// by 720, so 600 units stay free beside it. The name `editorModel` is resolved through the QML
// context, so that property has to be set before this text is loaded. The object name "column" is
// what shell() searches for.
constexpr auto kLooksColumn = R"(
import QtQuick
import Tessary.Ui.Inspector
Rectangle {
    color: "#1C1C1E"
    EditorInspectorView { objectName: "column"; width: 360; height: parent.height; editor: editorModel }
}
)";

// A desktop recording: the movie, its screen and camera movies, the layout it started with
// (a recorded style of its own, the camera not mirrored) and a pointer track without clicks.
struct OpenDesktop {
    // Declared first, so it is built before the paths that use it and destroyed last: the folder
    // is removed only after the model, the settings and the undo stack are gone.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Desk.mp4"));
    QUndoStack undo;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<EditorModel> model;
    DesktopStyle recorded;

    // `withCamera` false: a recording made with no camera connected, which kept only its screen.
    // `pointerInPicture`: made where the desktop drew the pointer into the screen's pictures.
    explicit OpenDesktop(bool withCamera = true, bool pointerInPicture = false) {
        tessary::fixtures::FixtureOptions o;
        o.width = 320;
        o.height = 200;
        o.seconds = 2;
        o.keyFrameInterval = 30;
        tessary::fixtures::writeFixture(movie, o);
        QDir().mkpath(files::sidecarFolder(movie));
        tessary::fixtures::writeFixture(files::sidecarPath(movie, ".screen.mov"), o);
        // The options are reused: only the size changes to 320 by 240 for the camera, while the
        // two seconds and the key frame interval carry over. The crop test counts on this size,
        // since its expected pixel values come from it.
        o.width = 320;
        o.height = 240;
        if (withCamera) tessary::fixtures::writeFixture(files::sidecarPath(movie, ".camera.mov"), o);

        // These two values act as markers. The tests read them back after changing some other
        // field, which shows that the edit was built from the recorded style. Fields not set here
        // keep the defaults of DesktopStyle.
        recorded.padding = 0.1;
        recorded.background = DesktopBackground::ocean;
        SourceInfo info;
        SourceInfo::Frame frame;
        frame.layout.mode = CaptureMode::desktop;
        frame.layout.mirrorCamera = false;
        frame.layout.desktop = recorded;
        info.frames = {frame};
        info.hasScreen = true;
        // Follows the same flag as the camera movie above, so the saved source info agrees with
        // the files on disk.
        info.hasCamera = withCamera;
        info.pointerInPicture = pointerInPicture;
        EXPECT_TRUE(SourceStore::save(info, movie).ok());

        CursorTrack track;
        // Twenty samples 0.1 s apart run from 0 to 1.9 s, inside the two-second movie, while x
        // moves from 0.3 to 0.68 at a constant y of 0.4. No sample sets a click, which the clicks
        // page of the cursor test relies on.
        for (int i = 0; i < 20; ++i) {
            CursorSample sample;
            sample.point = {0.3 + 0.02 * i, 0.4};
            sample.scale = 0.01;
            sample.visible = true;
            track.append(sample, 0.1 * i);
        }
        EXPECT_TRUE(CursorTrackStore::save(track, movie).ok());

        // The model receives only the movie's path, so the sidecar movies, the source info and the
        // pointer track must all be on disk before it is made.
        model = std::make_unique<EditorModel>(movie);
        model->setUndoStack(&undo);
        model->setSettings(&settings);
        // Loading goes on after construction, so this waits until the model is loaded and idle.
        // EXPECT is used because GoogleTest's ASSERT macros return from the function and can't be
        // used in a constructor; a failed load is reported and the test carries on.
        EXPECT_TRUE(waitFor([&] { return model->isLoaded() && !model->isWorking(); }, 20000));
    }
    // The destructor's body runs before any member is destroyed, so the undo stack, the settings
    // and the folder still exist while the model closes.
    ~OpenDesktop() { model->close(); }
};

// The inspector column on an open desktop recording, in a window wide enough for the sheets.
struct DesktopColumn {
    explicit DesktopColumn(bool withCamera = true, bool pointerInPicture = false) : open(withCamera, pointerInPicture) {}
    // Empty when the column is up.
    std::string show() {
        // Problems come back as text so that a test can stop with a single ASSERT_EQ against "".
        // Either pointer condition is enough: with the pointer in the picture the model reports no
        // cursor timeline, although a track was saved.
        if (!open.model->isDesktop() || (!open.model->hasCursorTimeline() && !open.model->pointerInPicture()))
            return "the fixture is no desktop recording with a pointer track";
        // Stored before the page is loaded, so the column starts from this pane. With nothing
        // selected on a desktop recording it shows the title "Background".
        open.settings.setString("editorPane", "clip");  // the default preference
        q.context()->setContextProperty(QStringLiteral("editorModel"), open.model.get());
        if (auto error = q.show(kLooksColumn, {960, 720}); !error.empty()) return error;
        q.view().requestActivate();
        return QTest::qWaitForWindowActive(&q.view(), tessary::test::scaled(5000)) ? std::string() : "window not active";
    }
    // Gives the C++ object behind the column, which the helpers ask for the tab list and the
    // current page. The page must have been shown first, because the item found is used without a
    // check.
    EditorInspector* shell() { return q.find<QQuickItem>("column")->property("shell").value<EditorInspector*>(); }
    QString title() { return q.find("paneTitle")->property("title").toString(); }
    void choose(const char* pane) {
        q.click(q.find(pane));
        settle();
    }
    // Waits for the page turn to end, so clicks land where the controls rest.
    void settle() {
        // Gives a turn just triggered by a click time to begin. Without this pause the check below
        // could see "turning" still false and return before the movement had started.
        QTest::qWait(50);
        EXPECT_TRUE(waitFor(
            [&] {
                // Both a change of pane and a change of page within a pane count. A cube that is
                // not in the tree is treated as being at rest.
                for (const char* cube : {"paneCube", "pageCube"})
                    if (QQuickItem* turn = q.find(cube); turn && turn->property("turning").toBool()) return false;
                return true;
            },
            5000))
            << "the page is still turning";
        QTest::qWait(50);
    }
    // Clicks the middle of the tab at `index`, counted from zero, taking the tabs as equally wide:
    // with three tabs, index 1 is clicked at 1.5 / 3 = 0.5 of the width and index 2 at 2.5 / 3,
    // about 0.83. A failed ASSERT in here leaves only this helper; the calling test continues.
    void chooseTab(int index) {
        auto* tabs = q.find("paneTabs");
        ASSERT_TRUE(tabs && tabs->isVisible());
        const int count = shell()->tabList().size();
        QTest::mouseClick(&q.view(), Qt::LeftButton, {},
                          tabs->mapToScene(QPointF(tabs->width() * (index + 0.5) / count, tabs->height() / 2)).toPoint());
        ASSERT_EQ(shell()->page(), index);
        settle();
    }
    // Aims at the switch inside the row, not at the middle of the row, where the label or empty
    // space may be.
    void flip(const char* row) { q.click(q.find(row)->findChild<QQuickItem*>("switch")); }
    void shoot(const char* name) {
        QTest::qWait(300);  // let switches and pills finish their moves
        EXPECT_FALSE(saveScreenshot(q.view(), QString::fromLatin1(name)).isEmpty());
    }
    // Falls back to a default style while the edit stores none, so before the first change this
    // does not show the recorded style. To tell "nothing stored" from "stored", look at
    // document().desktop itself.
    DesktopStyle desktop() { return open.model->document().desktop.value_or(DesktopStyle{}); }

    // The order matters: `q` is declared after `open`, so the window and its bindings are
    // destroyed first, while the model they refer to is still alive.
    OpenDesktop open;
    QuickPage q;
};

// Each change is measured by the undo stack's index, not its count: after an undo the index goes
// back, while the count still includes the undone command. The base is read again before each
// group of changes.
TEST(InspectorColumnView, TheBackgroundPagesAndPrivacyChangeTheRecordedStyleOneStepEach) {
    DesktopColumn c;
    ASSERT_EQ(c.show(), "");
    EXPECT_EQ(c.title(), "Background");
    ASSERT_TRUE(waitFor([&] { return c.q.find("backgroundControls") != nullptr; }));
    EXPECT_TRUE(c.q.waitForTurns());
    EXPECT_FALSE(c.open.model->document().desktop) << "nothing is stored before the first change";
    c.shoot("EditorInspector-background-wallpaper");

    // The first change stores the whole style recorded with the first frame, one field changed.
    int steps = c.open.undo.index();
    c.q.click(c.q.find("kind_gradient"));
    ASSERT_TRUE(c.open.model->document().desktop);
    EXPECT_EQ(c.desktop().backgroundKind, BackgroundKind::gradient);
    EXPECT_DOUBLE_EQ(c.desktop().padding, 0.1);
    EXPECT_EQ(c.desktop().background, DesktopBackground::ocean);
    EXPECT_EQ(c.open.undo.index(), steps + 1);

    c.chooseTab(1);
    steps = c.open.undo.index();
    ASSERT_TRUE(waitFor([&] { return c.q.find("corner_26") && c.q.find("corner_26")->isVisible(); }));
    c.q.click(c.q.find("corner_26"));
    EXPECT_DOUBLE_EQ(c.desktop().cornerRadius, 26);
    EXPECT_EQ(c.desktop().backgroundKind, BackgroundKind::gradient);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    c.shoot("EditorInspector-background-frame");
    // Takes back the corner step only; the gradient chosen before it stays. The recorded style
    // never set a corner radius, so the value returns to the default of DesktopStyle.
    c.open.undo.undo();
    EXPECT_DOUBLE_EQ(c.desktop().cornerRadius, DesktopStyle{}.cornerRadius);

    // Privacy: both switches read the style; one switch is one step and starts the one scan.
    c.chooseTab(2);
    ASSERT_TRUE(waitFor([&] { return c.q.find("hideSensitive") != nullptr; }));
    EXPECT_TRUE(c.q.waitForTurns());
    EXPECT_FALSE(c.q.find("hideSensitive")->property("checked").toBool());
    EXPECT_FALSE(c.q.find("privacyProgress")->isVisible());
    // One base serves both switches below: the first must bring the index to steps + 1 and the
    // second to steps + 2, so an extra step pushed in between would show up as well.
    steps = c.open.undo.index();
    c.flip("hideSensitive");
    EXPECT_TRUE(c.desktop().hideSensitive);
    EXPECT_FALSE(c.desktop().hideFaces);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    EXPECT_TRUE(c.q.find("hideSensitive")->property("checked").toBool());
    // The progress is checked only if a scan is still running at this point, so the test does not
    // depend on how long the scan takes. The wait at the end covers its finish in either case.
    if (c.open.model->privacyScan()) {
        EXPECT_TRUE(c.q.find("privacyProgress")->isVisible());
        EXPECT_TRUE(c.q.find("privacyProgressText")
                        ->property("text")
                        .toString()
                        .startsWith(QString::fromUtf8("Reading the recording\u2026 ")));
    }
    c.shoot("EditorInspector-privacy");
    c.flip("hideFaces");
    EXPECT_TRUE(c.desktop().hideFaces);
    EXPECT_EQ(c.open.undo.index(), steps + 2);
    ASSERT_TRUE(waitFor([&] { return !c.open.model->privacyScan(); }, 120000));
    EXPECT_FALSE(c.q.find("privacyProgress")->isVisible());
}

TEST(InspectorColumnView, APointerTheDesktopDrewIntoThePictureIsNotOfferedForRestyling) {
    // A pointer track was kept, but the sources say the pictures hold the pointer already.
    DesktopColumn c(true, true);
    ASSERT_EQ(c.show(), "");
    EXPECT_TRUE(c.open.model->pointerInPicture());
    // The fixture saved the same track as in the other tests; the flag in the source info alone
    // makes the model report no timeline here.
    EXPECT_FALSE(c.open.model->hasCursorTimeline());
    c.choose("rail_cursor");
    ASSERT_EQ(c.title(), "Cursor");
    QQuickItem* inPicture = c.q.find("cursorInPicture");
    ASSERT_TRUE(inPicture);
    EXPECT_TRUE(inPicture->isVisible());
    EXPECT_TRUE(c.q.find("cursorInPictureReason")->property("text").toString().startsWith("The desktop drew the pointer"))
        << c.q.find("cursorInPictureReason")->property("text").toString().toStdString();
    // The normal controls are hidden, not left out: both lookups are used without a null check, so
    // the items must stay in the tree.
    EXPECT_FALSE(c.q.find("cursorPage")->isVisible());
    EXPECT_FALSE(c.q.find("hideCursor")->isVisible());
    c.shoot("EditorInspector-cursor-in-picture");
}

TEST(InspectorColumnView, TheCursorPaneRestylesThePointerOneStepPerChoice) {
    DesktopColumn c;
    ASSERT_EQ(c.show(), "");
    c.choose("rail_cursor");
    ASSERT_EQ(c.title(), "Cursor");
    ASSERT_TRUE(waitFor([&] { return c.q.find("cursorStyleGrid") != nullptr; }));
    EXPECT_EQ(c.shell()->tabList().size(), 3);
    EXPECT_FALSE(c.q.find("cursorInPicture")->isVisible());
    // The defaults: size 1.5×, the first style chosen, every tile drawn from the renderer.
    EXPECT_EQ(c.q.find("cursorSize")->findChild<QQuickItem*>("valueText")->property("text").toString(),
              QString::fromUtf8("1.5\u00d7"));
    EXPECT_TRUE(c.q.find("cursorStyle_macOS")->property("selected").toBool());
    for (const char* style : {"cursorStyle_macOS", "cursorStyle_accent", "cursorStyle_spotlight"}) {
        auto* image = c.q.find(style)->findChild<QQuickItem*>();
        ASSERT_TRUE(image);
    }
    EXPECT_TRUE(c.q.find("alwaysPointer")->isEnabled());

    int steps = c.open.undo.index();
    c.q.click(c.q.find("cursorStyle_hand"));
    // The stored pointer style is optional and the next line dereferences it, so the test has to
    // stop here if the click stored nothing.
    ASSERT_TRUE(c.open.model->document().cursor);
    EXPECT_EQ(c.open.model->document().cursor->style, CursorStyle::hand);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    EXPECT_FALSE(c.q.find("alwaysPointer")->isEnabled()) << "a hand has no arrow to keep";
    c.shoot("EditorInspector-cursor-style");

    c.chooseTab(1);
    EXPECT_TRUE(c.q.find("smoothMovement")->property("checked").toBool());
    EXPECT_EQ(c.q.find("motionBlur")->findChild<QQuickItem*>("valueText")->property("text").toString(), "Off");
    c.flip("loopCursor");
    EXPECT_TRUE(c.open.model->cursorSettings().loop);
    EXPECT_EQ(c.open.model->cursorSettings().style, CursorStyle::hand) << "each write keeps the other fields";
    c.shoot("EditorInspector-cursor-motion");

    c.chooseTab(2);
    // Shown because the fixture's samples carry no clicks. An effect can be chosen and stored all
    // the same, as the next click shows.
    EXPECT_TRUE(c.q.find("noClicks")->isVisible());
    steps = c.open.undo.index();
    c.q.click(c.q.find("segment_Circle"));
    EXPECT_EQ(c.open.model->cursorSettings().clickEffect, ClickEffect::circle);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    c.shoot("EditorInspector-cursor-clicks");

    // Hiding the pointer leaves the page shown but out of use.
    c.flip("hideCursor");
    EXPECT_TRUE(c.open.model->cursorSettings().hidden);
    EXPECT_FALSE(c.q.find("cursorPage")->isEnabled());
    // Hiding was one step, so a single undo is enough to bring the page back into use.
    c.open.undo.undo();
    EXPECT_TRUE(c.q.find("cursorPage")->isEnabled());
}

TEST(InspectorColumnView, TheCameraPaneMovesTheBubbleAndCropsInTheSheet) {
    DesktopColumn c;
    ASSERT_EQ(c.show(), "");
    c.choose("rail_camera");
    ASSERT_EQ(c.title(), "Camera");
    ASSERT_EQ(c.shell()->tabList().size(), 3);
    ASSERT_TRUE(waitFor([&] { return c.q.find("bubbleControls") != nullptr; }));
    EXPECT_TRUE(c.q.waitForTurns());
    int steps = c.open.undo.index();
    // The first change in this test, so the edit's style is created here. The padding of 0.1
    // checked below can only match if it was taken from the recorded style or equals the default.
    c.q.click(c.q.find("layout_split"));
    EXPECT_EQ(c.desktop().cameraLayout, CameraLayout::split);
    EXPECT_DOUBLE_EQ(c.desktop().padding, 0.1) << "built on the recorded style";
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    c.shoot("EditorInspector-camera-layout");

    c.chooseTab(1);
    ASSERT_TRUE(waitFor([&] { return c.q.find("cropCamera") != nullptr; }));
    EXPECT_FALSE(c.q.find("mirrorCamera")->property("checked").toBool()) << "the recording's camera was not mirrored";
    EXPECT_FALSE(c.q.find("resetCrop")->isVisible());
    EXPECT_EQ(c.q.find("sharpen")->findChild<QQuickItem*>("valueText")->property("text").toString(), "Off");

    // The sheet starts from the whole picture at the camera's pixel size.
    steps = c.open.undo.index();
    c.q.click(c.q.find("cropCamera"));
    ASSERT_TRUE(waitFor([&] { return c.q.find("cropStill") && c.q.find("cropStill")->isVisible(); }, 20000));
    QTest::qWait(300);  // the sheet's fade
    EXPECT_EQ(c.q.find("cropWidth")->property("text").toString(), "320");
    EXPECT_EQ(c.q.find("cropHeight")->property("text").toString(), "240");
    // Drag the bottom-right handle a quarter of the picture up and left.
    auto* frame = c.q.find("cropFrame");
    auto* handle = c.q.find("cropHandle_1_1");
    ASSERT_TRUE(frame && handle);
    const QPoint from = c.q.centreOf(handle);
    // The frame still covers the whole picture, so a quarter of its size on screen is a quarter of
    // the picture, whatever scale the sheet draws it at.
    const QPoint to = from - QPoint(int(frame->width() / 4), int(frame->height() / 4));
    QTest::mousePress(&c.q.view(), Qt::LeftButton, {}, from);
    // Eight small moves make this a drag rather than a jump. Multiplying before dividing keeps the
    // rounding from adding up, and at i = 8 the pointer is exactly at `to`.
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(&c.q.view(), from + (to - from) * i / 8);
    QTest::mouseRelease(&c.q.view(), Qt::LeftButton, {}, to);
    // Three quarters of 320 by 240 is 240 by 180. The tolerance of 3 absorbs the rounding between
    // whole window positions and camera pixels.
    EXPECT_NEAR(c.q.find("cropWidth")->property("text").toInt(), 240, 3);
    EXPECT_NEAR(c.q.find("cropHeight")->property("text").toInt(), 180, 3);
    EXPECT_EQ(c.open.undo.index(), steps) << "nothing reaches the edit before confirming";
    c.shoot("EditorInspector-camera-crop-sheet");
    // A position typed and confirmed with Return counts, in the camera's pixels.
    auto* x = c.q.find("cropX");
    c.q.click(x);
    // Selects the old value so that the typed digits replace it instead of being added to it.
    QTest::keyClick(&c.q.view(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&c.q.view(), '4');
    QTest::keyClick(&c.q.view(), '0');
    QTest::keyClick(&c.q.view(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return c.desktop().cameraCrop.has_value(); }));
    // The crop is stored as fractions of the picture: the width comes from the drag, about 240 /
    // 320 = 0.75, and is compared loosely. The typed 40 gives exactly 40 / 320 = 0.125, and both
    // together, 0.875, still fit inside the picture.
    EXPECT_NEAR(c.desktop().cameraCrop->width(), 0.75, 0.01);
    EXPECT_DOUBLE_EQ(c.desktop().cameraCrop->x(), 40.0 / 320);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    ASSERT_TRUE(waitFor([&] { return c.q.find("resetCrop")->isVisible(); }));
    QTest::qWait(300);
    c.shoot("EditorInspector-camera-style");

    // Discarding changes nothing; Reset Crop is one more step.
    c.q.click(c.q.find("cropCamera"));
    QTest::qWait(300);
    // This is the reset inside the sheet, not the pane's own `resetCrop` used further down.
    // Resetting first gives the sheet a change to throw away, so the stored crop surviving proves
    // that discarding works.
    c.q.click(c.q.find("cropReset"));
    c.q.click(c.q.find("discardCrop"));
    EXPECT_TRUE(c.desktop().cameraCrop);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    // Lets the sheet fade out before the click, since the button to be pressed lies in the pane
    // and not in the sheet.
    QTest::qWait(300);
    c.q.click(c.q.find("resetCrop"));
    EXPECT_FALSE(c.desktop().cameraCrop);
    EXPECT_EQ(c.open.undo.index(), steps + 2);

    c.flip("mirrorCamera");
    // The mirror setting is optional in the style, so its presence is asserted before it is
    // dereferenced. The switch started off because the recorded layout had mirroring off, hence
    // one flip must store true.
    ASSERT_TRUE(c.desktop().cameraMirror);
    EXPECT_TRUE(*c.desktop().cameraMirror);

    // Face tracking is one step; the scan it starts shows its progress until it ends.
    const int before = c.open.undo.index();
    c.flip("faceTracking");
    EXPECT_TRUE(c.desktop().faceTracking);
    EXPECT_EQ(c.open.undo.index(), before + 1);
    if (c.open.model->faceScan()) {
        EXPECT_TRUE(
            c.q.find("faceProgressText")->property("text").toString().startsWith(QString::fromUtf8("Finding your face\u2026 ")));
    }
    ASSERT_TRUE(waitFor([&] { return !c.open.model->faceScan(); }, 120000));
    EXPECT_FALSE(c.q.find("faceProgress")->isVisible());
}

TEST(InspectorColumnView, AScreenStretchOfARecordingMadeWithoutACameraIsNotCalledOld) {
    DesktopColumn c(false);
    ASSERT_EQ(c.show(), "");
    ASSERT_TRUE(c.open.model->sources());
    EXPECT_TRUE(c.open.model->sources()->hasScreen);
    EXPECT_FALSE(c.open.model->sources()->hasCamera);
    // The edit is changed as a copy and handed back whole through apply(). The stretch is selected
    // by its id only afterwards, when the edit contains it.
    EditDocument edit = c.open.model->document();
    LayoutRegion region;
    region.id = Uuid::create();
    region.start = 0.5;
    region.end = 1.5;
    region.target = FullscreenTarget::screen;
    edit.fullscreens = std::vector<LayoutRegion>{region};
    c.open.model->apply(edit, QStringLiteral("Add Fullscreen"));
    c.open.model->setSelectedLayout(region.id);
    ASSERT_TRUE(waitFor([&] { return c.q.find("fullscreenSection") && c.q.find("fullscreenSection")->isVisible(); }));
    // The selection turns the column to another pane, so the movement has to end before the note's
    // visibility is read and the picture taken.
    c.settle();
    EXPECT_FALSE(c.q.find("fullscreenOlderNote")->isVisible())
        << "a fresh recording with its screen kept apart is said to be made before the screen was kept";
    c.shoot("EditorInspector-fullscreen-no-camera");
}

TEST(InspectorColumnView, TheFullscreenSectionEditsTheSelectedStretch) {
    DesktopColumn c;
    ASSERT_EQ(c.show(), "");
    EditDocument edit = c.open.model->document();
    LayoutRegion region;
    region.id = Uuid::create();
    region.start = 0.5;
    region.end = 1.5;
    region.target = FullscreenTarget::screen;
    edit.fullscreens = std::vector<LayoutRegion>{region};
    c.open.model->apply(edit, QStringLiteral("Add Fullscreen"));
    c.open.model->setSelectedLayout(region.id);
    ASSERT_TRUE(waitFor([&] { return c.q.find("fullscreenSection") && c.q.find("fullscreenSection")->isVisible(); }));
    EXPECT_TRUE(c.q.waitForTurns());
    EXPECT_EQ(c.title(), "Fullscreen");
    // The length is end minus start, 1.5 - 0.5 = 1 s, shown as minutes, seconds and hundredths.
    EXPECT_EQ(c.q.find("fullscreenLength")->property("text").toString(), "0:01.00");
    EXPECT_TRUE(c.q.find("fullscreenFollow")->isVisible());
    // The region above leaves its follow setting untouched, so this checks how the switch reads a
    // stretch that says nothing about it.
    EXPECT_TRUE(c.q.find("fullscreenFollow")->property("checked").toBool()) << "unset follows";
    EXPECT_FALSE(c.q.find("fullscreenResetPosition")->isVisible());
    EXPECT_FALSE(c.q.find("fullscreenOlderNote")->isVisible());
    c.shoot("EditorInspector-fullscreen");

    // Read after the stretch was added, so the step made by apply() is not counted and only the
    // change of target is measured.
    const int steps = c.open.undo.index();
    c.q.click(c.q.find("fullscreen_camera"));
    ASSERT_EQ(c.open.model->layoutRegions().size(), 1u);
    EXPECT_EQ(c.open.model->layoutRegions().front().target, FullscreenTarget::camera);
    EXPECT_EQ(c.open.undo.index(), steps + 1);
    ASSERT_TRUE(waitFor([&] { return !c.q.find("fullscreenFollow")->isVisible(); }))
        << "a camera stretch has no pointer to follow";

    // Return ends the selection; the stretch stays.
    QTest::keyClick(&c.q.view(), Qt::Key_Return);
    // Only the selection is cleared; the region count below makes sure that the key did not also
    // remove the stretch.
    EXPECT_FALSE(c.open.model->selectedLayout());
    EXPECT_EQ(c.open.model->layoutRegions().size(), 1u);
}

}  // namespace
}  // namespace tessary::test
