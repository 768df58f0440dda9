#pragma once

#include "document/EditDocument.h"
#include "platform/core/Uuid.h"

#include <optional>
#include <vector>

namespace tessary {

// Document transforms on the region lists of an edit (zooms, fullscreen regions, scenes): plain
// functions from one document to the next, with no model, undo or saving. Each list is stored
// sorted by start, and as absent when empty.
namespace RegionEdits {

template <class Region>
using List = std::optional<std::vector<Region>> EditDocument::*;

// How a new region fits at a time t: it ends `longest` after t, or `gap` before the next
// region's start (or the recording's end), whichever comes first; shorter than `shortest` there
// is no room.
struct Room {
    double gap = 0;
    double longest = 0;
    double shortest = 0;
};
inline constexpr Room zoomRoom{0.05, 2, 0.6};
inline constexpr Room fullscreenRoom{0.05, 3, 0.8};
inline constexpr Room sceneRoom{0.0, 4, 0.8};

struct Added {
    enum class Outcome {
        added,
        occupied,  // a region of the list already contains t: nothing to do
        noRoom,    // refused: too little room before the next region or the end
    };
    Outcome outcome = Outcome::occupied;
    EditDocument document;  // the new document when added, else the given one
    Uuid id;                // the added region's fresh id
};

// Adds `region` (its other fields as given) from t on in a recording of `duration` seconds.
template <class Region>
Added add(const EditDocument& document, List<Region> list, Region region, double t, double duration, Room room);

// Replaces the region of the same id; none when its times are not finite or no region has its id.
template <class Region>
std::optional<EditDocument> change(const EditDocument& document, List<Region> list, const Region& region);

// Removes the region of that id; an unknown id leaves the document exactly as it was.
template <class Region>
EditDocument remove(const EditDocument& document, List<Region> list, const Uuid& id);

}  // namespace RegionEdits

}  // namespace tessary
