// The editor page's operations: each turns QML's terms into one editor-model command.
#include "ui/editor/EditorPage.h"

#include "layout/Framer.h"
#include "ui/editor/EffectKind.h"
#include "ui/editor/TimelineGestures.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Text that is not a UUID gives an empty result. Selection calls pass that on to the model as
// "nothing selected", while calls that change one item return without doing anything.
std::optional<Uuid> uuid(const QString& text) { return Uuid::parse(text.toStdString()); }

// Matches the enumerator's own name, so the strings QML sends must be spelled exactly like it. An
// unknown name comes back empty, and the callers differ: `addScene` and `addTransition` pass the
// empty kind on, the setters drop the call.
template <class E>
std::optional<E> kindFrom(const QString& raw) {
    return enumFromName<E>(raw.toStdString());
}

// Cannot fail, unlike `kindFrom`: any text other than "camera" means the screen.
FullscreenTarget targetFrom(const QString& raw) {
    return raw == QLatin1String("camera") ? FullscreenTarget::camera : FullscreenTarget::screen;
}

// The spans a dragged region has to stay clear of. Its own span is left out, since it would
// otherwise block its own movement.
template <class Region>
std::vector<TimelineGestures::Span> othersThan(const std::vector<Region>& regions, const Uuid& id) {
    std::vector<TimelineGestures::Span> others;
    others.reserve(regions.size());
    for (const Region& r : regions)
        if (r.id != id) others.push_back({r.start, r.end});
    return others;
}

// Returns a copy, so a change to it has no effect until it is sent back through one of the model's
// setters. It needs only an `id` member, which is why it serves transitions as well as regions.
template <class Region>
std::optional<Region> findRegion(const std::vector<Region>& regions, const Uuid& id) {
    for (const Region& r : regions)
        if (r.id == id) return r;
    return std::nullopt;
}

// Applies `change` to the live region of that kind and id and sends it with editing true,
// after making it the selected one.
template <class Change>
void editRegion(EditorModel& m, const QString& kind, const Uuid& id, Change change) {
    // The three branches differ only in the list, the setters and the shortest length given to
    // `change`: 0.6 s for a zoom, 0.8 s for a layout or scene. An unknown kind falls through
    // without effect.
    if (kind == QLatin1String("zoom")) {
        auto r = findRegion(m.zoomRegions(), id);
        // A region that has gone in the meantime ends the call here, before the selection is
        // touched.
        if (!r) return;
        // Only regions of the same kind count as neighbours, so a zoom's span is not limited here
        // by layouts or scenes.
        const auto span = change(TimelineGestures::Span{r->start, r->end}, othersThan(m.zoomRegions(), id), 0.6);
        r->start = span.start, r->end = span.end;
        // `commitRegion` is given only a kind and commits the selected region, so the dragged one
        // has to be selected or the drag's end would commit another region or none.
        m.setSelectedZoom(id);
        m.setZoom(*r, true);
    } else if (kind == QLatin1String("layout")) {
        auto r = findRegion(m.layoutRegions(), id);
        if (!r) return;
        const auto span = change(TimelineGestures::Span{r->start, r->end}, othersThan(m.layoutRegions(), id), 0.8);
        r->start = span.start, r->end = span.end;
        m.setSelectedLayout(id);
        m.setLayout(*r, true);
    } else if (kind == QLatin1String("scene")) {
        auto r = findRegion(m.sceneRegions(), id);
        if (!r) return;
        const auto span = change(TimelineGestures::Span{r->start, r->end}, othersThan(m.sceneRegions(), id), 0.8);
        r->start = span.start, r->end = span.end;
        m.setSelectedScene(id);
        m.setScene(*r, true);
    }
}

}  // namespace

void EditorPage::togglePlay() {
    if (m_editor) m_editor->togglePlay();
}
void EditorPage::jumpToPreviousCut() {
    if (m_editor) m_editor->jumpToPreviousCut();
}
void EditorPage::jumpToNextCut() {
    if (m_editor) m_editor->jumpToNextCut();
}
// A division by zero in QML arrives here as infinity or NaN, which must not reach the clock as a
// time.
void EditorPage::scrub(double t) {
    if (m_editor && std::isfinite(t)) m_editor->scrub(t);
}
void EditorPage::seek(double t) {
    if (m_editor && std::isfinite(t)) m_editor->seek(t);
}

// The hover state is set before the preview is asked for, so it already holds the new time when
// `peek` runs.
void EditorPage::hoverAt(double t, bool overClips) {
    if (!m_editor || !std::isfinite(t)) return;
    m_editor->hover()->setTime(t);
    m_editor->hover()->setOverClips(overClips);
    m_editor->peek(t);
}

void EditorPage::hoverEnded() {
    if (!m_editor) return;
    m_editor->hover()->setTime(std::nullopt);
    m_editor->endPeek();
}

// An id that does not parse clears the selection instead of being ignored.
void EditorPage::selectClip(const QString& id) {
    if (m_editor) m_editor->setSelection(uuid(id));
}

// Without an editor there is nothing to snap to and the time comes back unchanged.
double EditorPage::snappedCutTime(double t, double tolerance) const {
    return m_editor ? m_editor->snappedCutTime(t, tolerance) : t;
}

bool EditorPage::canSplit(double t) const {
    if (!m_editor) return false;
    // Both margins are strict and removed segments do not count. In a kept segment from 2.0 to 5.0
    // a time of 3.0 passes and 2.05 or 4.95 does not; a segment of 0.2 s or less has no time that
    // passes.
    for (const Segment& s : m_editor->segments())
        if (!s.removed && s.start + 0.1 < t && t < s.end - 0.1) return true;
    return false;
}

void EditorPage::cutAt(double t, double tolerance) {
    if (!m_editor || !std::isfinite(t)) return;
    m_editor->split(snappedCutTime(t, tolerance));
    m_editor->hover()->setTime(std::nullopt);
}

// The hovered time is used only when it lies strictly inside the named clip. For a clip from 4 to
// 9, a last hover at 6.5 splits near 6.5, while one at 9 or 12 falls back to the playhead.
void EditorPage::splitHere(const QString& segmentId, double tolerance) {
    if (!m_editor) return;
    const auto id = uuid(segmentId);
    const auto last = m_editor->hover()->lastTime();
    // The split can change the list being walked, so the method returns straight from it and never
    // takes another step of the loop.
    for (const Segment& s : m_editor->segments())
        if (id && s.id == *id && last && s.start < *last && *last < s.end)
            return m_editor->split(snappedCutTime(*last, tolerance));
    // Reached when the id does not parse, nothing was hovered, or the hover was elsewhere. The
    // playhead is taken as it stands, without snapping.
    m_editor->split(m_editor->clock()->sourceTime());
}

void EditorPage::mergeWithPrevious(const QString& id) {
    if (auto u = uuid(id); m_editor && u) m_editor->mergeWithPrevious(*u);
}
// An id that does not parse is still passed on, as an empty one, unlike in `mergeWithPrevious`,
// which then does nothing.
void EditorPage::toggleRemoved(const QString& id) {
    if (m_editor) m_editor->toggleRemoved(uuid(id));
}
void EditorPage::removeAllCuts() {
    if (m_editor) m_editor->removeAllCuts();
}
// The comparison refuses NaN as well as zero and negative speeds, since NaN is not greater than
// anything.
void EditorPage::setSpeed(double speed, const QString& id) {
    if (auto u = uuid(id); m_editor && u && speed > 0) m_editor->setSpeed(speed, *u);
}
void EditorPage::setSpeedForAll(double speed) {
    if (m_editor && speed > 0) m_editor->setSpeedForAll(speed);
}
void EditorPage::setVolume(double volume) {
    if (m_editor && std::isfinite(volume)) m_editor->setVolume(volume, false);
}
// The settings are sent as a whole, so the flip is made on a copy of the current ones to keep the
// other fields.
void EditorPage::toggleCursorHidden() {
    if (!m_editor) return;
    CursorSettings c = m_editor->cursorSettings();
    c.hidden = !c.hidden;
    m_editor->setCursor(c, false);
}
void EditorPage::toggleCursorSmooth() {
    if (!m_editor) return;
    CursorSettings c = m_editor->cursorSettings();
    c.smooth = !c.smooth;
    m_editor->setCursor(c, false);
}
void EditorPage::removeCut(const QString& segmentId) {
    if (auto u = uuid(segmentId); m_editor && u) m_editor->removeCut(*u);
}
void EditorPage::moveCut(const QString& segmentId, double t, bool editing) {
    if (auto u = uuid(segmentId); m_editor && u && std::isfinite(t)) m_editor->moveCut(*u, t, editing);
}
// Ends a run of `moveCut` calls made with editing true. A cut is named by the segment it ends, so
// that segment's live end is sent again with editing false, committing where the cut really stands
// and not where the pointer last was.
void EditorPage::finishMoveCut(const QString& segmentId) {
    const auto u = uuid(segmentId);
    if (!m_editor || !u) return;
    for (const Segment& s : m_editor->segments())
        if (s.id == *u) return m_editor->moveCut(*u, s.end, false);
}

void EditorPage::addZoom(double t) {
    if (m_editor && std::isfinite(t)) m_editor->addZoom(t);
}
void EditorPage::addLayout(double t, const QString& target) {
    if (m_editor && std::isfinite(t)) m_editor->addLayout(t, targetFrom(target));
}
// An unknown kind still adds a scene, with the choice of kind left to the model;
// `addSceneAtPlayhead` does nothing in that case.
void EditorPage::addScene(double t, const QString& kind) {
    if (m_editor && std::isfinite(t)) m_editor->addScene(t, kindFrom<SceneKind>(kind));
}
void EditorPage::addZoomAtPlayhead() {
    if (m_editor) m_editor->addZoomAtPlayhead();
}
void EditorPage::addLayoutAtPlayhead(const QString& target) {
    if (m_editor) m_editor->addLayoutAtPlayhead(targetFrom(target));
}
void EditorPage::addSceneAtPlayhead(const QString& kind) {
    if (auto k = kindFrom<SceneKind>(kind); m_editor && k) m_editor->addSceneAtPlayhead(*k);
}

void EditorPage::selectRegion(const QString& kind, const QString& id) {
    if (!m_editor) return;
    if (kind == QLatin1String("zoom")) m_editor->setSelectedZoom(uuid(id));
    else if (kind == QLatin1String("layout")) m_editor->setSelectedLayout(uuid(id));
    else if (kind == QLatin1String("scene")) m_editor->setSelectedScene(uuid(id));
}

// A time that is not finite skips only the seek; the region is still selected.
void EditorPage::clickRegion(const QString& kind, const QString& id, double t) {
    if (!m_editor) return;
    selectRegion(kind, id);
    // After the selection's own seek into the region, so the playhead ends where it was clicked.
    if (std::isfinite(t)) m_editor->seek(t);
}

// The new place is worked out from the span at the drag's start, and `dx` is the whole distance
// since then. Calls with 10 and then 25 mean 25 points from the origin, not 35. The live span
// serves only to find the free room between the neighbours.
void EditorPage::moveRegion(const QString& kind, const QString& id, double originStart, double originEnd, double dx,
                            double scale, double duration) {
    const auto u = uuid(id);
    if (!m_editor || !u) return;
    editRegion(*m_editor, kind, *u, [&](TimelineGestures::Span live, const auto& others, double) {
        const auto bounds = TimelineGestures::bounds(others, live, duration);
        return TimelineGestures::moved({originStart, originEnd}, bounds, dx, scale);
    });
}

// Like `moveRegion`, this starts from the original span and bounds it by the live one, but `t` is
// an absolute time and the region's shortest length, 0.6 or 0.8 s, comes from `editRegion`.
void EditorPage::resizeRegion(const QString& kind, const QString& id, double originStart, double originEnd, bool leading,
                              double t, double duration) {
    const auto u = uuid(id);
    if (!m_editor || !u) return;
    editRegion(*m_editor, kind, *u, [&](TimelineGestures::Span live, const auto& others, double minimum) {
        const auto bounds = TimelineGestures::bounds(others, live, duration);
        return TimelineGestures::resized({originStart, originEnd}, leading, t, bounds, minimum);
    });
}

// Sends the region again as it already stands, with editing false, so no position has to be
// passed. It closes the pans too, since they also edit the selected region.
void EditorPage::commitRegion(const QString& kind) {
    if (!m_editor) return;
    if (kind == QLatin1String("zoom")) {
        if (auto r = m_editor->selectedZoomRegion()) m_editor->setZoom(*r, false);
    } else if (kind == QLatin1String("layout")) {
        if (auto r = m_editor->selectedLayoutRegion()) m_editor->setLayout(*r, false);
    } else if (kind == QLatin1String("scene")) {
        if (auto r = m_editor->selectedSceneRegion()) m_editor->setScene(*r, false);
    }
}

void EditorPage::removeRegion(const QString& kind, const QString& id) {
    const auto u = uuid(id);
    if (!m_editor || !u) return;
    if (kind == QLatin1String("zoom")) m_editor->removeZoom(*u);
    else if (kind == QLatin1String("layout")) m_editor->removeLayout(*u);
    else if (kind == QLatin1String("scene")) m_editor->removeScene(*u);
}

// Finds the region by id, so it need not be selected, and sends the change as a finished one.
void EditorPage::setLayoutTarget(const QString& id, const QString& target) {
    const auto u = uuid(id);
    if (!m_editor || !u) return;
    if (auto r = findRegion(m_editor->layoutRegions(), *u)) {
        r->target = targetFrom(target);
        m_editor->setLayout(*r, false);
    }
}

void EditorPage::setSceneKind(const QString& id, const QString& kind) {
    const auto u = uuid(id);
    const auto k = kindFrom<SceneKind>(kind);
    if (!m_editor || !u || !k) return;
    if (auto r = findRegion(m_editor->sceneRegions(), *u)) {
        r->kind = *k;
        m_editor->setScene(*r, false);
    }
}

// The chip names differ from the model's: `fullscreen` adds a layout region aimed at the screen,
// and `layout` adds a scene with no kind chosen. An unknown chip, a time that is not finite, or a
// kind the editor cannot take gives false.
bool EditorPage::dropEffect(const QString& kind, double t) {
    const auto k = EffectKinds::fromRawValue(kind);
    if (!m_editor || !k || !std::isfinite(t)) return false;
    switch (*k) {
    case EffectKind::zoom: m_editor->addZoom(t); return true;
    case EffectKind::fullscreen:
        if (!m_editor->canFullscreen()) return false;
        m_editor->addLayout(t, FullscreenTarget::screen);
        return true;
    case EffectKind::layout:
        if (!m_editor->canAddScenes()) return false;
        m_editor->addScene(t, std::nullopt);
        return true;
    case EffectKind::transition: addTransitionNear(t); return true;
    }
    return false;
}

// Only the place is required. An `into` or kind that does not parse is passed on empty.
void EditorPage::addTransition(const QString& place, const QString& into, const QString& kind) {
    const auto p = kindFrom<CutTransition::Place>(place);
    if (!m_editor || !p) return;
    m_editor->addTransition(*p, uuid(into), kindFrom<TransitionKind>(kind));
}

void EditorPage::addTransitionNear(double t) {
    if (!m_editor) return;
    const auto spot = m_editor->nearestTransitionSpot(t);
    if (!spot) return;
    m_editor->addTransition(spot->place, spot->into, std::nullopt);
}

void EditorPage::setTransitionKind(const QString& id, const QString& kind) {
    const auto u = uuid(id);
    const auto k = kindFrom<TransitionKind>(kind);
    if (!m_editor || !u || !k) return;
    if (auto t = findRegion(m_editor->transitions(), *u)) {
        t->kind = *k;
        m_editor->setTransition(*t, false);
    }
}

void EditorPage::removeTransition(const QString& id) {
    if (auto u = uuid(id); m_editor && u) m_editor->removeTransition(*u);
}

void EditorPage::selectTransition(const QString& id) {
    if (m_editor) m_editor->setSelectedTransition(uuid(id));
}

void EditorPage::setAspect(const QString& aspect) {
    if (!m_editor) return;
    if (const auto a = kindFrom<OutputAspect>(aspect)) m_editor->setAspect(*a);
}

// `dx` and `dy` count from the drag's start, as in `moveRegion`. Following is turned off in the
// same change that sets the focus, and editing stays true until `commitRegion` is called for the
// zoom.
void EditorPage::panZoom(double startX, double startY, double dx, double dy, double areaWidth, double areaHeight) {
    if (!m_editor) return;
    auto z = m_editor->selectedZoomRegion();
    if (!z) return;
    z->follow = false;
    z->focus = TimelineGestures::zoomPanFocus({startX, startY}, dx, dy, {areaWidth, areaHeight}, z->scale);
    m_editor->setZoom(*z, true);
}

QVariantMap EditorPage::fullscreenStartFocus() const {
    if (!m_editor) return {};
    const auto r = m_editor->selectedLayoutRegion();
    if (!r) return {};
    // The playhead may be outside the selected region, so the time is held to its span: for a
    // region from 3 to 5, a playhead at 7 reads the focus at 5 and one at 1 reads it at 3.
    const double t = std::min(std::max(m_editor->clock()->sourceTime(), r->start), r->end);
    const Point p = m_editor->fullscreenFocus(*r, t);
    return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}};
}

void EditorPage::panFullscreen(double startX, double startY, double dx, double dy, double playerWidth) {
    if (!m_editor) return;
    auto r = m_editor->selectedLayoutRegion();
    if (!r) return;
    // The same clamped time as in `fullscreenStartFocus`, so the content is measured at the moment
    // the start focus was read for.
    const double t = std::min(std::max(m_editor->clock()->sourceTime(), r->start), r->end);
    const Size content = m_editor->fullscreenContentSize(r->target, t);
    // Only the placed size is used, so a centred focus will do. A region without a zoom counts as
    // 1.
    const Placement placed = Framer::place(content, Rect{0, 0, 1080, 1920}, Framing{r->zoom.value_or(1), {0.5, 0.5}});
    r->follow = false;
    // The placed size is in units of a frame 1080 wide, and the ratio turns these into the
    // player's points: a player 270 points wide gives 0.25.
    r->focus = TimelineGestures::fullscreenPanFocus({startX, startY}, dx, dy, playerWidth / 1080, placed.size);
    m_editor->setLayout(*r, true);
}

// Has to come before `slideMusic` and `dragMusicEnd`, which do nothing without the stored music. A
// second call during a drag keeps the first copy, as taking the already moved music would shift
// the origin.
void EditorPage::beginMusicDrag() {
    if (m_editor && !m_musicOrigin) m_musicOrigin = m_editor->music();
}

void EditorPage::slideMusic(double originStart, double dx, double scale) {
    if (!m_editor || !m_musicOrigin) return;
    MusicSettings m = *m_musicOrigin;
    m.start = TimelineGestures::musicSlideStart(originStart, dx, scale, int(m_editor->musicWaveform().size()));
    m_editor->setMusic(m, true);
}

void EditorPage::dragMusicEnd(bool leading, double t, double duration) {
    if (!m_editor || !m_musicOrigin) return;
    // Both ends are worked out from the music at the drag's start, so the steps of one drag do not
    // add up.
    const MusicSettings m = leading ? TimelineGestures::musicLeadingEnd(*m_musicOrigin, t, duration)
                                    : TimelineGestures::musicTrailingEnd(*m_musicOrigin, t, duration);
    m_editor->setMusic(m, true);
}

void EditorPage::commitMusic() {
    // Cleared even without an editor; otherwise the next `beginMusicDrag` would keep this drag's
    // origin.
    m_musicOrigin.reset();
    if (m_editor) m_editor->setMusic(m_editor->music(), false);
}

}  // namespace tessary
