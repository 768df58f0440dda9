// Commands on the clips of an edit: split, join, move a cut, delete and restore, speeds and the
// voice volume; and snapping a cut onto the start or end of speech.
#include "editor/EditorModel.h"

#include "editor/ClipEdits.h"
#include "platform/devices/SystemBeep.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

std::optional<int> indexOf(const std::vector<Segment>& segments, const Uuid& id) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id == id) return int(i);
    return std::nullopt;
}

}  // namespace

void EditorModel::beep() {
    if (m_beeper) m_beeper();
    else systemBeep();
}

double EditorModel::snappedCutTime(double t, double tolerance) const {
    if (!std::isfinite(t) || !std::isfinite(tolerance)) return t;
    // Bins of 5 ms; a loud bin is strictly above the threshold. An onset is a loud bin after
    // three quiet ones, an offset a loud bin (not alone) followed by three quiet ones.
    const QList<float> w = m_media.waveform();
    const long n = long(w.size());
    const long lo = std::max(3L, long((t - tolerance) * 200));
    const long hi = std::min(n - 4, long((t + tolerance) * 200));
    if (lo >= hi) return t;
    const float threshold = m_media.soundThreshold();
    auto loud = [&](long i) { return w[i] > threshold; };
    std::optional<double> best;
    for (long i = lo; i <= hi; ++i) {
        if (!loud(i)) continue;
        std::optional<double> candidate;
        if (!loud(i - 1) && !loud(i - 2) && !loud(i - 3)) candidate = double(i) / 200 - 0.02;
        else if (!loud(i + 1) && !loud(i + 2) && !loud(i + 3)) candidate = double(i + 1) / 200 + 0.02;
        // Equal distances keep the earlier candidate.
        if (candidate && (!best || std::abs(*candidate - t) < std::abs(*best - t))) best = candidate;
    }
    return best.value_or(t);
}

void EditorModel::split(double t) {
    auto edited = ClipEdits::split(document(), t);
    if (!edited) return;
    if (edited->outcome == ClipEdits::Edited::Outcome::refused) return beep();
    apply(edited->document, edited->action);
    if (edited->selection) setSelection(edited->selection);
}

void EditorModel::removeCut(const Uuid& after) {
    auto edited = ClipEdits::removeCut(document(), after, selection());
    if (!edited) return;
    // The selection follows the clip that absorbed the selected one.
    if (edited->selection) setSelection(edited->selection);
    apply(std::move(edited->document), edited->action);
}

void EditorModel::mergeWithPrevious(const Uuid& clip) {
    if (auto previous = ClipEdits::previousClip(document(), clip)) removeCut(*previous);
}

void EditorModel::moveCut(const Uuid& after, double t, bool editing) {
    const auto i = indexOf(segments(), after);
    if (!i) return;
    if (editing) {
        auto next = ClipEdits::moveCut(document(), after, t);
        if (!next) return;
        setIsMovingCut(true);
        m_history.beginDrag(QStringLiteral("Move Cut"));
        setDocument(*next);
        if (!isPlaying() && std::size_t(*i) < next->segments.size()) {
            // The player still plays the composition built before the drag: find the cut's frame
            // on that edit's output timeline.
            EditDocument playing = *next;
            playing.segments = m_history.dragStart()->segments;
            const double cut = next->segments[std::size_t(*i)].end;
            m_playback.player().seek(MediaTime::fromSeconds(playing.outputTime(cut), 6000), SeekTolerance::frame);
        }
        return;
    }
    // The cut ends where the last live update put it; the committing time is not used.
    const std::vector<Segment> start = isDragging() ? m_history.dragStart()->segments : segments();
    setIsMovingCut(false);
    const EditDocument final = document();
    commitDrag(final, QStringLiteral("Move Cut"));
    if (final.segments == start) seek(m_playback.clock().sourceTime());  // undo the live seeks
}

void EditorModel::toggleRemoved(std::optional<Uuid> clip) {
    const auto id = clip ? clip : selection();
    if (!id) return;
    auto edited = ClipEdits::toggleRemoved(document(), *id);
    if (!edited) return;
    if (edited->outcome == ClipEdits::Edited::Outcome::refused) return beep();
    apply(std::move(edited->document), edited->action);
}

void EditorModel::removeAllCuts() {
    apply(ClipEdits::removeAllCuts(document(), sourceDuration()), QStringLiteral("Remove All Cuts"));
}

void EditorModel::setSpeed(double speed, const Uuid& clip) {
    if (auto next = ClipEdits::setSpeed(document(), speed, clip)) apply(std::move(*next), QStringLiteral("Change Speed"));
}

void EditorModel::setSpeedForAll(double speed) {
    if (auto next = ClipEdits::setSpeedForAll(document(), speed))
        apply(std::move(*next), QStringLiteral("Change Speed of All Clips"));
}

std::optional<double> EditorModel::commonSpeed() const { return ClipEdits::commonSpeed(document()); }

void EditorModel::setVolume(double volume, bool editing) {
    auto next = ClipEdits::setVolume(document(), volume);
    if (!next) return;
    if (editing) {
        // The playing sound follows at once through the gain box; no rebuild, no redraw.
        m_history.beginDrag(QStringLiteral("Change Volume"));
        setDocument(*next);
        m_live.gain()->setGain(float(volume));
        return;
    }
    commitDrag(std::move(*next), QStringLiteral("Change Volume"));
}

}  // namespace tessary
