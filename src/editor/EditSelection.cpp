/*
 * Stores one optional id per kind and emits the signal of the kind that changed; keepOnly clears
 * the others through set.
 */
#include "editor/EditSelection.h"

namespace tessary {

bool EditSelection::set(Kind kind, std::optional<Uuid> id) {
    // The enumerator's position is the index, so m_ids needs one slot per Kind.
    auto& held = m_ids[int(kind)];
    if (held == id) return false;
    held = id;
    switch (kind) {
    case Kind::clip: emit clipChanged(); break;
    case Kind::zoom: emit zoomChanged(); break;
    case Kind::layout: emit layoutChanged(); break;
    case Kind::scene: emit sceneChanged(); break;
    case Kind::transition: emit transitionChanged(); break;
    }
    return true;
}

void EditSelection::keepOnly(Kind kind) {
    for (Kind other : {Kind::clip, Kind::transition, Kind::zoom, Kind::layout, Kind::scene})
        if (other != kind) set(other, std::nullopt);
}

}  // namespace tessary
