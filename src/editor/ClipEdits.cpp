/*
 * Each transform finds its clip by id, checks the request against the document passed in, then
 * changes a copy and hands that back. The input is never modified, so it can still be read after
 * the copy has changed. No result means there is nothing to apply, while a refusal is a result
 * that carries the unchanged document.
 */
#include "editor/ClipEdits.h"

#include <cmath>
#include <set>

namespace tessary::ClipEdits {

namespace {

std::optional<std::size_t> clipIndex(const std::vector<Segment>& segments, const Uuid& id) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id == id) return i;
    return std::nullopt;
}

// NaN already fails the comparison with zero; the finite check is what keeps infinity out.
bool validSpeed(double speed) { return std::isfinite(speed) && speed > 0; }

}  // namespace

std::optional<Edited> split(const EditDocument& document, double t) {
    if (!std::isfinite(t)) return std::nullopt;
    Edited edited{Edited::Outcome::changed, document, QStringLiteral("Split"), std::nullopt};
    if (!edited.document.split(t)) {
        edited.outcome = Edited::Outcome::refused;
        // Puts the input back, so a refused result holds the unchanged edit whatever the failed
        // call did to the copy.
        edited.document = document;
        return edited;
    }
    if (auto right = edited.document.segment(t)) edited.selection = right->id;
    return edited;
}

std::optional<Edited> removeCut(const EditDocument& document, const Uuid& after, std::optional<Uuid> selected) {
    const auto at = clipIndex(document.segments, after);
    // The last clip has no cut after it: with three clips, index 2 gives none.
    if (!at || *at + 1 >= document.segments.size()) return std::nullopt;
    const Segment& first = document.segments[*at];
    const Segment& absorbed = document.segments[*at + 1];
    // A join gives both stretches one speed and one removed flag, so it would play deleted
    // footage again, drop footage still kept, or retime one side: such a cut stays.
    if (first.removed != absorbed.removed || first.speed != absorbed.speed) return std::nullopt;
    Edited edited{Edited::Outcome::changed, document, QStringLiteral("Remove Cut"), std::nullopt};
    if (!edited.document.removeCut(int(*at))) return std::nullopt;
    // The absorbed clip's id is gone after the join, so a selection on it must move. `absorbed`
    // refers to the input document and is still valid here.
    if (selected && *selected == absorbed.id) edited.selection = after;
    return edited;
}

std::optional<Uuid> previousClip(const EditDocument& document, const Uuid& clip) {
    const auto at = clipIndex(document.segments, clip);
    if (!at || *at == 0) return std::nullopt;
    return document.segments[*at - 1].id;
}

std::optional<EditDocument> moveCut(const EditDocument& document, const Uuid& after, double t) {
    const auto at = clipIndex(document.segments, after);
    if (!at || !std::isfinite(t)) return std::nullopt;
    EditDocument next = document;
    next.moveCut(int(*at), t);
    return next;
}

std::optional<Edited> toggleRemoved(const EditDocument& document, const Uuid& clip) {
    const auto at = clipIndex(document.segments, clip);
    if (!at) return std::nullopt;
    Edited edited{Edited::Outcome::changed, document, {}, std::nullopt};
    // Refers into the copy's segments, so it must not be used once the refusal below assigns that
    // document again.
    Segment& segment = edited.document.segments[*at];
    if (segment.removed) {
        segment.removed = false;
        edited.action = QStringLiteral("Restore Clip");
        return edited;
    }
    edited.action = QStringLiteral("Delete Clip");
    // Counts kept clips, not all clips: with one kept and one removed, deleting the kept one is
    // refused. Restoring returned earlier and never meets this limit.
    if (document.keptCount() < 2) {  // the edit keeps at least one clip
        edited.outcome = Edited::Outcome::refused;
        edited.document = document;
        return edited;
    }
    segment.removed = true;
    return edited;
}

EditDocument removeAllCuts(const EditDocument& document, double duration) {
    EditDocument next = document;
    Segment whole;
    // The new id matches none of the old clips, so ids held from before find nothing in the
    // result. Old speeds and removed flags are dropped too.
    whole.id = Uuid::create();
    whole.start = 0;
    // Clips ending at 12.5 give one clip from 0 to 12.5, even when `duration` is 13.
    whole.end = next.segments.empty() ? duration : next.segments.back().end;
    next.segments = {whole};
    return next;
}

std::optional<EditDocument> setSpeed(const EditDocument& document, double speed, const Uuid& clip) {
    if (!validSpeed(speed)) return std::nullopt;
    const auto at = clipIndex(document.segments, clip);
    if (!at) return std::nullopt;
    EditDocument next = document;
    next.segments[*at].speed = speed;
    return next;
}

std::optional<EditDocument> setSpeedForAll(const EditDocument& document, double speed) {
    if (!validSpeed(speed)) return std::nullopt;
    EditDocument next = document;
    for (Segment& s : next.segments) s.speed = speed;
    return next;
}

std::optional<double> commonSpeed(const EditDocument& document) {
    std::set<double> speeds;
    for (const Segment& s : document.segments) speeds.insert(s.speed);
    // Speeds 1, 1 and 2 leave two entries, so none; an edit without clips leaves no entry and also
    // gives none.
    if (speeds.size() != 1) return std::nullopt;
    return *speeds.begin();
}

std::optional<EditDocument> setVolume(const EditDocument& document, double volume) {
    if (!std::isfinite(volume) || volume < 0) return std::nullopt;
    EditDocument next = document;
    next.volume = volume;
    return next;
}

}  // namespace tessary::ClipEdits
