/*
 * Drives the real inspector column in a window with mouse and keys, then checks three things: the
 * edit document, the undo stack and what the items show. Each case builds a SplitRecording, which
 * writes a movie and loads an editor on it, and then a Column, which shows the inspector on that
 * editor. The order matters, because the column refers to the editor without owning it. Undo steps
 * are counted against an index read just before the action, so a control that commits twice or not
 * at all fails. Much of the interface settles over time, so the cases poll with a time limit.
 */
#include "../QuickPage.h"
#include "MediaFixtures.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"

#include "document/CameraTrackStore.h"
#include "editor/EditorModel.h"
#include "effects/MusicLibrary.h"
#include "effects/VoiceIsolation.h"
#include "platform/settings/Settings.h"
#include "ui/editor/inspector/MusicSectionModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// The name editorModel is resolved through the context property that Column sets before it loads
// this text.
constexpr auto kSectionColumn = R"(
import QtQuick
import Tessary.Ui.Inspector
EditorInspectorView { objectName: "column"; width: 360; height: 760; editor: editorModel }
)";

// A loaded editor on a recording of our own writer with a microphone track, whose camera sat
// as a full-width band below the screen (a split recording), in a private folder.
struct SplitRecording {
    // Declared first because movie and settings take their paths from it, and destroyed last, so
    // the folder outlives everything that uses its files.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Split.mp4"));
    // The model is given plain pointers to undo and settings, so both stand above it and are
    // destroyed after it.
    QUndoStack undo;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<EditorModel> model;

    explicit SplitRecording(double seconds = 3) {
        tessary::fixtures::FixtureOptions o;
        o.width = 160;
        o.height = 90;
        o.seconds = seconds;
        o.keyFrameInterval = 30;
        o.audio = {AudioSettings{}};
        tessary::fixtures::writeFixture(movie, o);
        // The band starts at time 0 and covers the full width and the lower half. It is saved
        // before the model is created, so that loading the movie can find it.
        EXPECT_TRUE(CameraTrackStore::save({{0.0, Rect(0, 0.5, 1, 0.5)}}, movie));
        model = std::make_unique<EditorModel>(movie);
        model->setUndoStack(&undo);
        model->setSettings(&settings);
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor. A failed load is reported here, but the case runs on.
        EXPECT_TRUE(waitFor([&] { return model->isLoaded() && !model->isWorking(); }, 20000));
    }
    // A destructor's body runs before the members are destroyed, so the model closes while the
    // undo stack, settings and folder still exist.
    ~SplitRecording() { model->close(); }
};

// Shows the inspector for a model that it does not own. The model must outlive it, so cases
// declare their SplitRecording first.
struct Column {
    QuickPage q;
    explicit Column(EditorModel& model) {
        q.context()->setContextProperty(QStringLiteral("editorModel"), &model);
        EXPECT_EQ(q.show(kSectionColumn, {360, 760}), "");
        // Typed text needs keyboard focus, which belongs to the active window, so the cases start
        // only once the window is active.
        q.view().requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&q.view(), tessary::test::scaled(5000)));
        EXPECT_TRUE(q.waitForTurns());  // the first page turns in
    }
    // Waits up to three seconds for an item to exist and be visible. Returns null if it is missing
    // or still hidden, so callers check the result before using it.
    QQuickItem* shown(const char* name) {
        QQuickItem* item = nullptr;
        waitFor(
            [&] {
                // Looked up again on each poll, since the item may not have been created yet at
                // the first one.
                item = q.find(name);
                return item && item->isVisible();
            },
            3000);
        return item && item->isVisible() ? item : nullptr;
    }
    // Returns only after the turn has ended, so the next click meets items that have stopped
    // moving. A case that studies the turn itself has to click without this.
    void open(const char* rail) {
        q.click(q.find(rail));
        EXPECT_TRUE(q.waitForTurns());
    }
    // Fails only when no picture could be saved; the picture is not compared with anything.
    void shot(const char* name) { EXPECT_FALSE(saveScreenshot(q.view(), QString::fromLatin1(name)).isEmpty()) << name; }
};

// Keys typed one after the other, as a person types.
void type(QQuickWindow& window, const char* text) {
    // Sends one byte per key, so the text has to be plain ASCII.
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
}

// A sound-only song of our writer.
void writeSong(const QString& path, double seconds) {
    tessary::fixtures::FixtureOptions o;
    o.video = false;
    o.seconds = seconds;
    o.audio = {AudioSettings{}};
    tessary::fixtures::writeFixture(path, o);
}

TEST(InspectorColumnView, TheSplitPaneChangesTheDividerInOneStepAndKeepsTypingWhenLeft) {
    SplitRecording rec;
    // Set before the column is built, so it opens on this pane without a click on the rail.
    rec.settings.setString("editorPane", "split");
    ASSERT_TRUE(rec.model->hasSplit());
    Column c(*rec.model);
    ASSERT_TRUE(c.shown("dividerStyles"));
    EXPECT_TRUE(c.q.find("dividerStyle_none")->property("selected").toBool());
    EXPECT_TRUE(c.q.find("dividerNoneText")->isVisible());
    c.shot("EditorInspector-split-none");

    int steps = rec.undo.index();
    c.q.click(c.q.find("dividerStyle_line"));
    // Stops the case here if no divider was made, since the next line reads through the optional.
    ASSERT_TRUE(rec.model->document().divider);
    EXPECT_EQ(rec.model->document().divider->style, DividerStyle::line);
    EXPECT_EQ(rec.undo.index(), steps + 1);
    EXPECT_EQ(rec.undo.undoText(), "Change Divider");
    ASSERT_TRUE(c.shown("dividerThickness"));
    EXPECT_EQ(c.q.find("dividerThickness")->findChild<QQuickItem*>("valueText")->property("text").toString(), "6 px");
    c.shot("EditorInspector-split-line");

    // A burst of typing in the label is one step, made after the last key.
    c.q.click(c.q.find("dividerStyle_label"));
    // The field belongs to the label style, so it is awaited after that style is chosen. The index
    // is read again below because choosing the style made a step of its own.
    auto* field = c.shown("dividerLabelText");
    ASSERT_TRUE(field);
    steps = rec.undo.index();
    c.q.click(field);
    type(c.q.view(), "BEFORE");
    EXPECT_EQ(rec.model->document().divider->labelText, "BEFORE") << "the seam follows every key";
    EXPECT_EQ(rec.undo.index(), steps) << "no step while typing";
    ASSERT_TRUE(waitFor([&] { return rec.undo.index() == steps + 1; }, 3000));
    // Waits longer than the typing delay once more, so a second commit from the same burst would
    // show up in the count.
    QTest::qWait(900);
    EXPECT_EQ(rec.undo.index(), steps + 1);
    c.shot("EditorInspector-split-label");

    // Keys typed just before the page goes away are committed, not left as an unsaved change.
    steps = rec.undo.index();
    c.q.click(field);
    type(c.q.view(), " 2");
    // Turning to another pane must commit the waiting text and end the live change. The checks
    // cover both: one more step, and no drag left open.
    c.open("rail_audio");
    EXPECT_EQ(rec.undo.index(), steps + 1);
    EXPECT_FALSE(rec.model->isDragging());
    EXPECT_EQ(rec.model->document().divider->labelText, "BEFORE 2");
    // One undo removes both keys of " 2" together, which shows that they were stored as a single
    // step.
    rec.undo.undo();
    EXPECT_EQ(rec.model->document().divider->labelText, "BEFORE");
}

TEST(InspectorColumnView, TheVoicePageSetsTheVolumeAndShowsTheCleanupRunning) {
    // Eight seconds instead of the usual three give the cleanup more sound to work through.
    SplitRecording rec(8);
    rec.settings.setString("editorPane", "audio");
    ASSERT_TRUE(rec.model->hasVoice());
    Column c(*rec.model);
    ASSERT_TRUE(c.shown("voicePresets"));
    EXPECT_TRUE(c.q.find("voicePreset_100%")->property("selected").toBool());

    const int steps = rec.undo.index();
    c.q.click(c.q.find("voicePreset_150%"));
    // The document keeps the volume as a factor, 1.5, and the page shows it as 150%.
    EXPECT_DOUBLE_EQ(rec.model->document().volume, 1.5);
    EXPECT_EQ(rec.undo.index(), steps + 1);
    EXPECT_EQ(c.q.find("voiceVolumeText")->property("text").toString(), "150%");

    // Leaves the case at this point only, so the volume checks above count even where the filters
    // are missing.
    if (!VoiceIsolation::isAvailable()) GTEST_SKIP() << "the cleanup filters are missing from this FFmpeg";
    auto* isolation = c.shown("voiceIsolation");
    ASSERT_TRUE(isolation);
    auto* progress = c.q.find("voiceIsolationProgress");
    // Remembers that the progress was visible at some moment. The cleanup may end between two
    // polls, so looking at the item afterwards would not be enough.
    bool progressShown = false;
    QObject::connect(progress, &QQuickItem::visibleChanged, [&] { progressShown = progressShown || progress->isVisible(); });
    c.q.click(isolation->findChild<QQuickItem*>("switch"));
    EXPECT_EQ(rec.model->document().voiceIsolation, true);
    EXPECT_EQ(rec.undo.undoText(), "Turn On Voice Isolation");
    // Taken only if the cleanup is still running, so a fast machine misses a picture but does not
    // fail.
    if (progress->isVisible()) c.shot("EditorInspector-audio-voice-cleaning");
    ASSERT_TRUE(waitFor([&] { return !rec.model->isIsolatingVoice(); }, 60000));
    EXPECT_TRUE(progressShown) << "the cleanup's progress was shown while it ran";
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(c.q.find("voiceIsolationError")->isVisible());
    c.shot("EditorInspector-audio-voice");

    // Off is stored as no value; undo turns it back on.
    c.q.click(isolation->findChild<QQuickItem*>("switch"));
    EXPECT_FALSE(rec.model->document().voiceIsolation.has_value());
    rec.undo.undo();
    EXPECT_EQ(rec.model->document().voiceIsolation, true);
}

TEST(InspectorColumnView, TheMusicPageImportsChoosesAndTrashesSongs) {
    // The songs start outside the music folder, so finding them there later proves that they were
    // copied.
    QTemporaryDir elsewhere;
    const QString first = elsewhere.filePath(QStringLiteral("Morning.m4a"));
    const QString second = elsewhere.filePath(QStringLiteral("Theme.m4a"));
    // The lengths matter: only a song longer than one second offers a later start, and the case
    // relies on that for the first one.
    writeSong(first, 3);
    writeSong(second, 1);
    QFile notes(elsewhere.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    SplitRecording rec;
    rec.settings.setString("editorPane", "audio");
    Column c(*rec.model);
    auto* tabs = c.shown("paneTabs");
    ASSERT_TRUE(tabs);
    // Three quarters across the tab bar is the middle of the second of two equal tabs, here the
    // music page.
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(tabs->width() * 0.75, tabs->height() / 2)).toPoint());
    EXPECT_TRUE(c.q.waitForTurns());
    ASSERT_TRUE(c.shown("musicDropZone")) << "an empty music folder shows only the drop zone";
    EXPECT_TRUE(c.q.find("musicNone")->isVisible());
    EXPECT_TRUE(
        c.q.find("musicFolderHint")->property("text").toString().endsWith(QString::fromUtf8("Brimvo Studio \u203a Music.")));
    c.shot("EditorInspector-audio-music-empty");

    // Import copies the songs into the music folder and skips what is not a song.
    auto* section = c.q.find<MusicSectionModel>("musicSectionModel");
    ASSERT_TRUE(section);
    // Hands the files straight to the section's model, so no file dialog is needed. The list is
    // then awaited, as the songs need not be listed when the call returns.
    section->importUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second), QUrl::fromLocalFile(notes.fileName())});
    ASSERT_TRUE(c.shown("musicList"));
    const QString folder = MusicLibrary::musicFolder();
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath("Morning.m4a")).isFile());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("notes.txt")));
    EXPECT_TRUE(QFileInfo(first).isFile()) << "the chosen file stays where it was";
    EXPECT_FALSE(c.q.find("musicDropZone")->isVisible());

    // Choosing a song is one step: the file's name, a quarter volume, from the song's start.
    const int steps = rec.undo.index();
    auto* morning = c.shown("song_Morning.m4a");
    ASSERT_TRUE(morning);
    QTest::qWait(300);  // the list lays its rows out
    c.q.click(morning);
    // Guards the reads through the optional that follow.
    ASSERT_TRUE(rec.model->document().music);
    EXPECT_EQ(rec.model->document().music->file, "Morning.m4a");
    EXPECT_DOUBLE_EQ(rec.model->document().music->volume, 0.25);
    EXPECT_EQ(rec.undo.index(), steps + 1);
    EXPECT_EQ(rec.undo.undoText(), "Change Music");
    ASSERT_TRUE(c.shown("musicStart")) << "a song over a second long can start later";
    EXPECT_EQ(c.q.find("musicTitle")->property("text").toString(), "Morning");
    EXPECT_TRUE(morning->property("selected").toBool());
    c.shot("EditorInspector-audio-music");

    // Trash moves the song to the desktop's Trash; the edit keeps its name and shows it missing.
    QTest::mouseClick(&c.q.view(), Qt::RightButton, {}, c.q.centreOf(morning));
    QQuickItem* trash = c.shown("songTrash");
    ASSERT_TRUE(trash);
    QTest::qWait(300);  // the menu opens
    c.q.click(trash);
    // Once the row is gone its item is destroyed, so morning must not be used after this line.
    ASSERT_TRUE(waitFor([&] { return c.q.find("song_Morning.m4a") == nullptr; }, 10000));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath("Morning.m4a")));
    // The place of the user's trash under the freedesktop.org rules: the data folder, then
    // Trash/files.
    const QString trashed = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/Morning.m4a";
    EXPECT_TRUE(QFileInfo(trashed).isFile()) << trashed.toStdString();
    EXPECT_EQ(rec.model->document().music->file, "Morning.m4a");
    // The subtitle follows the library's list, which may update later than the row disappears, so
    // it is polled too.
    ASSERT_TRUE(waitFor([&] { return c.q.find("musicSubtitle")->property("text").toString() == "File missing"; }, 2000));
    EXPECT_FALSE(c.q.find("musicStart")->isVisible());
}

TEST(InspectorColumnView, TheClipPaneEditsTheSelectedTransitionAndLayoutInOneStepEach) {
    SplitRecording rec;
    // A copy: changing it leaves the model alone until apply() hands the whole edit back.
    EditDocument edit = rec.model->document();
    CutTransition opening;
    // The id is made here so that the case can select this same transition later.
    opening.id = Uuid::create();
    opening.place = CutTransition::Place::start;
    edit.transitions = std::vector<CutTransition>{opening};
    SceneRegion region;
    region.id = Uuid::create();
    // From 0.5 to 3.0 the region lasts 2.5 seconds, which the pane shows below as 0:02.50.
    region.start = 0.5;
    region.end = 3.0;
    region.kind = SceneKind::bubble;
    region.size = 0.4;
    edit.scenes = std::vector<SceneRegion>{region};
    rec.model->apply(edit, QStringLiteral("Add"));
    Column c(*rec.model);

    // Selecting an item in the model is enough to bring up its controls; neither the rail nor the
    // pane setting is touched.
    rec.model->setSelectedTransition(opening.id);
    ASSERT_TRUE(c.shown("transitionKinds"));
    EXPECT_TRUE(c.q.waitForTurns());
    EXPECT_EQ(c.q.find("transitionHeader")->property("text").toString(), "As the video opens");
    auto* length = c.q.find("transitionLength");
    // No duration was stored, so this is the length shown for an unset one.
    EXPECT_EQ(length->findChild<QQuickItem*>("valueText")->property("text").toString(), "0.70 s");
    int steps = rec.undo.index();
    c.q.click(c.q.find("transitionKind_fade"));
    EXPECT_EQ(rec.model->transitions().front().kind, TransitionKind::fade);
    EXPECT_EQ(rec.undo.index(), steps + 1);

    // A drag of the length shows live and commits once on release.
    steps = rec.undo.index();
    auto* slider = length->findChild<QQuickItem*>("slider");
    // Presses where the handle stands. The slider runs from 0.3 to 2.0, a span of 1.7, so a length
    // of 0.7 lies at 0.4 / 1.7, about 0.24 of its width.
    const QPoint from = slider->mapToScene(QPointF(slider->width() * (0.7 - 0.3) / 1.7, slider->height() / 2)).toPoint();
    QTest::mousePress(&c.q.view(), Qt::LeftButton, {}, from);
    for (int dx = 10; dx <= 60; dx += 10) QTest::mouseMove(&c.q.view(), from + QPoint(dx, 0));
    // Still no step while the button is held; only the release may add one.
    EXPECT_EQ(rec.undo.index(), steps);
    QTest::mouseRelease(&c.q.view(), Qt::LeftButton, {}, from + QPoint(60, 0));
    EXPECT_EQ(rec.undo.index(), steps + 1);
    ASSERT_TRUE(rec.model->transitions().front().duration);
    // A loose bound, as the exact value depends on the slider's width. In a column 360 wide, 60
    // points are at least a sixth of the range, about 0.28 seconds, so the full move would reach
    // about 0.98.
    EXPECT_GT(*rec.model->transitions().front().duration, 0.8);
    rec.undo.undo();
    // Undo must bring back the missing value, not a stored 0.7 that would merely look the same.
    EXPECT_FALSE(rec.model->transitions().front().duration.has_value()) << "one step back to the unset length";
    c.shot("EditorInspector-clip-transition");
    c.q.click(c.q.find("transitionDone"));
    EXPECT_FALSE(rec.model->selectedTransition());

    // The layout region: a corner pick, then a kind change that clears corner and size.
    rec.model->setSelectedScene(region.id);
    ASSERT_TRUE(c.shown("sceneCorner"));
    EXPECT_TRUE(c.q.waitForTurns());
    EXPECT_EQ(c.q.find("sceneLength")->property("text").toString(), "0:02.50");
    EXPECT_EQ(c.q.find("sceneCameraSize")->findChild<QQuickItem*>("valueText")->property("text").toString(), "40%");
    steps = rec.undo.index();
    c.q.click(c.q.find("corner_topRight"));
    EXPECT_EQ(rec.model->sceneRegions().front().corner, BubbleCorner::topRight);
    EXPECT_EQ(rec.undo.index(), steps + 1);
    EXPECT_EQ(rec.undo.undoText(), "Change Layout");
    c.shot("EditorInspector-clip-layout");
    c.q.click(c.q.find("sceneKind_tilt"));
    const SceneRegion tilted = rec.model->sceneRegions().front();
    EXPECT_EQ(tilted.kind, SceneKind::tilt);
    EXPECT_FALSE(tilted.corner || tilted.size);
    // Counted from before the corner was picked: one step for the corner and one for the kind.
    EXPECT_EQ(rec.undo.index(), steps + 2);
    ASSERT_TRUE(c.shown("sceneStrength"));
    EXPECT_FALSE(c.q.find("sceneCorner")->isVisible());
    c.shot("EditorInspector-clip-layout-3d");
}

TEST(InspectorColumnView, PanesAndPagesTurnLikeTheFacesOfACube) {
    SplitRecording rec;
    rec.settings.setString("editorPane", "cursor");
    Column c(*rec.model);
    auto* paneCube = c.q.find("paneCube");
    auto* pageCube = c.q.find("pageCube");
    ASSERT_TRUE(paneCube && pageCube) << "no cube turn between the inspector's panes and pages";
    // Searched from paneCube downwards, so a face of the same name in another cube cannot be taken
    // by mistake.
    QQuickItem* oldPane = QuickPage::findItem(paneCube, QStringLiteral("cubeOldFace"));
    ASSERT_TRUE(oldPane);
    EXPECT_FALSE(paneCube->property("turning").toBool());
    EXPECT_EQ(oldPane->width(), 0) << "the old face shows while no turn runs";

    // A pane chosen further down the rail: the old pane turns away to the left while the new one
    // turns in from the right; both are on screen halfway through.
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {}, c.q.centreOf(c.q.find("rail_split")));
    // Read directly after the click with no wait between, because the turn is short and has to be
    // caught while it runs.
    ASSERT_TRUE(paneCube->property("turning").toBool());
    EXPECT_TRUE(paneCube->property("forward").toBool());
    // Polls for at least a quarter of the turn rather than an exact value, since the animation can
    // pass any given point between two polls.
    ASSERT_TRUE(waitFor([&] { return paneCube->property("progress").toDouble() >= 0.25; }, 2000));
    EXPECT_TRUE(oldPane->isVisible());
    EXPECT_EQ(oldPane->width(), paneCube->width());
    c.shot("EditorInspector-cube-turn");
    ASSERT_TRUE(waitFor([&] { return !paneCube->property("turning").toBool(); }, 2000));
    EXPECT_EQ(oldPane->width(), 0);
    ASSERT_TRUE(c.shown("dividerStyles"));

    // A page tab (the audio pane has two pages) turns the page below the pane's heading only.
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {}, c.q.centreOf(c.q.find("rail_audio")));
    // The pane's own turn must be over first, or the check below that only the page cube turns
    // would fail.
    ASSERT_TRUE(waitFor([&] { return !paneCube->property("turning").toBool(); }, 2000));
    auto* tabs = c.shown("paneTabs");
    ASSERT_TRUE(tabs);
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(tabs->width() * 0.75, tabs->height() / 2)).toPoint());
    EXPECT_TRUE(pageCube->property("turning").toBool());
    EXPECT_TRUE(pageCube->property("forward").toBool());
    EXPECT_FALSE(paneCube->property("turning").toBool());
    ASSERT_TRUE(waitFor([&] { return !pageCube->property("turning").toBool(); }, 2000));

    // Back up the rail: the turn runs the other way.
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {}, c.q.centreOf(c.q.find("rail_cursor")));
    // The cursor pane lies above the audio pane on the rail, so this turn must report that it does
    // not go forward.
    ASSERT_TRUE(paneCube->property("turning").toBool());
    EXPECT_FALSE(paneCube->property("forward").toBool());
    ASSERT_TRUE(waitFor([&] { return !paneCube->property("turning").toBool(); }, 2000));
}

TEST(InspectorColumnView, TheMusicDropZoneHasADashedEdge) {
    // The zone shows while the music folder is empty: songs an earlier case imported go.
    QDir(MusicLibrary::musicFolder()).removeRecursively();
    // The library is shared by the whole process and may still list the deleted songs until it
    // reads the folder again.
    MusicLibrary::shared()->reload();
    ASSERT_TRUE(waitFor([] { return MusicLibrary::shared()->count() == 0; }, 3000));
    SplitRecording rec;
    rec.settings.setString("editorPane", "audio");
    Column c(*rec.model);
    auto* tabs = c.shown("paneTabs");
    ASSERT_TRUE(tabs);
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(tabs->width() * 0.75, tabs->height() / 2)).toPoint());
    EXPECT_TRUE(c.q.waitForTurns());
    auto* zone = c.shown("musicDropZone");
    ASSERT_TRUE(zone);
    c.shot("EditorInspector-audio-music-dropzone");

    // Along the straight part of the top edge, lit dashes alternate with gaps.
    const QImage shot = c.q.view().grabWindow();
    // The grabbed picture is measured in device pixels and item positions in logical ones. At a
    // ratio of 2, an item at x = 20 begins at pixel 40, hence the factor in each coordinate below.
    const qreal dpr = c.q.view().devicePixelRatio();
    const QPointF topLeft = zone->mapToScene(QPointF(0, 0));
    // Slightly below the top of the zone, so that the row of pixels runs through the edge line and
    // not above it.
    const int y = int((topLeft.y() + 0.75) * dpr);
    // A sample of the zone's fill, halfway across and 8 below the top, which the edge is compared
    // with.
    const QColor inside = shot.pixelColor(int((topLeft.x() + zone->width() / 2) * dpr), int((topLeft.y() + 8) * dpr));
    int runs = 0;
    bool lit = false;
    // Leaves out 16 at either end, where the corners are.
    for (int x = int((topLeft.x() + 16) * dpr); x < int((topLeft.x() + zone->width() - 16) * dpr); ++x) {
        // The margin of 12 grey levels keeps small differences in the fill from counting as lit.
        const bool now = qGray(shot.pixel(x, y)) > qGray(inside.rgb()) + 12;
        // Counts only the change from dark to lit: dark, lit, lit, dark, lit makes two runs. A
        // solid edge would give one run and a missing edge none, so the check for more than 8
        // rules out both.
        if (now && !lit) ++runs;
        lit = now;
    }
    EXPECT_GT(runs, 8) << "the drop zone's edge is not dashed (" << runs << " lit runs)";
}

TEST(InspectorColumnView, AStyleChoiceOfTheDividerEasesItsControlsIn) {
    SplitRecording rec;
    rec.settings.setString("editorPane", "split");
    Column c(*rec.model);
    ASSERT_TRUE(c.shown("dividerStyles"));
    auto* body = c.q.find("dividerStyleBody");
    ASSERT_TRUE(body) << "the style's controls are not one animated group";
    EXPECT_EQ(body->opacity(), 1.0);

    // The lowest opacity the controls pass through, not the one right after the click: on a busy
    // machine the click's own event processing can already have run much of the spring.
    qreal faintest = body->opacity();
    QObject watch;  // goes before faintest does
    // With watch as its context the connection ends when watch is destroyed. Locals go in reverse
    // order, so the column that owns body outlives both watch and faintest.
    QObject::connect(body, &QQuickItem::opacityChanged, &watch, [&] { faintest = std::min(faintest, body->opacity()); });
    QTest::mouseClick(&c.q.view(), Qt::LeftButton, {}, c.q.centreOf(c.q.find("dividerStyle_shadow")));
    ASSERT_TRUE(rec.model->document().divider);
    EXPECT_EQ(rec.model->document().divider->style, DividerStyle::shadow);
    // The opacity has to dip below one half at some moment; controls that appear at once would
    // leave it at 1.
    EXPECT_LT(faintest, 0.5) << "the new controls jump in without the spring";
    c.shot("EditorInspector-split-spring");
    // The animation must come to rest at exactly 1.0, not just close to it, or the wait runs out.
    ASSERT_TRUE(waitFor([&] { return body->opacity() == 1.0; }, 2000));
    EXPECT_TRUE(c.q.find("dividerShadow")->isVisible());
}

}  // namespace
}  // namespace tessary::test
