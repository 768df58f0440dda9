#pragma once

#include "document/LayoutRegion.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <span>
#include <vector>

namespace tessary {

// Sorts the zooms, fullscreen stretches and scenes into rows so that bars of one row never
// overlap: by start, scenes and fullscreen stretches before zooms starting at the same time,
// each into the lowest row that ended by its start (0.1 ms of slack).
struct EffectPacking {
    struct Item {
        enum class Kind { zoom, layout, scene };
        Kind kind = Kind::zoom;
        int index = 0;  // position in the list of its kind
        int row = 0;
        double start = 0;
        double end = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;
    int rows = 0;

    EffectPacking(std::span<const ZoomRegion> zooms, std::span<const LayoutRegion> layouts,
                  std::span<const SceneRegion> scenes);
};

}  // namespace tessary
