#pragma once

#include "document/EditDocument.h"
#include "layout/CutTransition.h"
#include "platform/core/Uuid.h"

#include <optional>

namespace tessary {

// Document transforms on the transitions of an edit: plain functions from one document to the
// next, with no model, undo or saving. The list is stored absent when empty.
namespace TransitionEdits {

// The transition at a place (for a cut: the one leading into the clip `into`), if any.
std::optional<CutTransition> at(const EditDocument& document, CutTransition::Place place, std::optional<Uuid> into);

// Appends `transition` as given (its id fresh, its place free).
EditDocument add(const EditDocument& document, const CutTransition& transition);

// Replaces the transition of the same id; none when its duration is not finite or no transition
// has its id.
std::optional<EditDocument> change(const EditDocument& document, const CutTransition& transition);

// Removes the transition of that id; an unknown id leaves the document exactly as it was.
EditDocument remove(const EditDocument& document, const Uuid& id);

}  // namespace TransitionEdits

}  // namespace tessary
