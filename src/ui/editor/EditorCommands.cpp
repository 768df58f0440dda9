/*
 * Carries out edits on copies of the open document. A one-step command changes a copy and hands it
 * to apply() under an action name, while sliders and drags go through editOrCommit(), which sends
 * live updates and then one commit. A command that does not find its target leaves the model as it
 * is. The add commands apply the new item first and select it by id afterwards, once the document
 * holds it. The remaining functions move the playhead between cuts or answer questions about the
 * edit.
 */
#include "ui/editor/EditorCommands.h"

#include <algorithm>
#include <cmath>

// Stand-ins for the editor model's commands until the model offers them; each keeps the
// documented contract (one commit per change, drags live then one commit).
namespace tessary {

namespace {

// The refusal sound belongs to the model's own commands; the stand-in refuses silently.
void beep() {}

// The callback reports whether it changed the copy. On false the copy is thrown away and apply()
// is not called, so an unknown id leaves no undo step behind.
template <class Change>
void commitWith(EditorModel& m, const QString& action, Change change) {
    EditDocument d = m.document();
    if (!change(d)) return;
    m.apply(std::move(d), action);
}

// Has three paths: a live update, the close of an open drag, and a plain edit when no drag is
// open. The last serves a value that is set in a single step, with editing false from the start.
void editOrCommit(EditorModel& m, EditDocument d, bool editing, const QString& action) {
    if (editing) {
        m.beginDrag(action);
        m.dragUpdate(d, action);
    } else if (m.isDragging()) {
        m.commitDrag(std::move(d), action);
    } else {
        m.apply(std::move(d), action);
    }
}

// Gives -1 for an unknown id, so a caller has to test the result before using it as an index.
int indexOf(const EditDocument& d, const Uuid& id) {
    for (std::size_t i = 0; i < d.segments.size(); ++i)
        if (d.segments[i].id == id) return int(i);
    return -1;
}

// Overwrites the stored item whole, so the caller passes a complete item and not just the changed
// fields. False covers both an absent list and an unknown id.
template <class T>
bool replaceById(std::optional<std::vector<T>>& list, const T& value) {
    if (!list) return false;
    for (T& item : *list)
        if (item.id == value.id) {
            item = value;
            return true;
        }
    return false;
}

// A list that loses its last item stays present but empty; a caller that wants it absent again
// resets it.
template <class T>
bool eraseById(std::optional<std::vector<T>>& list, const Uuid& id) {
    if (!list) return false;
    const auto before = list->size();
    std::erase_if(*list, [&](const T& item) { return item.id == id; });
    return list->size() != before;
}

// Finds the earliest start strictly after t without relying on the order of the list: starts 8, 3
// and 5 with t = 3 give 5. None when nothing starts later.
template <class T>
std::optional<double> nextStart(const std::optional<std::vector<T>>& list, double t) {
    std::optional<double> next;
    for (const T& r : list.value_or(std::vector<T>{}))
        if (r.start > t && (!next || r.start < *next)) next = r.start;
    return next;
}

// Cut transitions whose cut went away in the same change are dropped with it.
void keepTransitionsPlaced(EditDocument& d) { d.pruneTransitions(); }

} // namespace

void EditorCommands::split(EditorModel& m, double t) {
    EditDocument d = m.document();
    if (!d.split(t)) return beep();
    m.apply(d, QStringLiteral("Split"));
    // The clip is looked up after apply(), in the new document, so the selection names the one
    // that holds t once the split is done.
    if (auto s = m.document().segment(t)) m.setSelection(s->id);
}

double EditorCommands::snappedCutTime(const EditorModel&, double t, double) { return t; }

void EditorCommands::removeCut(EditorModel& m, const Uuid& after) {
    commitWith(m, QStringLiteral("Remove Cut"), [&](EditDocument& d) {
        const int i = indexOf(d, after);
        if (i < 0 || !d.removeCut(i)) return false;
        keepTransitionsPlaced(d);
        return true;
    });
}

// A cut is named by the clip before it, so merging backwards removes the cut after the previous
// clip. The first clip (0) and an unknown id (-1) both fail the i > 0 test.
void EditorCommands::mergeWithPrevious(EditorModel& m, const Uuid& id) {
    const int i = indexOf(m.document(), id);
    if (i > 0) removeCut(m, m.document().segments[std::size_t(i) - 1].id);
}

void EditorCommands::toggleRemoved(EditorModel& m, std::optional<Uuid> id) {
    if (!id) id = m.selection();
    if (!id) return;
    EditDocument d = m.document();
    const int i = indexOf(d, *id);
    if (i < 0) return;
    Segment& s = d.segments[std::size_t(i)];
    // The edit must keep at least one clip: deleting the last kept one is refused, while restoring
    // a clip passes this test regardless of the count.
    if (!s.removed && d.keptCount() <= 1) return beep();
    s.removed = !s.removed;
    // Read after the flip, so the action name tells what the clip has just become.
    const bool restored = !s.removed;
    keepTransitionsPlaced(d);
    m.apply(d, restored ? QStringLiteral("Restore Clip") : QStringLiteral("Delete Clip"));
}

void EditorCommands::removeAllCuts(EditorModel& m) {
    commitWith(m, QStringLiteral("Remove All Cuts"), [&](EditDocument& d) {
        // The one new clip reaches to the end of the last clip, or over the whole source when
        // there are none. It is kept and runs at speed 1, so deleted parts come back and speeds
        // set per clip are lost.
        const double end = d.segments.empty() ? m.sourceDuration() : d.segments.back().end;
        d.segments = {Segment{Uuid::create(), 0, end, 1, false}};
        // The whole list goes, so transitions at the start and the end are dropped along with
        // those on cuts.
        d.transitions.reset();
        keepTransitionsPlaced(d);
        return true;
    });
}

void EditorCommands::setSpeed(EditorModel& m, double speed, const Uuid& id) {
    commitWith(m, QStringLiteral("Change Speed"), [&](EditDocument& d) {
        const int i = indexOf(d, id);
        if (i < 0) return false;
        d.segments[std::size_t(i)].speed = speed;
        return true;
    });
}

void EditorCommands::setSpeedForAll(EditorModel& m, double speed) {
    commitWith(m, QStringLiteral("Change Speed of All Clips"), [&](EditDocument& d) {
        // Removed clips take the speed too, so one that is restored later runs like the others.
        for (Segment& s : d.segments) s.speed = speed;
        return true;
    });
}

// Speeds are compared exactly, and removed clips count as well. None means either mixed speeds or
// no clips.
std::optional<double> EditorCommands::commonSpeed(const EditorModel& m) {
    const auto& s = m.segments();
    if (s.empty()) return std::nullopt;
    for (const Segment& seg : s)
        if (seg.speed != s.front().speed) return std::nullopt;
    return s.front().speed;
}

// The time t is read only while editing. The closing call ignores it, clears the moving flag and
// commits the model's current document.
void EditorCommands::moveCut(EditorModel& m, const Uuid& after, double t, bool editing) {
    EditDocument d = m.document();
    const int i = indexOf(d, after);
    if (i < 0) return;
    if (editing) {
        m.setIsMovingCut(true);
        d.moveCut(i, t);
    } else {
        m.setIsMovingCut(false);
    }
    editOrCommit(m, d, editing, QStringLiteral("Move Cut"));
}

void EditorCommands::jumpToPreviousCut(EditorModel& m) {
    const double now = m.clock()->sourceTime();
    double target = 0;
    // The margin of 0.05 seconds lets a repeated jump get past the cut the playhead stands on. At
    // 4.02 with clips starting at 0, 2 and 4, the start at 4 is not below 3.97, so the target is
    // 2.
    for (const Segment& s : m.segments())
        if (s.start < now - 0.05) target = std::max(target, s.start);
    m.seek(target);
}

void EditorCommands::jumpToNextCut(EditorModel& m) {
    const double now = m.clock()->sourceTime();
    // Relies on clips in time order, as the first end that qualifies wins. At 3.98 an end at 4 is
    // inside the margin and is passed over for the next one.
    for (const Segment& s : m.segments())
        if (s.end > now + 0.05) return m.seek(s.end);
    m.seek(m.sourceDuration());
}

void EditorCommands::addZoom(EditorModel& m, double t) {
    EditDocument d = m.document();
    // The zoom lasts two seconds, or stops 0.05 before the next zoom. The 0.05 added to the
    // source's length cancels that gap, so a zoom may reach the very end. With t = 5 and the next
    // zoom at 6, it ends at 5.95.
    const double end = std::min(nextStart(d.zooms, t).value_or(m.sourceDuration() + 0.05) - 0.05, t + 2);
    // A gap too short for a usable zoom is refused: t = 5.5 with the next zoom at 6 leaves 0.45
    // seconds.
    if (end - t < 0.6) return beep();
    ZoomRegion z{Uuid::create(), t, end, 1.6, {0.5, 0.5}, std::nullopt};
    if (!d.zooms) d.zooms.emplace();
    d.zooms->push_back(z);
    m.apply(d, QStringLiteral("Add Zoom"));
    m.setSelectedZoom(z.id);
}

void EditorCommands::addZoomAtPlayhead(EditorModel& m) {
    const double t = m.clock()->sourceTime();
    // addZoom() looks only at zooms that start after t, so one already covering the playhead is
    // caught here and selected in place of adding another. Both ends count as inside.
    for (const ZoomRegion& z : m.zoomRegions())
        if (z.start <= t && t <= z.end) return m.setSelectedZoom(z.id);
    addZoom(m, t);
}

void EditorCommands::addLayout(EditorModel& m, double t, FullscreenTarget target) {
    EditDocument d = m.document();
    // Follows the rule of addZoom() with longer times: at most three seconds, at least 0.8.
    const double end = std::min(nextStart(d.fullscreens, t).value_or(m.sourceDuration() + 0.05) - 0.05, t + 3);
    if (end - t < 0.8) return beep();
    LayoutRegion r;
    r.id = Uuid::create(), r.start = t, r.end = end, r.target = target;
    if (!d.fullscreens) d.fullscreens.emplace();
    d.fullscreens->push_back(r);
    m.apply(d, QStringLiteral("Add Fullscreen"));
    m.setSelectedLayout(r.id);
}

void EditorCommands::addLayoutAtPlayhead(EditorModel& m, FullscreenTarget target) {
    if (!m.canFullscreen()) return beep();
    const double t = m.clock()->sourceTime();
    for (const LayoutRegion& r : m.layoutRegions())
        if (r.start <= t && t <= r.end) return m.setSelectedLayout(r.id);
    addLayout(m, t, target);
}

void EditorCommands::addScene(EditorModel& m, double t, std::optional<SceneKind> kind) {
    EditDocument d = m.document();
    // Scenes leave no gap, unlike zooms and fullscreens: with t = 3 and the next scene at 6, the
    // new one ends at exactly 6.
    const double end = std::min(nextStart(d.scenes, t).value_or(m.sourceDuration()), t + 4);
    if (end - t < 0.8) return beep();
    SceneRegion r;
    r.id = Uuid::create(), r.start = t, r.end = end;
    // Without a kind from the caller, split is chosen only where the recording has one; tilt is on
    // offer in both cases.
    r.kind = kind.value_or(m.hasSplit() ? SceneKind::split : SceneKind::tilt);
    if (!d.scenes) d.scenes.emplace();
    d.scenes->push_back(r);
    m.apply(d, QStringLiteral("Add Layout"));
    m.setSelectedScene(r.id);
}

void EditorCommands::addSceneAtPlayhead(EditorModel& m, SceneKind kind) {
    const double t = m.clock()->sourceTime();
    for (const SceneRegion& r : m.sceneRegions())
        if (r.start <= t && t <= r.end) return m.setSelectedScene(r.id);
    addScene(m, t, kind);
}

void EditorCommands::setZoom(EditorModel& m, const ZoomRegion& region, bool editing) {
    EditDocument d = m.document();
    if (!replaceById(d.zooms, region)) return;
    editOrCommit(m, d, editing, QStringLiteral("Change Zoom"));
}

void EditorCommands::setLayout(EditorModel& m, const LayoutRegion& region, bool editing) {
    EditDocument d = m.document();
    if (!replaceById(d.fullscreens, region)) return;
    editOrCommit(m, d, editing, QStringLiteral("Change Fullscreen"));
}

void EditorCommands::setScene(EditorModel& m, const SceneRegion& region, bool editing) {
    EditDocument d = m.document();
    if (!replaceById(d.scenes, region)) return;
    editOrCommit(m, d, editing, QStringLiteral("Change Layout"));
}

void EditorCommands::removeZoom(EditorModel& m, const Uuid& id) {
    commitWith(m, QStringLiteral("Delete Zoom"), [&](EditDocument& d) { return eraseById(d.zooms, id); });
}

void EditorCommands::removeLayout(EditorModel& m, const Uuid& id) {
    commitWith(m, QStringLiteral("Delete Fullscreen"), [&](EditDocument& d) { return eraseById(d.fullscreens, id); });
}

void EditorCommands::removeScene(EditorModel& m, const Uuid& id) {
    commitWith(m, QStringLiteral("Delete Layout"), [&](EditDocument& d) { return eraseById(d.scenes, id); });
}

std::vector<SceneKind> EditorCommands::sceneKinds(const EditorModel& m) {
    if (m.hasSplit()) {
        const auto all = allSceneKinds();
        return {all.begin(), all.end()};
    }
    return {SceneKind::screen, SceneKind::tilt};
}

// The comparison is strict, so the earlier entry in the list wins a tie: spots at 2 and 6 with t =
// 4 give 2.
std::optional<TransitionSpot> EditorCommands::transitionSpot(const EditorModel& m, double t) {
    std::optional<TransitionSpot> best;
    for (const TransitionSpot& s : m.document().transitionSpots())
        if (!best || std::abs(s.time - t) < std::abs(best->time - t)) best = s;
    return best;
}

void EditorCommands::addTransition(EditorModel& m, CutTransition::Place place, std::optional<Uuid> into,
                                   std::optional<TransitionKind> kind) {
    // Only a cut leads into a clip. Clearing the id for the other places lets the comparison below
    // match a start or end transition that is stored without one.
    if (place != CutTransition::Place::cut) into.reset();
    for (const CutTransition& t : m.transitions())
        if (t.place == place && t.into == into) {
            m.setSelectedTransition(t.id);
            if (kind && *kind != t.kind) {
                // Works on a copy and returns right after, because setTransition() changes the
                // list this loop is walking.
                CutTransition changed = t;
                changed.kind = *kind;
                setTransition(m, changed, false);
            }
            return;
        }
    EditDocument d = m.document();
    CutTransition t{Uuid::create(), place, into, kind.value_or(TransitionKind::whip), std::nullopt};
    if (!d.transitions) d.transitions.emplace();
    d.transitions->push_back(t);
    m.apply(d, QStringLiteral("Add Transition"));
    m.setSelectedTransition(t.id);
}

void EditorCommands::setTransition(EditorModel& m, const CutTransition& transition, bool editing) {
    EditDocument d = m.document();
    if (!replaceById(d.transitions, transition)) return;
    editOrCommit(m, d, editing, QStringLiteral("Change Transition"));
}

void EditorCommands::removeTransition(EditorModel& m, const Uuid& id) {
    commitWith(m, QStringLiteral("Delete Transition"), [&](EditDocument& d) {
        if (!eraseById(d.transitions, id)) return false;
        // An emptied list becomes absent again, the same state that removeAllCuts() leaves.
        if (d.transitions->empty()) d.transitions.reset();
        return true;
    });
}

void EditorCommands::setAspect(EditorModel& m, std::optional<OutputAspect> aspect) {
    // Automatic is stored as no aspect at all, so the document has one form for it; videoSize()
    // turns the absent value back into automatic.
    if (aspect == OutputAspect::automatic) aspect.reset();
    commitWith(m, QStringLiteral("Change Shape"), [&](EditDocument& d) {
        d.aspect = aspect;
        return true;
    });
}

void EditorCommands::setVolume(EditorModel& m, double volume, bool editing) {
    EditDocument d = m.document();
    d.volume = volume;
    editOrCommit(m, d, editing, QStringLiteral("Change Volume"));
}

void EditorCommands::setMusic(EditorModel& m, std::optional<MusicSettings> music, bool editing) {
    EditDocument d = m.document();
    d.music = std::move(music);
    editOrCommit(m, d, editing, QStringLiteral("Change Music"));
}

void EditorCommands::setCursor(EditorModel& m, const CursorSettings& cursor, bool editing) {
    EditDocument d = m.document();
    d.cursor = cursor;
    editOrCommit(m, d, editing, QStringLiteral("Change Cursor"));
}

Size EditorCommands::videoSize(const EditorModel& m) {
    // A desktop recording takes its shape from the chosen aspect and the screen. Otherwise the
    // size is fixed, and only the orientation matters.
    if (m.isDesktop()) return outputSize(m.aspect().value_or(OutputAspect::automatic), m.screenSize());
    return m.isLandscape() ? Size{1920, 1080} : Size{1080, 1920};
}

Point EditorCommands::fullscreenFocus(const EditorModel&, const LayoutRegion& region, double) {
    return region.focus.value_or(Point{0.5, 0.5});
}

Size EditorCommands::fullscreenContentSize(const EditorModel& m, FullscreenTarget target, double) {
    if (auto it = m.sourceSizes().find(target); it != m.sourceSizes().end()) return it->second;
    return {1080, 960};
}

} // namespace tessary
