#pragma once

#include "document/EditDocument.h"
#include "platform/core/Uuid.h"

#include <QString>

#include <optional>

namespace tessary {

// Document transforms on the clips of an edit (split, join, delete and restore, speeds, the
// voice volume): plain functions from one document to the next, with no model, undo or saving.
// A request naming no clip, or a value the edit file could not hold (a speed that is not finite
// and positive, a volume that is not finite or is negative), gives none.
namespace ClipEdits {

// A change that may move the selection or be refused with a beep.
struct Edited {
    enum class Outcome {
        changed,
        refused,  // no room or no sense here: the caller beeps, the edit stays as it was
    };
    Outcome outcome = Outcome::changed;
    EditDocument document;          // the new document when changed
    QString action;                 // the undo step's name
    std::optional<Uuid> selection;  // the clip to select afterwards, when the selection moves
};

// Splits the clip at source time t; the clip right of the cut is selected. Refused when t lies
// within 0.1 s of a cut or outside the clips.
std::optional<Edited> split(const EditDocument& document, double t);

// Joins the clip `after` with the next one, keeping the first clip's id. Only clips that play
// alike join: with different speeds or one of them removed there is no join that leaves the
// edit's content as it was, so the cut stays (none). When `selected` is the absorbed clip the
// selection moves to the joined one.
std::optional<Edited> removeCut(const EditDocument& document, const Uuid& after, std::optional<Uuid> selected);

// The clip before `clip`, whose cut a merge with the previous clip removes.
std::optional<Uuid> previousClip(const EditDocument& document, const Uuid& clip);

// Moves the cut after clip `after` to source time t, kept within the cut margin.
std::optional<EditDocument> moveCut(const EditDocument& document, const Uuid& after, double t);

// Removes or restores the clip; refused when it would remove the last kept clip.
std::optional<Edited> toggleRemoved(const EditDocument& document, const Uuid& clip);

// One clip over the whole recording (`duration` seconds when the edit has no clip at all).
EditDocument removeAllCuts(const EditDocument& document, double duration);

std::optional<EditDocument> setSpeed(const EditDocument& document, double speed, const Uuid& clip);
std::optional<EditDocument> setSpeedForAll(const EditDocument& document, double speed);
// The speed every clip shares; none when they differ.
std::optional<double> commonSpeed(const EditDocument& document);

std::optional<EditDocument> setVolume(const EditDocument& document, double volume);

}  // namespace ClipEdits

}  // namespace tessary
