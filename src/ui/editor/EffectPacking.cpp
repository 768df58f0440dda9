/*
 * Packs effects into rows in one pass: the regions of all three lists become entries, are sorted
 * by start and then take the first free row. The items end up in that sorted order, so `index` is
 * what leads back to the source list.
 */
#include "ui/editor/EffectPacking.h"

#include <algorithm>

namespace tessary {

EffectPacking::EffectPacking(std::span<const ZoomRegion> zooms, std::span<const LayoutRegion> layouts,
                             std::span<const SceneRegion> scenes) {
    struct Entry {
        Item item;
        int order;
    };
    std::vector<Entry> entries;
    entries.reserve(zooms.size() + layouts.size() + scenes.size());
    for (std::size_t i = 0; i < scenes.size(); ++i)
        entries.push_back({{Item::Kind::scene, int(i), 0, scenes[i].start, scenes[i].end}, 0});
    for (std::size_t i = 0; i < layouts.size(); ++i)
        entries.push_back({{Item::Kind::layout, int(i), 0, layouts[i].start, layouts[i].end}, 0});
    for (std::size_t i = 0; i < zooms.size(); ++i)
        entries.push_back({{Item::Kind::zoom, int(i), 0, zooms[i].start, zooms[i].end}, 1});
    // Stability matters: scenes were added before layouts with the same order value, so they stay
    // ahead at equal starts.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.item.start != b.item.start) return a.item.start < b.item.start;
        return a.order < b.order;
    });

    std::vector<double> rowEnds;
    items.reserve(entries.size());
    for (Entry& e : entries) {
        // With starts ascending, each row's last end is all that must be remembered. Scene 0–4
        // takes row 0, zoom 0–2 row 1, and a zoom at 2 reuses row 1.
        auto row = std::find_if(rowEnds.begin(), rowEnds.end(), [&](double end) { return end <= e.item.start + 0.0001; });
        if (row == rowEnds.end()) {
            e.item.row = int(rowEnds.size());
            rowEnds.push_back(e.item.end);
        } else {
            e.item.row = int(row - rowEnds.begin());
            *row = e.item.end;
        }
        items.push_back(e.item);
    }
    rows = int(rowEnds.size());
}

}  // namespace tessary
