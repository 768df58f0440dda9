#include "EditorFixture.h"

#include "document/EditStore.h"

#include <QFile>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::editortest;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Commits a document with these clips (the recording's length must cover them).
void useClips(EditorModel& model, std::vector<Segment> clips) {
    EditDocument d = model.document();
    d.segments = std::move(clips);
    model.apply(d, QStringLiteral("Set Up"));
}

}  // namespace

TEST(EditorCuts, SnappingFindsTheNearestStartOrEndOfSpeech) {
    Recording r(0, false);
    EditorModel model(r.movie);
    model.media().setSoundThreshold(0.2f);
    // t = 0.5 s with 0.1 s of tolerance reads bins 80 to 120.
    auto wave = [](auto loudAt) {
        QList<float> w(400, 0.0f);
        for (int i = 0; i < w.size(); ++i)
            if (loudAt(i)) w[i] = 0.9f;
        return w;
    };
    struct Case {
        const char* name;
        QList<float> waveform;
        double t, tolerance, expected;
    };
    const Case cases[] = {
        {"empty waveform", {}, 0.5, 0.1, 0.5},
        {"no tolerance", wave([](int i) { return i >= 100; }), 0.5, 0.0, 0.5},
        {"onset at bin 100", wave([](int i) { return i >= 100; }), 0.5, 0.1, 0.48},
        {"offset at bin 100", wave([](int i) { return i <= 100; }), 0.5, 0.1, 0.525},
        // An offset at bin 89 (0.47) and an onset at bin 111 (0.535) lie 0.03 and 0.035 away;
        // moving t to 0.5025 puts both 0.0325 away: the earlier one wins.
        {"equal distances keep the earlier", wave([](int i) { return i <= 89 || i >= 111; }), 0.5025, 0.1, 0.47},
        {"loud throughout", wave([](int) { return true; }), 0.5, 0.1, 0.5},
        {"quiet throughout", wave([](int) { return false; }), 0.5, 0.1, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.media().setWaveform(c.waveform);
        EXPECT_NEAR(model.snappedCutTime(c.t, c.tolerance), c.expected, 1e-9);
    }
    model.close();
}

TEST(EditorCuts, SplitDeleteRestoreAndRemoveCutKeepTheSelectionAndOneKeptClip) {
    Recording r(3);
    Editor e(r);
    const Uuid whole = e->segments()[0].id;

    e->split(0.05);  // too close to the clip's start
    EXPECT_EQ(e.beeps, 1);
    EXPECT_EQ(e->segments().size(), 1u);
    EXPECT_EQ(e.undo.count(), 0);

    e->split(1.5);
    ASSERT_EQ(e->segments().size(), 2u);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Split"));
    const Uuid right = e->segments()[1].id;
    EXPECT_EQ(e->selection(), right);  // the right half, the clip that starts at the split

    // Deleting the only kept clip beeps; a removed clip comes back even with nothing else kept.
    e->toggleRemoved(std::optional<Uuid>());  // the selected clip
    EXPECT_TRUE(e->segments()[1].removed);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Delete Clip"));
    EXPECT_EQ(e->selection(), right);
    e->toggleRemoved(whole);
    EXPECT_EQ(e.beeps, 2);
    EXPECT_FALSE(e->segments()[0].removed);
    e->toggleRemoved(right);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Restore Clip"));

    // Removing the last clip's cut does nothing; the selection follows the absorbing clip.
    const int steps = e.undo.count();
    e->removeCut(right);
    e->mergeWithPrevious(whole);
    EXPECT_EQ(e.undo.count(), steps);
    e->mergeWithPrevious(right);
    ASSERT_EQ(e->segments().size(), 1u);
    EXPECT_EQ(e->segments()[0].id, whole);
    EXPECT_EQ(e->selection(), whole);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Remove Cut"));
    EXPECT_EQ(e.beeps, 2);
}

TEST(EditorCuts, RemovingAllCutsSpeedsAndIgnoredValues) {
    Recording r(10);
    Editor e(r);
    const double end = e->segments().back().end;
    useClips(*e, {clip(0, 4, true, 2), clip(4, end)});

    EXPECT_FALSE(e->commonSpeed());
    e->setSpeedForAll(1.5);
    EXPECT_EQ(e->commonSpeed(), 1.5);  // removed clips count too
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Speed of All Clips"));

    // Speeds and volumes the edit file could not hold are ignored.
    const int steps = e.undo.count();
    for (double bad : {0.0, -1.0, notANumber, std::numeric_limits<double>::infinity()})
        e->setSpeed(bad, e->segments()[0].id);
    for (double bad : {-0.5, notANumber}) e->setVolume(bad, false);
    e->setVolume(notANumber, true);
    EXPECT_EQ(e.undo.count(), steps);
    EXPECT_EQ(e->commonSpeed(), 1.5);
    EXPECT_EQ(e->volume(), 1);

    e->removeAllCuts();
    ASSERT_EQ(e->segments().size(), 1u);
    const Segment& one = e->segments()[0];
    EXPECT_EQ(one.start, 0);
    EXPECT_EQ(one.end, end);
    EXPECT_EQ(one.speed, 1);
    EXPECT_FALSE(one.removed);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Remove All Cuts"));
}

TEST(EditorCuts, ACutDragIsOneStepAndADragBackCommitsNothing) {
    Recording r(6);
    Editor e(r);
    useClips(*e, {clip(0, 3), clip(3, e->segments().back().end)});
    const auto before = e->segments();
    const Uuid first = before[0].id;
    const int steps = e.undo.count();
    QSignalSpy moving(e.model.get(), &EditorModel::isMovingCutChanged);

    // Dragged out and back: nothing committed, the player returns to the playhead.
    e->moveCut(first, 3.6, true);
    EXPECT_TRUE(e->isMovingCut());
    EXPECT_NEAR(e->segments()[0].end, 3.6, 1e-9);
    e->moveCut(first, 3.0, true);
    e->moveCut(first, 99, false);  // the committing time is not used
    EXPECT_FALSE(e->isMovingCut());
    EXPECT_EQ(moving.count(), 2);
    EXPECT_EQ(e.undo.count(), steps);
    EXPECT_EQ(e->segments(), before);

    // Dragged elsewhere: one "Move Cut" step whose undo restores the clips before the drag.
    for (double t : {3.4, 3.8, 4.2}) e->moveCut(first, t, true);
    e->moveCut(first, 0, false);
    EXPECT_EQ(e.undo.count(), steps + 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Move Cut"));
    EXPECT_NEAR(e->segments()[0].end, 4.2, 1e-9);
    e.undo.undo();
    EXPECT_EQ(e->segments(), before);
}

TEST(EditorCuts, AVolumeDragFeedsTheGainAndLeavesOneStep) {
    Recording r(2);
    Editor e(r);
    for (double v : {0.5, 0.3}) {
        e->setVolume(v, true);
        EXPECT_FLOAT_EQ(e->gain()->gain(), float(v));
    }
    EXPECT_EQ(e.undo.count(), 0);
    e.idle();
    EXPECT_FALSE(QFile::exists(r.sidecar(".json")));
    e->setVolume(0.3, false);
    EXPECT_EQ(e.undo.count(), 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Volume"));
    e.idle();
    EXPECT_TRUE(QFile::exists(r.sidecar(".json")));
    e.undo.undo();
    EXPECT_EQ(e->volume(), 1.0);
}

TEST(EditorTransitions, NearestSpotAddChangeRememberAndDelete) {
    Recording r(10);
    Editor e(r);
    // The spots of clips [0, 4] and [4, 10]: ties go to the earlier spot.
    EditDocument spots = e->document();
    spots.segments = {clip(0, 4), clip(4, 10)};
    e->setDocument(spots);
    const Uuid second = spots.segments[1].id;
    struct Case {
        double near;
        CutTransition::Place place;
        std::optional<Uuid> into;
        double time;
    };
    for (const Case& c : {Case{3.9, CutTransition::Place::cut, second, 4}, Case{7, CutTransition::Place::cut, second, 4},
                          Case{9, CutTransition::Place::end, {}, 10}, Case{-5, CutTransition::Place::start, {}, 0}}) {
        SCOPED_TRACE(c.near);
        const auto spot = e->nearestTransitionSpot(c.near);
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->place, c.place);
        EXPECT_EQ(spot->into, c.into);
        EXPECT_NEAR(spot->time, c.time, 1e-9);
    }
    spots.segments[1].end = e->sourceDuration();
    e->setDocument(spots);

    // A fresh store gives whip; a start transition never keeps an `into`.
    e->addTransition(CutTransition::Place::start, second, std::nullopt);
    ASSERT_EQ(e->transitions().size(), 1u);
    const CutTransition start = e->transitions()[0];
    EXPECT_EQ(start.kind, TransitionKind::whip);
    EXPECT_FALSE(start.into);
    EXPECT_FALSE(start.duration);
    EXPECT_EQ(e->selectedTransition(), start.id);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Add Transition"));

    // Adding at the same place again only selects; another kind changes it in one step.
    e->addTransition(CutTransition::Place::cut, second, TransitionKind::fade);
    const Uuid cut = e->transitions()[1].id;
    const int steps = e.undo.count();
    e->setSelectedTransition(std::nullopt);
    for (auto kind : {std::optional(TransitionKind::fade), std::optional<TransitionKind>()})
        e->addTransition(CutTransition::Place::cut, second, kind);
    EXPECT_EQ(e.undo.count(), steps);
    EXPECT_EQ(e->selectedTransition(), cut);
    e->addTransition(CutTransition::Place::cut, second, TransitionKind::glitch);
    EXPECT_EQ(e.undo.count(), steps + 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Transition"));
    EXPECT_EQ(e->transitions().size(), 2u);
    EXPECT_EQ(e->transitions()[1].kind, TransitionKind::glitch);
    // The changed kind is remembered for the next transition without one.
    EXPECT_EQ(e->lastTransitionKind(), TransitionKind::glitch);
    e->addTransition(CutTransition::Place::end, second, std::nullopt);
    EXPECT_EQ(e->transitions()[2].kind, TransitionKind::glitch);
    EXPECT_FALSE(e->transitions()[2].into);

    // A length drag is one step whose undo restores the unset length.
    CutTransition longer = e->transitions()[1];
    for (double d : {1.2, 1.5}) {
        longer.duration = d;
        e->setTransition(longer, true);
    }
    e->setTransition(longer, false);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Transition"));
    e.undo.undo();
    EXPECT_FALSE(e->transitions()[1].duration);

    // Deleting: an unknown id leaves no step, the last one leaves no list.
    const int before = e.undo.count();
    e->removeTransition(Uuid::create());
    EXPECT_EQ(e.undo.count(), before);
    for (const CutTransition& t : e->transitions()) e->removeTransition(t.id);
    EXPECT_FALSE(e->document().transitions.has_value());

    // Every clip removed: no spot at all.
    EditDocument none = e->document();
    for (Segment& s : none.segments) s.removed = true;
    e->setDocument(none);
    EXPECT_FALSE(e->nearestTransitionSpot(3));
}

TEST(EditorRegions, AddingFitsTheRegionBetweenItsNeighbours) {
    Recording r(10);
    Editor e(r);
    const double duration = e->sourceDuration();
    ASSERT_NEAR(duration, 10, 0.1);
    ZoomRegion existing;
    existing.id = Uuid::create();
    existing.start = 3;
    existing.end = 4;
    EditDocument d = e->document();
    d.zooms = std::vector<ZoomRegion>{existing};
    e->apply(d, QStringLiteral("Set Up"));
    const EditDocument base = e->document();

    struct Case {
        double at;
        std::optional<std::pair<double, double>> added;  // none: nothing added
        bool beeps;
    };
    const Case zooms[] = {
        {1, std::pair{1.0, 2.95}, false}, {3.5, {}, false},        {2.5, {}, true}, {duration - 0.5, {}, true},
        {6, std::pair{6.0, 8.0}, false},  {notANumber, {}, false},
    };
    for (const Case& c : zooms) {
        SCOPED_TRACE(c.at);
        e->setDocument(base);
        e.beeps = 0;
        e->addZoom(c.at);
        EXPECT_EQ(e.beeps, c.beeps ? 1 : 0);
        const auto list = e->zoomRegions();
        ASSERT_EQ(list.size(), c.added ? 2u : 1u);
        if (!c.added) continue;
        const auto it = std::find_if(list.begin(), list.end(), [&](const ZoomRegion& z) { return z.id != existing.id; });
        EXPECT_NEAR(it->start, c.added->first, 1e-9);
        EXPECT_NEAR(it->end, c.added->second, 1e-9);
        EXPECT_EQ(it->scale, 1.6);
        EXPECT_EQ(e->selectedZoom(), it->id);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.start < b.start; }));
        EXPECT_EQ(e.undo.undoText(), QStringLiteral("Add Zoom"));
    }

    // Fullscreen regions: up to 3 s, 0.05 s before the end; layouts need a desktop recording.
    e->setDocument(base);
    e.beeps = 0;
    e->addLayout(duration - 0.7, FullscreenTarget::screen);  // 0.65 s of room
    EXPECT_EQ(e.beeps, 1);
    e->addLayout(0, FullscreenTarget::camera);
    e->addLayout(duration - 1.5, FullscreenTarget::screen);
    EXPECT_EQ(e.beeps, 1);
    const auto layouts = e->layoutRegions();
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_EQ(layouts[0].target, FullscreenTarget::camera);
    EXPECT_NEAR(layouts[0].end, 3, 1e-9);
    EXPECT_NEAR(layouts[1].end, duration - 0.05, 1e-9);
    e->addScene(1, std::nullopt);
    EXPECT_EQ(e.beeps, 2);
    EXPECT_TRUE(e->sceneRegions().empty());
    EXPECT_EQ(e->sceneKinds(), (std::vector<SceneKind>{SceneKind::screen, SceneKind::tilt}));
}

TEST(EditorRegions, ADragIsOneStepAndDeletingTheLastLeavesNoList) {
    Recording r(6);
    Editor e(r);
    e->addZoom(1);
    ZoomRegion z = e->zoomRegions().at(0);
    const double end = z.end;
    const int steps = e.undo.count();
    for (double t : {3.5, 4.0}) {
        z.end = t;
        e->setZoom(z, true);
        EXPECT_NEAR(e->lookBox()->zoomsValue()->at(0).end, t, 1e-9);
    }
    z.start = notANumber;
    e->setZoom(z, true);  // ignored
    z.start = 1;
    e->setZoom(z, false);
    EXPECT_EQ(e.undo.count(), steps + 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Zoom"));
    e.undo.undo();
    EXPECT_NEAR(e->zoomRegions().at(0).end, end, 1e-9);

    const int count = e.undo.count();
    e->removeZoom(Uuid::create());
    EXPECT_EQ(e.undo.count(), count);
    e->removeZoom(z.id);
    EXPECT_FALSE(e->document().zooms.has_value());
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Delete Zoom"));
    EXPECT_FALSE(e->selectedZoom());
}

TEST(EditorSettings, NeutralValuesAreStoredAbsentAndADragIsOneStep) {
    Recording r(2);
    Editor e(r);

    // The camera look: dragged live, committed once, neutral looks stored as nothing.
    CameraLook look;
    for (double b : {0.1, 0.2, 0.3}) {
        look.brightness = b;
        e->setLook(look, true);
        EXPECT_EQ(e->lookBox()->value().brightness, b);
    }
    e.idle();
    EXPECT_FALSE(QFile::exists(r.sidecar(".json")));
    e->setLook(look, false);
    EXPECT_EQ(e.undo.count(), 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Camera Look"));
    e.undo.undo();
    EXPECT_FALSE(e->document().look);

    CameraLook faint;
    faint.brightness = 0.5;
    faint.intensity = 0.0005;
    e->setLook(faint, true);
    EXPECT_EQ(e->lookBox()->value(), faint);  // the live picture gets the look as given
    e->setLook(faint, false);
    EXPECT_FALSE(e->document().look);

    DividerSettings divider;
    divider.style = DividerStyle::line;
    e->setDivider(divider, false);
    EXPECT_TRUE(e->document().divider);
    divider.style = DividerStyle::none;
    divider.labelText = "kept nowhere";
    e->setDivider(divider, false);
    EXPECT_FALSE(e->document().divider);
    e.undo.undo();
    EXPECT_EQ(e->document().divider->style, DividerStyle::line);

    CursorSettings cursor;
    e->setCursor(cursor, false);
    EXPECT_FALSE(e->document().cursor);
    cursor.size = 1.6;
    e->setCursor(cursor, false);
    ASSERT_TRUE(e->document().cursor);
    EXPECT_EQ(e->document().cursor->size, 1.6);

    // Removing the song silences it at once.
    MusicSettings song;
    song.file = "song.m4a";
    song.volume = 0.4;
    e->setMusic(song, true);
    EXPECT_FLOAT_EQ(e->musicGain()->gain(), 0.4f);
    e->setMusic(song, false);
    e->setMusic(std::nullopt, false);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Music"));
    EXPECT_EQ(e->musicGain()->gain(), 0.0f);

    EXPECT_EQ(e->videoSize(), (Size{1920, 1080}));  // a 160 x 90 camera recording
}

TEST(EditorSettings, EditingAWordTrimsItAndAnEmptyWordIsDeleted) {
    Recording r(2);
    Editor e(r);
    Captions captions;
    for (const char* text : {"Hello", "world"}) {
        CaptionWord w;
        w.id = Uuid::create();
        w.text = text;
        w.start = captions.words.size();
        w.end = w.start + 0.5;
        captions.words.push_back(w);
    }
    e->setCaptions(captions, false);
    const CaptionWord hello = captions.words[0];
    const int steps = e.undo.count();

    e->setWord(hello.id, QStringLiteral(" \n Hello\t"));
    EXPECT_EQ(e.undo.count(), steps);
    e->setWord(hello.id, QStringLiteral("hello"));
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Edit Word"));
    const CaptionWord edited = e->document().captions->words[0];
    EXPECT_EQ(edited.text, "hello");
    EXPECT_EQ(edited.id, hello.id);
    EXPECT_EQ(edited.start, hello.start);
    EXPECT_EQ(edited.end, hello.end);
    e->setWord(hello.id, QStringLiteral("   "));
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Delete Word"));
    EXPECT_EQ(e->document().captions->words.size(), 1u);
    e->setWord(Uuid::create(), QStringLiteral("nobody"));
    EXPECT_EQ(e->document().captions->words.size(), 1u);
}

TEST(EditorPlayhead, AddingAtThePlayheadSelectsWhatIsThereAndDeletingFollowsTheSelection) {
    Recording r(6);
    Editor e(r);
    e->addZoom(1);
    const ZoomRegion z = e->zoomRegions().at(0);
    e->setSelectedZoom(std::nullopt);

    // On the zoom's end the zoom is selected; 1 ms after it, there is room for a new one.
    e->clock()->setSourceTime(z.end);
    e->addZoomAtPlayhead();
    EXPECT_EQ(e->zoomRegions().size(), 1u);
    EXPECT_EQ(e->selectedZoom(), z.id);
    e->clock()->setSourceTime(z.end + 0.001);
    e->addZoomAtPlayhead();
    EXPECT_EQ(e->zoomRegions().size(), 2u);

    // Without a camera band nothing shows fullscreen: beep, even to select.
    e.beeps = 0;
    e->addLayoutAtPlayhead(FullscreenTarget::screen);
    EXPECT_EQ(e.beeps, 1);

    // Deleting the selection: the selected zoom, then (nothing else selected) the selected clip.
    ASSERT_TRUE(e->selectedZoom());
    e->deleteSelection();
    EXPECT_EQ(e->zoomRegions().size(), 1u);
    e->split(3);
    e->deleteSelection();
    EXPECT_TRUE(e->segments()[1].removed);

    // The output shape: auto is stored as nothing; the same shape twice is one step.
    const int steps = e.undo.count();
    e->setAspect(OutputAspect::square);
    e->setAspect(OutputAspect::square);
    EXPECT_EQ(e.undo.count(), steps + 1);
    EXPECT_EQ(e.undo.undoText(), QStringLiteral("Change Shape"));
    e->setAspect(OutputAspect::automatic);
    EXPECT_FALSE(e->document().aspect);
}

TEST(EditorPlayhead, JumpsStopAtEveryClipBoundary) {
    Recording r(6);
    Editor e(r);
    const double end = e->segments().back().end;
    useClips(*e, {clip(0, 2), clip(2, 4, true), clip(4, end)});
    struct Case {
        double playhead;
        bool next;
        double target;
    };
    for (const Case& c :
         {Case{2.03, false, 0}, Case{4.5, false, 4}, Case{2.5, true, 4}, Case{4.5, true, end}, Case{1.97, true, 4}}) {
        SCOPED_TRACE(c.playhead);
        e->clock()->setSourceTime(c.playhead);
        c.next ? e->jumpToNextCut() : e->jumpToPreviousCut();
        // A jump into a removed clip lands where the edit continues, as every seek does.
        EXPECT_NEAR(e->clock()->sourceTime(), c.target, 1e-3);
    }
}

TEST(EditorPlaybackSound, ATransitionPreviewPlaysAroundItAndPausesAtItsEnd) {
    Recording r(4);
    Editor e(r);
    e->addTransition(CutTransition::Place::start, std::nullopt, TransitionKind::fade);
    const Uuid id = e->transitions().at(0).id;
    e->seek(3);
    e->previewTransition(id);
    EXPECT_TRUE(waitUntil([&] { return e->isPlaying(); }, 5000));
    // 0.7 s long from output 0: it plays for 1.3 s from 0, then pauses with the playhead where
    // the picture stopped (how far the player got in that time depends on the machine's load).
    EXPECT_TRUE(waitUntil([&] { return !e->isPlaying() && !e->playback().isPreviewingTransition(); }, 8000));
    EXPECT_GT(e->clock()->sourceTime(), 0.0);
    EXPECT_LT(e->clock()->sourceTime(), 1.5);

    // A second preview cancels the first; pausing by hand leaves the playhead alone.
    e->previewTransition(id);
    e->previewTransition(id);
    EXPECT_TRUE(waitUntil([&] { return e->isPlaying(); }, 5000));
    e->togglePlay();
    const double paused = e->clock()->sourceTime();
    settle(1600);
    EXPECT_FALSE(e->isPlaying());
    EXPECT_EQ(e->clock()->sourceTime(), paused);
}

TEST(EditorJobsContract, WithNoJobRunningTheWaiterIsCalledAtOnce) {
    Recording r(1);
    Editor e(r);
    int calls = 0;
    e->whenJobsEnd(true, [&] { ++calls; });
    e->whenJobsEnd(false, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
}
