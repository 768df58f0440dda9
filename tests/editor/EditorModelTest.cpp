/*
 * Drives EditorModel from outside, on small movies written into temporary folders. Tests make or
 * damage a recording, pass edits through apply, dragUpdate or setDocument, and read back signals,
 * the undo stack, the saved edit, the player and the look box. Recording supplies the movie;
 * Editor ties a model to an undo stack, settings and a build counter of its own. Loading, saving
 * and rebuilding are waited for through the event loop, so a check straight after a call tests
 * what happens at once, while one after idle or waitUntil tests the settled result.
 */
#include "editor/EditorModel.h"

#include "MediaFixtures.h"
#include "document/EditStore.h"
#include "document/SourceInfo.h"
#include "layout/DesktopStyle.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "platform/settings/Settings.h"
#include "support/DamagedMovie.h"
#include "support/EventWait.h"
#include "support/HeaderOnlyMovie.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace tessary;
using tessary::fixtures::FixtureOptions;

namespace {

using test::waitUntil;

// Lets queued results, timers and redraws run for a while.
void settle(int ms = 150) { test::runEventsFor(ms); }

// A recording made by our own writer, with a mono voice track, in a private folder.
struct Recording {
    // Declared first because the initializer of movie asks it for a path. The folder is deleted
    // with the Recording, so an Editor has to be declared after its Recording.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    // Length in seconds as probed from the file, not as asked for; it stays 0 when the movie can't
    // be probed.
    double duration = 0;

    explicit Recording(double seconds) {
        FixtureOptions o;
        o.width = 160;
        o.height = 90;
        o.seconds = seconds;
        o.keyFrameInterval = 30;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        tessary::fixtures::writeFixture(movie, o);
        auto info = MovieInfo::probe(movie);
        if (info) duration = info->duration.seconds();
    }
    QString editPath() const { return files::sidecarPath(movie, EditStore::suffix); }
    bool editExists() const { return QFile::exists(editPath()); }
    // ASSERT_TRUE leaves only this function: a failed save fails the test, but the caller goes on.
    void store(const EditDocument& document) const { ASSERT_TRUE(EditStore::save(document, movie).ok()); }
};

// A loaded model, with a settings store of its own, whose frame function builds are counted
// through the builder seam.
struct Editor {
    Recording& recording;
    QUndoStack undo;
    Settings settings;
    // Shared with the builder lambda, which holds its own copy of the pointer, so the counter
    // lives as long as either needs it. Atomic, so that builds on another thread are counted
    // correctly too.
    std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
    // Declared last and so destroyed first, while the undo stack and settings it was given
    // pointers to still exist.
    std::unique_ptr<EditorModel> model;

    // With load false the constructor returns before events have run, so a test can act in the
    // middle of loading. With countBuilds false the model keeps its own builder and builds stays
    // 0.
    explicit Editor(Recording& r, bool load = true, bool countBuilds = true)
        : recording(r), settings(r.dir.filePath(QStringLiteral("settings.json"))) {
        // The stack, settings and builder are handed over before the wait below first runs events,
        // so they are in place when loading gets under way.
        model = std::make_unique<EditorModel>(r.movie);
        model->setUndoStack(&undo);
        model->setSettings(&settings);
        if (countBuilds)
            model->setFrameFunctionBuilder([builds = builds](const EditorModel::FrameInputs&) {
                ++*builds;
                return std::make_shared<RecordedPictureFunction>();
            });
        if (load) {
            // EXPECT rather than ASSERT, since the fatal form returns from the function and can't
            // be used in a constructor.
            EXPECT_TRUE(waitUntil([&] { return model->isLoaded() && !model->isWorking(); }));
        }
    }
    // Waits for the work under way, then keeps events running for another 150 ms, so that a late
    // signal or redraw that should not come still has time to be counted.
    void idle() {
        EXPECT_TRUE(waitUntil([&] { return !model->isWorking(); }));
        settle();
    }
};

ZoomRegion zoom(double start, double end) {
    ZoomRegion z;
    z.id = Uuid::create();
    z.start = start;
    z.end = end;
    return z;
}

LayoutRegion fullscreen(double start, double end) {
    LayoutRegion l;
    l.id = Uuid::create();
    l.start = start;
    l.end = end;
    return l;
}

}  // namespace

// Nothing before close runs the event loop, so the checks see the state the constructor leaves and
// the signals the setters send directly.
TEST(EditorModelState, NewModelHoldsTheEmptyEditAndNotifiesOnlyRealChanges) {
    Recording r(1);
    EditorModel model(r.movie);
    // Before the loader has run: the [0, 0] edit, empty (never absent) lists, 30 fps.
    ASSERT_EQ(model.segments().size(), 1u);
    EXPECT_EQ(model.segments()[0].start, 0);
    EXPECT_EQ(model.segments()[0].end, 0);
    EXPECT_EQ(model.volume(), 1);
    EXPECT_EQ(model.recordedFPS(), 30);
    EXPECT_TRUE(model.zoomRegions().empty());
    EXPECT_TRUE(model.layoutRegions().empty());
    EXPECT_TRUE(model.sceneRegions().empty());
    EXPECT_TRUE(model.transitions().empty());
    EXPECT_FALSE(model.hasCursorTimeline());
    EXPECT_EQ(model.cursorSettings(), CursorSettings{});

    QSignalSpy zoomSpy(&model, &EditorModel::timelineZoomChanged);
    model.setTimelineZoom(1);
    EXPECT_EQ(zoomSpy.count(), 0);
    model.setTimelineZoom(2);
    EXPECT_EQ(zoomSpy.count(), 1);

    // Absent and empty differ: setting an empty zoom list over an absent one is a change.
    QSignalSpy zoomsSpy(&model, &EditorModel::zoomRegionsChanged);
    EditDocument withEmpty = model.document();
    withEmpty.zooms = std::vector<ZoomRegion>{};
    model.setDocument(withEmpty);
    EXPECT_EQ(zoomsSpy.count(), 1);

    // A volume change announces the document and the volume, nothing else.
    std::vector<std::unique_ptr<QSignalSpy>> others;
    // The braced list needs one common type, so a signal with different parameters can't simply be
    // added to it.
    for (auto signal : {&EditorModel::segmentsChanged, &EditorModel::zoomRegionsChanged, &EditorModel::layoutRegionsChanged,
                        &EditorModel::musicChanged, &EditorModel::aspectChanged, &EditorModel::cursorSettingsChanged,
                        &EditorModel::sceneRegionsChanged, &EditorModel::transitionsChanged})
        others.push_back(std::make_unique<QSignalSpy>(&model, signal));
    QSignalSpy documentSpy(&model, &EditorModel::documentChanged);
    QSignalSpy volumeSpy(&model, &EditorModel::volumeChanged);
    EditDocument louder = model.document();
    louder.volume = 0.5;
    model.setDocument(louder);
    model.setDocument(louder);
    EXPECT_EQ(documentSpy.count(), 1);
    EXPECT_EQ(volumeSpy.count(), 1);
    for (const auto& spy : others) EXPECT_EQ(spy->count(), 0);

    // Every write of the playhead notifies, also an unchanged one.
    QSignalSpy clockSpy(model.clock(), &PlaybackClock::sourceTimeChanged);
    model.clock()->setSourceTime(0);
    model.clock()->setSourceTime(0);
    EXPECT_EQ(clockSpy.count(), 2);
    model.close();
}

TEST(EditorModelLoad, AStoredEditIsUsedOnlyWhenItFitsAndIsNeverLostWhenItDoesNot) {
    // shortBy is how many seconds the stored edit is shorter than the recording. The limit lies
    // between the two cases: 0.2 s short is still accepted, 0.3 s is not.
    struct Case {
        double shortBy;
        bool used;
    };
    for (const Case c : {Case{0.2, true}, Case{0.3, false}}) {
        SCOPED_TRACE(c.shortBy);
        Recording r(2);
        // Without this, a fixture that can't be probed (duration 0) would give the stored edit a
        // length of -0.2.
        ASSERT_GT(r.duration, 1.5);
        EditDocument stored(r.duration - c.shortBy);
        stored.volume = 0.4;
        r.store(stored);
        Editor e(r);
        EXPECT_EQ(e.model->document() == stored, c.used);
        EXPECT_NEAR(e.model->sourceDuration(), r.duration, 1e-6);
        if (!c.used) {
            // Nothing of a rejected edit reaches the model: it starts with the full length and
            // volume 1, not the stored 0.4.
            EXPECT_NEAR(e.model->segments().back().end, r.duration, 1e-6);
            EXPECT_EQ(e.model->volume(), 1);
        }
        // The first edit saves; a stored edit that did not fit is kept aside first.
        EditDocument next = e.model->document();
        next.volume = 0.7;
        e.model->apply(next, QStringLiteral("Change Volume"));
        e.idle();
        auto saved = EditStore::load(r.movie);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->volume, 0.7);
        const QString aside = QDir(files::sidecarFolder(r.movie)).filePath(QStringLiteral("Clip.mp4 (earlier edit).json"));
        EXPECT_EQ(QFile::exists(aside), !c.used);
        e.model->close();
    }
}

TEST(EditorModelLoad, OnlyTheLastOfTwoQuickRebuildsLands) {
    Recording r(3);
    Editor e(r);
    ASSERT_NE(e.model->player()->composition(), nullptr);
    QSignalSpy landed(e.model.get(), &EditorModel::playerItemChanged);
    EditDocument first = e.model->document();
    ASSERT_TRUE(first.split(1.0));
    // No events run between this apply and the next, so the first rebuild has no chance to land
    // through the event loop before the second replaces it.
    e.model->apply(first, QStringLiteral("Split"));
    EditDocument second = e.model->document();
    second.segments[0].removed = true;
    e.model->apply(second, QStringLiteral("Remove Clip"));
    e.idle();
    EXPECT_EQ(landed.count(), 1);
    // Removing the first second of three leaves about 2 s; had the rebuild for the split alone
    // landed instead, the player would report about 3.
    EXPECT_NEAR(e.model->player()->duration().seconds(), second.outputDuration(), 0.05);
    e.model->close();
}

TEST(EditorModelLoad, ClosingDuringTheFirstRebuildLeavesNothingRunning) {
    Recording r(2);
    Editor e(r, false);
    QSignalSpy documentSpy(e.model.get(), &EditorModel::documentChanged);
    ASSERT_TRUE(documentSpy.wait(tessary::test::scaled(8000)));  // the edit is chosen and the first build is on its way
    EXPECT_FALSE(e.model->isLoaded());
    e.model->close();
    // The settling time matters here: a build that ended after close could otherwise deliver its
    // composition only after the checks below.
    e.idle();
    EXPECT_FALSE(e.model->playback().hasTimeObserver());
    EXPECT_EQ(e.model->player()->composition(), nullptr);
    EXPECT_FALSE(e.model->isWorking());
}

TEST(EditorModelCommit, AnEqualEditChangesNothingAndAVolumeChangeIsOneStepWithoutRebuild) {
    Recording r(2);
    Editor e(r);
    QSignalSpy landed(e.model.get(), &EditorModel::playerItemChanged);
    const int buildsBefore = *e.builds;

    // The label alone makes no step: the document equals the current one, so apply adds no undo
    // entry, writes no file and builds nothing.
    e.model->apply(e.model->document(), QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_EQ(e.undo.count(), 0);
    EXPECT_FALSE(r.editExists());
    EXPECT_EQ(*e.builds, buildsBefore);

    EditDocument quieter = e.model->document();
    quieter.volume = 0.25;
    e.model->apply(quieter, QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_EQ(e.undo.count(), 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Volume"));
    EXPECT_TRUE(r.editExists());
    EXPECT_FLOAT_EQ(e.model->gain()->gain(), 0.25f);
    EXPECT_EQ(landed.count(), 0);

    // Undo and redo commit the old and the new edit again, without new steps.
    e.undo.undo();
    // Read without waiting: the model takes the old edit during undo itself, and only the saved
    // file needs the idle that follows.
    EXPECT_EQ(e.model->volume(), 1);
    e.idle();
    EXPECT_EQ(EditStore::load(r.movie)->volume, 1);
    e.undo.redo();
    EXPECT_EQ(e.model->volume(), 0.25);
    EXPECT_EQ(e.undo.count(), 1);
    e.model->close();
}

TEST(EditorModelCommit, OnlyTheFirstFullscreenRegionRebuilds) {
    Recording r(3);
    Editor e(r);
    QSignalSpy landed(e.model.get(), &EditorModel::playerItemChanged);
    EditDocument one = e.model->document();
    // Going from no fullscreen region to one needs a new player item; the second region, added
    // below, only has to reach the look box.
    one.fullscreens = std::vector<LayoutRegion>{fullscreen(0.5, 1.0)};
    e.model->apply(one, QStringLiteral("Add Fullscreen"));
    e.idle();
    EXPECT_EQ(landed.count(), 1);
    EditDocument two = e.model->document();
    two.fullscreens->push_back(fullscreen(1.5, 2.5));
    e.model->apply(two, QStringLiteral("Add Fullscreen"));
    e.idle();
    EXPECT_EQ(landed.count(), 1);
    EXPECT_EQ(e.model->lookBox()->layoutsValue()->size(), 2u);
    e.model->close();
}

TEST(EditorModelCommit, ADragIsOneNamedStepWrittenOnce) {
    Recording r(2);
    Editor e(r);
    // The last pass gives 1 - 20 * 0.02 = 0.6, the volume expected below.
    for (int i = 1; i <= 20; ++i) {
        EditDocument live = e.model->document();
        live.volume = 1 - i * 0.02;
        e.model->dragUpdate(live, QStringLiteral("Change Volume"));
    }
    e.idle();
    EXPECT_FALSE(r.editExists());  // live updates never save
    EXPECT_FLOAT_EQ(e.model->gain()->gain(), 0.6f);
    EditDocument final = e.model->document();
    // The live updates have already put this value into the document, yet a step is made, because
    // a drag is measured against the edit from before its first update.
    e.model->commitDrag(final, QStringLiteral("Change Volume"));
    EXPECT_EQ(e.undo.count(), 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_EQ(EditStore::load(r.movie)->volume, 0.6);
    e.undo.undo();
    EXPECT_EQ(e.model->volume(), 1);  // the value from before the drag
    e.undo.redo();
    EXPECT_EQ(e.model->volume(), 0.6);

    // A drag still open when the editor closes is committed.
    EditDocument live = e.model->document();
    live.volume = 0.3;
    e.model->dragUpdate(live, QStringLiteral("Change Volume"));
    e.model->close();
    // Read with no wait, so close must have written the pending edit by the time it returns.
    EXPECT_EQ(EditStore::load(r.movie)->volume, 0.3);
    EXPECT_EQ(e.undo.count(), 0);  // closing also empties the history that reached the model
}

TEST(EditorModelCommit, RedrawsWithinOneSixtiethOfASecondDrawOnce) {
    Recording r(3);
    Editor e(r);
    // Lets redraws left over from loading finish, so that the difference taken below counts the
    // loop alone.
    e.idle();
    const int before = *e.builds;
    EditDocument d = e.model->document();
    d.zooms = std::vector<ZoomRegion>{};
    // The regions run from 0 to 0.05 up to 0.9 to 0.95 and don't overlap. Each apply brings a
    // changed list, yet the ten share one build, and the look box ends up with all of them.
    for (int i = 0; i < 10; ++i) {
        d.zooms->push_back(zoom(0.1 * i, 0.1 * i + 0.05));
        e.model->apply(d, QStringLiteral("Add Zoom"));
    }
    settle(100);
    EXPECT_EQ(*e.builds - before, 1);
    EXPECT_EQ(e.model->lookBox()->zoomsValue()->size(), 10u);
    e.model->close();
}

TEST(EditorModelCommit, FailuresAreReportedAndTheOldPlayerItemIsKept) {
    Recording r(2);
    Editor e(r);
    // The edit's file cannot be written where a folder is in the way.
    QDir().mkpath(r.editPath());
    EditDocument d = e.model->document();
    d.volume = 0.5;
    e.model->apply(d, QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_TRUE(e.model->saveError().has_value());

    // A build that cannot read the recording keeps the composition in place and says so.
    auto before = e.model->player()->composition();
    ASSERT_TRUE(QFile::remove(r.movie));
    // Unlike the volume change above, a split changes the segments and calls for a rebuild, which
    // has to read the recording just removed.
    ASSERT_TRUE(d.split(1.0));
    e.model->apply(d, QStringLiteral("Split"));
    e.idle();
    EXPECT_TRUE(e.model->rebuildError().has_value());
    EXPECT_EQ(e.model->player()->composition(), before);
    e.model->close();
}

TEST(EditorModelSelection, SelectingAZoomMovesThePlayheadIntoItOnlyWhenNeeded) {
    Recording r(7);
    Editor e(r);
    const ZoomRegion z = zoom(2, 6);
    EditDocument d = e.model->document();
    d.zooms = std::vector<ZoomRegion>{z};
    e.model->apply(d, QStringLiteral("Add Zoom"));
    struct Case {
        double playhead;
        double expected;
    };
    // A playhead at 1 lies before the region and is moved to 2.65, which is 0.65 s after its
    // start; one at 4 is already inside 2 to 6 and stays.
    for (const Case c : {Case{1, 2.65}, Case{4, 4}}) {
        SCOPED_TRACE(c.playhead);
        // Clears the choice of the previous pass, since selecting a zoom that is already selected
        // does nothing and would not move the playhead.
        e.model->setSelectedZoom(std::nullopt);
        e.model->seek(c.playhead);
        e.model->setSelection(e.model->segments()[0].id);
        e.model->setSelectedZoom(z.id);
        EXPECT_NEAR(e.model->clock()->sourceTime(), c.expected, 1e-3);
        EXPECT_FALSE(e.model->selection().has_value());
    }
    // Selecting the selected zoom again does nothing.
    e.model->seek(1);
    e.model->setSelectedZoom(z.id);
    EXPECT_NEAR(e.model->clock()->sourceTime(), 1, 1e-3);
    e.model->close();
}

TEST(EditorPlaybackSound, TogglePlayRestartsOnlyWithinAFewHundredthsOfTheEnd) {
    Recording r(2);
    Editor e(r);
    const double end = e.model->outputDuration();
    struct Case {
        double before;
        bool restarts;
    };
    // With an output of about 2 s, a playhead at about 1.96 starts over from 0, while one at about
    // 1.94 plays on from where it is.
    for (const Case c : {Case{0.04, true}, Case{0.06, false}}) {
        SCOPED_TRACE(c.before);
        e.model->seek(end - c.before);
        ASSERT_TRUE(waitUntil([&] { return e.model->seeksInFlight() == 0; }));
        e.model->togglePlay();
        // No events have run since togglePlay, so the clock still shows where playback starts
        // from.
        if (c.restarts) EXPECT_NEAR(e.model->clock()->sourceTime(), 0, 1e-6);
        else EXPECT_NEAR(e.model->clock()->sourceTime(), end - c.before, 1e-3);
        EXPECT_TRUE(waitUntil([&] { return e.model->isPlaying(); }));
        e.model->togglePlay();
        // The next pass needs a stopped player, or its first togglePlay would pause instead of
        // start.
        EXPECT_TRUE(waitUntil([&] { return !e.model->isPlaying(); }));
    }
    e.model->close();
}

TEST(EditorPlaybackSound, AFirstPictureEffectWhilePlayingShowsAtOnce) {
    Recording r(3);
    Editor e(r);
    e.model->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return e.model->isPlaying(); }));
    const int before = *e.builds;
    EditDocument d = e.model->document();
    d.zooms = std::vector<ZoomRegion>{zoom(0, 2)};
    // No wait stands between this apply and the check: while playing, the first picture effect has
    // to be built inside apply, not left to a later redraw.
    e.model->apply(d, QStringLiteral("Add Zoom"));
    EXPECT_EQ(*e.builds - before, 1);  // the frame function is in place before the next frame
    e.model->togglePlay();
    e.model->close();
}

TEST(EditorModelCommit, TheEditRendererDrawsTheFrameAfterAPictureChange) {
    Recording r(2);
    // The last argument leaves the model's own frame builder in place; the counting one would put
    // a RecordedPictureFunction where the edit renderer is to be tested.
    Editor e(r, true, false);
    EditDocument d = e.model->document();
    d.zooms = std::vector<ZoomRegion>{zoom(0, 2)};
    e.model->apply(d, QStringLiteral("Add Zoom"));
    e.idle();
    // The new frame is drawn on the player's own thread; a busy machine takes longer.
    EXPECT_TRUE(waitUntil([&] { return !e.model->player()->currentFrame().isNull(); }));
    EXPECT_EQ(e.model->player()->currentFrame().width(), int(e.model->live().renderFormat()->size.width));
    e.model->close();
}

namespace {

// Marks the recording as a desktop recording with a screen movie beside it.
void makeDesktop(const Recording& r) {
    // Call this before creating the Editor, as the test below does, so that the model finds the
    // desktop layout and the screen movie when it loads. A failed ASSERT_TRUE ends only this
    // helper, not the test.
    SourceInfo info;
    SourceInfo::Frame frame;
    frame.layout.mode = CaptureMode::desktop;
    info.frames = {frame};
    info.hasScreen = true;
    ASSERT_TRUE(SourceStore::save(info, r.movie).ok());
    FixtureOptions o;
    o.width = 320;
    o.height = 180;
    o.seconds = r.duration;
    o.keyFrameInterval = 30;
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(r.movie)));
    tessary::fixtures::writeFixture(files::sidecarPath(r.movie, ".screen.mov"), o);
}

}  // namespace

TEST(EditorModelCommit, ADesktopRecordingRemembersItsChosenStyleWithoutTheCrop) {
    Recording camera(1.0);
    // The settings file lies in the recording's own folder, so nothing this editor stores can show
    // up in the settings of the desktop editor below.
    Editor plain(camera);
    EditDocument edit = plain.model->document();
    edit.desktop = DesktopStyle{};
    edit.desktop->padding = 0.21;
    plain.model->apply(edit, QStringLiteral("Padding"));
    EXPECT_FALSE(DesktopStyle::remembered(plain.settings)) << "only desktop recordings remember their style";

    Recording desktop(1.0);
    makeDesktop(desktop);
    Editor e(desktop);
    ASSERT_TRUE(e.model->isDesktop());
    edit = e.model->document();
    edit.desktop = DesktopStyle{};
    edit.desktop->padding = 0.3;
    edit.desktop->cameraCrop = Rect{0.1, 0.1, 0.5, 0.5};
    e.model->apply(edit, QStringLiteral("Padding"));
    auto remembered = DesktopStyle::remembered(e.settings);
    ASSERT_TRUE(remembered);
    EXPECT_DOUBLE_EQ(remembered->padding, 0.3);
    EXPECT_FALSE(remembered->cameraCrop);

    // Clearing the style keeps the one remembered.
    edit.desktop.reset();
    e.model->apply(edit, QStringLiteral("Reset"));
    ASSERT_TRUE(DesktopStyle::remembered(e.settings));
    EXPECT_DOUBLE_EQ(DesktopStyle::remembered(e.settings)->padding, 0.3);
}

TEST(EditorModelCommit, AnEditOfARecordingWhoseLengthCannotBeReadIsNeverSaved) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Broken.mp4"));
    {
        QFile f(movie);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x5a'));
    }
    EditDocument stored;
    stored.volume = 0.5;
    ASSERT_TRUE(EditStore::save(stored, movie).ok());
    // Kept as raw bytes, so that even a rewrite of the same edit in another form would be noticed.
    const QByteArray before = files::readAll(files::sidecarPath(movie, EditStore::suffix)).value();

    EditorModel model(movie);
    ASSERT_TRUE(waitUntil([&] { return model.isLoaded() && !model.isWorking(); }));
    EditDocument edit = model.document();
    edit.volume = 0.25;
    model.apply(edit, QStringLiteral("Volume"));
    // Checked without waiting: apply itself reports the refusal, before any events run.
    EXPECT_TRUE(model.saveError().has_value());
    EXPECT_EQ(files::readAll(files::sidecarPath(movie, EditStore::suffix)).value(), before)
        << "the stored edit must not be replaced by one made without the recording's length";
    // The stored edit (without segments) is not read; the user is told it stays where it is.
    ASSERT_TRUE(model.unreadableEdit());
    // Only the end of the message is compared, so the words before it can change without breaking
    // this check.
    EXPECT_TRUE(model.unreadableEdit()->endsWith(QStringLiteral(
        "The old edit stays as \u201CBroken.mp4.json\u201D in the \u201C.edits\u201D folder beside the recording.")))
        << model.unreadableEdit()->toStdString();
}

// A recording that cannot be played is not opened as an empty timeline: once loaded, the editor
// says what is wrong with it (in words for the user), and it makes no edit of it. A movie that
// plays says nothing.
TEST(EditorModelLoad, AMovieThatCannotBePlayedSaysWhy) {
    Recording playable(1.0);
    const QString headerOnly = playable.dir.filePath(QStringLiteral("Header only.mp4"));
    ASSERT_TRUE(test::writeHeaderOnlyMovie(headerOnly));
    const QString empty = playable.dir.filePath(QStringLiteral("Empty.mp4"));
    {
        QFile f(empty);
        // Opening for writing is enough to create a file of 0 bytes, and leaving the block closes
        // it before a model reads it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // One byte of its last fragment's sample count changed: the run counts more samples than
    // its box holds.
    const QString damagedRun = playable.dir.filePath(QStringLiteral("Damaged run.mov"));
    ASSERT_TRUE(test::writeFragmentedMovie(damagedRun, 2));
    // Boxes are numbered from 0, so the count of moof boxes minus 1 picks the last. In a trun box
    // four bytes of version and flags come before the sample count, so byte 5 is the count's
    // second highest, and 0x7f there claims at least 0x7f0000 = 8,323,072 samples.
    ASSERT_TRUE(
        test::setBoxByte(damagedRun, "moof/traf/trun", 5, 0x7f, test::countBoxes(*files::readAll(damagedRun), "moof") - 1));
    // A finished movie whose sample sizes make every sample 2 GB: it holds nothing whole, yet it
    // was not stopped before anything of it was saved.
    const QString samplesOf2GB = playable.dir.filePath(QStringLiteral("Samples of 2 GB.mp4"));
    {
        const QString finished = playable.dir.filePath(QStringLiteral("Finished.mp4"));
        ASSERT_TRUE(test::writeFinishedMovie(finished));
        QByteArray bytes = *files::readAll(finished);
        // In an stsz box a nonzero sample size holds for every sample, so this one word is enough:
        // 0x80000000 is 2,147,483,648 bytes each, one more than a signed 32-bit integer can hold.
        ASSERT_TRUE(test::setBoxWord(bytes, "moov/trak/mdia/minf/stbl/stsz", 4, 0x80000000));
        QFile f(samplesOf2GB);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    struct Case {
        const char* name;
        QString movie;
        const char* says;  // a part of the message; null for none
    };
    const Case cases[] = {
        {"a movie with its header alone", headerOnly, "no picture or sound"},
        {"an empty file", empty, "damaged or is not a movie"},
        {"a movie with a damaged sample table", damagedRun, "damaged or is not a movie"},
        {"a movie whose samples are declared 2 GB each", samplesOf2GB, "damaged or is not a movie"},
        {"a missing file", playable.dir.filePath(QStringLiteral("Gone.mp4")), "could not be opened"},
        {"a movie that plays", playable.movie, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorModel model(c.movie);
        QSignalSpy said(&model, &EditorModel::unplayableChanged);
        EXPECT_FALSE(model.unplayable()) << "nothing is said before the movie is read";
        ASSERT_TRUE(waitUntil([&] { return model.isLoaded() && !model.isWorking(); })) << "the editor loads";
        if (!c.says) {
            EXPECT_FALSE(model.unplayable());
            EXPECT_EQ(said.count(), 0);
            continue;
        }
        // Fatal, because the checks after it dereference the message.
        ASSERT_TRUE(model.unplayable());
        EXPECT_EQ(said.count(), 1);
        EXPECT_TRUE(model.unplayable()->contains(QLatin1String(c.says))) << model.unplayable()->toStdString();
        if (c.movie == samplesOf2GB) {
            EXPECT_FALSE(model.unplayable()->contains(QStringLiteral("stopped before anything")));
        }
        EXPECT_TRUE(model.unplayable()->startsWith(QStringLiteral("This recording can't be played.")));
        // Reading the property by name must give the same text as the getter.
        EXPECT_EQ(model.property("unplayable").toString(), *model.unplayable());
        EditDocument edit = model.document();
        edit.volume = 0.25;
        model.apply(edit, QStringLiteral("Volume"));
        // The save has to be over before its file is looked for; otherwise a file written late
        // would go unnoticed.
        EXPECT_TRUE(waitUntil([&] { return !model.isWorking(); })) << "the edit's save ends";
        EXPECT_FALSE(QFile::exists(files::sidecarPath(c.movie, EditStore::suffix))) << "no edit is kept of it";
    }
}
