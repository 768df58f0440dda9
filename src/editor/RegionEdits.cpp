/*
 * Adds, changes and removes regions in whichever list of the document the member pointer names.
 * Each function works on copies, so the given document is never altered, and writes a changed list
 * back through storedRegions, which keeps it sorted and turns an empty one into an absent one. An
 * absent list is read as empty.
 */
#include "editor/RegionEdits.h"

#include "document/LayoutRegion.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <algorithm>
#include <cmath>

namespace tessary::RegionEdits {

namespace {

// The sort is stable, so regions with equal starts keep their order in the list.
template <class Region>
std::optional<std::vector<Region>> storedRegions(std::vector<Region> list) {
    if (list.empty()) return std::nullopt;
    std::stable_sort(list.begin(), list.end(), [](const Region& a, const Region& b) { return a.start < b.start; });
    return list;
}

}  // namespace

template <class Region>
Added add(const EditDocument& document, List<Region> list, Region region, double t, double duration, Room room) {
    Added result;
    result.document = document;
    const std::vector<Region> regions = (document.*list).value_or(std::vector<Region>{});
    // Both ends count as inside: with a region from 1 to 3, t = 3 is occupied.
    for (const Region& r : regions)
        if (r.start <= t && t <= r.end) return result;
    double limit = duration;
    for (const Region& r : regions)
        if (r.start > t) limit = std::min(limit, r.start);
    // With zoomRoom, t = 4 and the next start at 5, the end is min(4.95, 6) = 4.95, and 0.95 s is
    // enough. A next start at 4.5 leaves 0.45 s, under the shortest 0.6, so it is refused. A t
    // beyond the duration gives a negative length and is refused too.
    const double end = std::min(limit - room.gap, t + room.longest);
    if (end - t < room.shortest) {
        result.outcome = Added::Outcome::noRoom;
        return result;
    }
    // Replaces whatever id the caller's region carried.
    region.id = Uuid::create();
    region.start = t;
    region.end = end;
    std::vector<Region> next{region};
    next.insert(next.end(), regions.begin(), regions.end());
    result.document.*list = storedRegions(std::move(next));
    result.outcome = Added::Outcome::added;
    result.id = region.id;
    return result;
}

template <class Region>
std::optional<EditDocument> change(const EditDocument& document, List<Region> list, const Region& region) {
    // A NaN start would also break the ordering that the sort in storedRegions relies on.
    if (!std::isfinite(region.start) || !std::isfinite(region.end)) return std::nullopt;
    std::vector<Region> regions = (document.*list).value_or(std::vector<Region>{});
    auto it = std::find_if(regions.begin(), regions.end(), [&](const Region& r) { return r.id == region.id; });
    if (it == regions.end()) return std::nullopt;
    *it = region;
    EditDocument next = document;
    // Sorted again because the new start may move the region past its neighbours.
    next.*list = storedRegions(std::move(regions));
    return next;
}

template <class Region>
EditDocument remove(const EditDocument& document, List<Region> list, const Uuid& id) {
    std::vector<Region> regions = (document.*list).value_or(std::vector<Region>{});
    const std::size_t before = regions.size();
    std::erase_if(regions, [&](const Region& r) { return r.id == id; });
    EditDocument next = document;
    // An unchanged list is left exactly as stored, so a commit sees no change.
    if (regions.size() != before) next.*list = storedRegions(std::move(regions));
    return next;
}

// The templates are defined in this file, so each region type used elsewhere needs its
// instantiations here to link.
template Added add(const EditDocument&, List<ZoomRegion>, ZoomRegion, double, double, Room);
template Added add(const EditDocument&, List<LayoutRegion>, LayoutRegion, double, double, Room);
template Added add(const EditDocument&, List<SceneRegion>, SceneRegion, double, double, Room);
template std::optional<EditDocument> change(const EditDocument&, List<ZoomRegion>, const ZoomRegion&);
template std::optional<EditDocument> change(const EditDocument&, List<LayoutRegion>, const LayoutRegion&);
template std::optional<EditDocument> change(const EditDocument&, List<SceneRegion>, const SceneRegion&);
template EditDocument remove(const EditDocument&, List<ZoomRegion>, const Uuid&);
template EditDocument remove(const EditDocument&, List<LayoutRegion>, const Uuid&);
template EditDocument remove(const EditDocument&, List<SceneRegion>, const Uuid&);

}  // namespace tessary::RegionEdits
