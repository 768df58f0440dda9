#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tessary {

// The nearest entry of a palette of at most 256 colours (0xRRGGBB) by squared distance in RGB,
// the error PSNR counts. The entries are kept sorted along the axis the palette spreads most
// on; a search walks out from the colour's place on that axis, and an entry whose distance
// along the axis alone exceeds the best so far ends that direction (no colour is nearer than
// its distance along any axis). A hint, the entry chosen for the pixel before, say, sets a
// close bound from the start. On ties the entry first in palette order wins, as a full search
// gives.
class NearestColor {
public:
    void reset(const std::vector<std::uint32_t>& palette);

    // The index of the nearest entry and its squared distance. `hint` is any palette index
    // (or -1): only the speed depends on it. An empty palette answers {0, 0}.
    std::pair<int, int> find(int r, int g, int b, int hint = -1) const;

private:
    struct Entry {
        std::int32_t key;  // the colour's place along the axis: a dot product with m_axis
        std::int16_t r, g, b, index;
    };
    std::vector<Entry> m_entries;          // sorted by key, then palette order
    std::vector<std::int16_t> m_position;  // palette index -> place in m_entries
    int m_axis[3] = {0, 1, 0};             // small integers along the palette's main direction
    std::int64_t m_axisLength2 = 1;        // the axis' squared length
};

}  // namespace tessary
