// Commands on the clips of an edit: split, join, move a cut, delete and restore, speeds and the
// voice volume; and snapping a cut onto the start or end of speech.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"
#include "platform/devices/SystemBeep.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tessary {

namespace {

std::optional<int> indexOf(const std::vector<Segment>& segments, const Uuid& id) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id == id) return int(i);
    return std::nullopt;
}

} // namespace

void EditorModel::beep() {
    if (m_beeper)
        m_beeper();
    else
        systemBeep();
}

double EditorModel::snappedCutTime(double t, double tolerance) const {
    if (!std::isfinite(t) || !std::isfinite(tolerance)) return t;
    // Bins of 5 ms; a loud bin is strictly above the threshold. An onset is a loud bin after
    // three quiet ones, an offset a loud bin (not alone) followed by three quiet ones.
    const QList<float>& w = m_waveform;
    const long n = long(w.size());
    const long lo = std::max(3L, long((t - tolerance) * 200));
    const long hi = std::min(n - 4, long((t + tolerance) * 200));
    if (lo >= hi) return t;
    const float threshold = m_soundThreshold;
    auto loud = [&](long i) { return w[i] > threshold; };
    std::optional<double> best;
    for (long i = lo; i <= hi; ++i) {
        if (!loud(i)) continue;
        std::optional<double> candidate;
        if (!loud(i - 1) && !loud(i - 2) && !loud(i - 3))
            candidate = double(i) / 200 - 0.02;
        else if (!loud(i + 1) && !loud(i + 2) && !loud(i + 3))
            candidate = double(i + 1) / 200 + 0.02;
        // Equal distances keep the earlier candidate.
        if (candidate && (!best || std::abs(*candidate - t) < std::abs(*best - t))) best = candidate;
    }
    return best.value_or(t);
}

void EditorModel::split(double t) {
    if (!std::isfinite(t)) return;
    EditDocument next = m_storedDocument;
    if (!next.split(t)) return beep();
    apply(next, QStringLiteral("Split"));
    if (auto right = next.segment(t)) setSelection(right->id);
}

void EditorModel::removeCut(const Uuid& after) {
    const auto i = indexOf(segments(), after);
    if (!i) return;
    EditDocument next = m_storedDocument;
    const std::size_t at = std::size_t(*i);
    if (at + 1 >= next.segments.size()) return;
    const Segment absorbed = next.segments[at + 1];
    if (!next.removeCut(*i)) return;
    // The joined clip keeps the first clip's speed; but when that clip plays at normal speed and
    // the absorbed one was sped up or slowed down, the speed the user chose is the one kept, so
    // a single click on the scissors never drops it.
    Segment& joined = next.segments[at];
    if (joined.speed == 1.0 && !absorbed.removed && absorbed.speed != 1.0 && absorbed.speed > 0) joined.speed = absorbed.speed;
    // The selection follows the clip that absorbed the selected one.
    if (m_selection && *m_selection == segments()[std::size_t(*i + 1)].id) setSelection(after);
    apply(next, QStringLiteral("Remove Cut"));
}

void EditorModel::mergeWithPrevious(const Uuid& clip) {
    const auto i = indexOf(segments(), clip);
    if (!i || *i == 0) return;
    removeCut(segments()[std::size_t(*i - 1)].id);
}

void EditorModel::moveCut(const Uuid& after, double t, bool editing) {
    const auto i = indexOf(segments(), after);
    if (!i) return;
    if (editing) {
        if (!std::isfinite(t)) return;
        setIsMovingCut(true);
        beginDrag(QStringLiteral("Move Cut"));
        EditDocument next = m_storedDocument;
        next.moveCut(*i, t);
        setDocument(next);
        if (!m_isPlaying && std::size_t(*i) < next.segments.size()) {
            // The player still plays the composition built before the drag: find the cut's frame
            // on that edit's output timeline.
            EditDocument playing = next;
            playing.segments = m_documentAtDragStart->segments;
            const double cut = next.segments[std::size_t(*i)].end;
            m_player.seek(MediaTime::fromSeconds(playing.outputTime(cut), 6000), SeekTolerance::frame);
        }
        return;
    }
    // The cut ends where the last live update put it; the committing time is not used.
    const std::vector<Segment> start = isDragging() ? m_documentAtDragStart->segments : segments();
    setIsMovingCut(false);
    const EditDocument final = m_storedDocument;
    commitDrag(final, QStringLiteral("Move Cut"));
    if (final.segments == start) seek(m_clock.sourceTime());  // undo the live seeks
}

void EditorModel::toggleRemoved(std::optional<Uuid> clip) {
    const auto id = clip ? clip : m_selection;
    if (!id) return;
    const auto i = indexOf(segments(), *id);
    if (!i) return;
    EditDocument next = m_storedDocument;
    Segment& segment = next.segments[std::size_t(*i)];
    if (segment.removed) {
        segment.removed = false;
        return apply(next, QStringLiteral("Restore Clip"));
    }
    if (m_storedDocument.keptCount() < 2) return beep();  // the edit keeps at least one clip
    segment.removed = true;
    apply(next, QStringLiteral("Delete Clip"));
}

void EditorModel::removeAllCuts() {
    EditDocument next = m_storedDocument;
    Segment whole;
    whole.id = Uuid::create();
    whole.start = 0;
    whole.end = next.segments.empty() ? m_sourceDuration : next.segments.back().end;
    next.segments = {whole};
    apply(next, QStringLiteral("Remove All Cuts"));
}

void EditorModel::setSpeed(double speed, const Uuid& clip) {
    if (!std::isfinite(speed) || speed <= 0) return;
    const auto i = indexOf(segments(), clip);
    if (!i) return;
    EditDocument next = m_storedDocument;
    next.segments[std::size_t(*i)].speed = speed;
    apply(next, QStringLiteral("Change Speed"));
}

void EditorModel::setSpeedForAll(double speed) {
    if (!std::isfinite(speed) || speed <= 0) return;
    EditDocument next = m_storedDocument;
    for (Segment& s : next.segments) s.speed = speed;
    apply(next, QStringLiteral("Change Speed of All Clips"));
}

std::optional<double> EditorModel::commonSpeed() const {
    std::set<double> speeds;
    for (const Segment& s : segments()) speeds.insert(s.speed);
    if (speeds.size() != 1) return std::nullopt;
    return *speeds.begin();
}

void EditorModel::setVolume(double volume, bool editing) {
    if (!std::isfinite(volume) || volume < 0) return;
    EditDocument next = m_storedDocument;
    next.volume = volume;
    if (editing) {
        // The playing sound follows at once through the gain box; no rebuild, no redraw.
        beginDrag(QStringLiteral("Change Volume"));
        setDocument(next);
        m_gain->setGain(float(volume));
        return;
    }
    commitDrag(next, QStringLiteral("Change Volume"));
}

// --- QML forms.

QVariant EditorModel::commonSpeedValue() const {
    const auto speed = commonSpeed();
    return speed ? QVariant(*speed) : QVariant();
}

} // namespace tessary
