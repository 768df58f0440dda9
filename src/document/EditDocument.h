#pragma once

#include "document/Captions.h"
#include "document/CursorSettings.h"
#include "document/LayoutRegion.h"
#include "document/MusicSettings.h"
#include "document/Segment.h"
#include "layout/CameraLook.h"
#include "layout/CutTransition.h"
#include "layout/DesktopStyle.h"
#include "layout/DividerSettings.h"
#include "layout/OutputAspect.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"
#include "platform/json/Json.h"

#include <optional>
#include <vector>

namespace tessary {

// A place where a transition may sit: the start, a cut (named by the kept segment it leads
// into) or the end, with its source time.
struct TransitionSpot {
    CutTransition::Place place = CutTransition::Place::start;
    std::optional<Uuid> into;
    double time = 0;  // source seconds

    friend bool operator==(const TransitionSpot&, const TransitionSpot&) = default;
};

// The whole, non-destructive edit of one recording: its clips in source order, the level of
// its own sound and every optional effect setting. A plain value: copies are independent and
// may be handed to other threads. Optional settings are unset until first changed; an unset
// list and an empty one are different values.
//
// The segments are expected in ascending source order, contiguous, each with start < end and
// a positive speed, covering the recording from 0 (only a document for a duration of 0 has the
// empty segment [0, 0]). The document does not check the order; the editing commands keep it.
// Its file form refuses non-finite numbers and speeds that are not positive in both directions.
struct EditDocument {
    std::vector<Segment> segments;
    double volume = 1;
    std::optional<CameraLook> look;
    std::optional<DividerSettings> divider;
    std::optional<MusicSettings> music;
    std::optional<std::vector<ZoomRegion>> zooms;
    std::optional<CursorSettings> cursor;
    std::optional<Captions> captions;
    std::optional<std::vector<LayoutRegion>> fullscreens;
    std::optional<DesktopStyle> desktop;
    std::optional<OutputAspect> aspect;
    std::optional<bool> voiceIsolation;
    std::optional<std::vector<SceneRegion>> scenes;
    std::optional<std::vector<CutTransition>> transitions;

    EditDocument() = default;
    // A fresh edit: one kept segment [0, duration] at speed 1 with a new id, volume 1, nothing
    // else set.
    explicit EditDocument(double duration);

    friend bool operator==(const EditDocument&, const EditDocument&) = default;

    // The stored pointer settings, or the defaults when none are stored.
    CursorSettings cursorSettings() const { return cursor.value_or(CursorSettings{}); }
    // The stored divider, or the default one (style none) when none is stored.
    DividerSettings dividerSettings() const { return divider.value_or(DividerSettings{}); }

    // --- Source and output time. One pass over the segments, no allocation: these run per frame.

    // Sum of (end - start) / speed over the kept segments; 0 without any.
    double outputDuration() const;
    int keptCount() const;
    // The source time shown at output time t: inside the kept segment that holds t (a boundary
    // belongs to the later segment); the end of the last kept segment at or past the output's
    // end; 0 without kept segments.
    double sourceTime(double output) const;
    // The output time of source time s; a time inside a removed segment maps to the cut where
    // it was taken out, a time before the first segment to 0, one after the last to the output
    // duration.
    double outputTime(double source) const;
    // The first segment with start <= s < end, else the last one when s is at or past its end.
    std::optional<Segment> segment(double source) const;

    // --- Cuts. A split point must lie more than 0.1 s inside its segment; a moved cut stays at
    // least 0.1 s from the outer ends of the two segments that share it.

    // Splits the first segment with start + 0.1 < s < end - 0.1; the left half keeps the id,
    // the right half gets a new one. False when there is none.
    bool split(double source);
    // Joins segment `after` with the next one; the joined segment keeps the first one's id,
    // speed and removed flag. False for an index without a next segment.
    bool removeCut(int after);
    // Moves the cut after segment `after` to s, kept within the cut margin.
    void moveCut(int after, double source);

    // --- Transitions.

    // Start, a cut spot for every kept segment after the first kept one, end; empty without
    // kept segments.
    std::vector<TransitionSpot> transitionSpots() const;
    // The source time of the transition's anchor, or nothing when it has no place.
    std::optional<double> sourceTime(const CutTransition& transition) const;
    // Drops transitions whose spot is gone and all but the first at one spot; an emptied list
    // becomes unset.
    void pruneTransitions();
    // The transition on the output timeline, length clamped to 0.3 ... 2 s (0.7 when unset) and
    // kept inside the video; nothing for a cut without place or within 0.05 s of either end.
    // Allocation-free.
    std::optional<PlacedTransition> placed(const CutTransition& transition) const;
    // Every transition placed, in stored order, leaving out those without a place.
    std::vector<PlacedTransition> placedTransitions() const;
};

// JSON: keys equal to the field names in field order, unset optionals omitted. "segments" and
// "volume" are required; a missing required key, a wrong type or an unknown case anywhere
// fails the whole read, as do an empty segment list and a negative volume; unknown keys are
// ignored. Every stored number is read through its field's range (jsonNumbers), every list and
// text within a bound no real edit comes near; stretches, words and the music's window stored
// past the last segment's end are cut at it.
Json toJson(const EditDocument& document);
void fromJson(const Json& json, EditDocument& document);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const EditDocument&);

}  // namespace tessary
