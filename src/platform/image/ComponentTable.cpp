#include "platform/image/ComponentTable.h"

#include <cstring>

namespace tessary {

void ComponentTable::applyRow(const std::uint8_t* s, std::uint8_t* d, int width) const {
    // A pixel is read and written as one word: three table reads, alpha kept.
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
        std::uint32_t p;
        std::memcpy(&p, s, 4);
        p = std::uint32_t(values[p & 255]) | std::uint32_t(values[(p >> 8) & 255]) << 8 |
            std::uint32_t(values[(p >> 16) & 255]) << 16 | (p & 0xff000000u);
        std::memcpy(d, &p, 4);
    }
}

void ComponentTable::apply(const Frame& src, const Frame& dst) const {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    for (int y = 0; y < src.height(); ++y) applyRow(src.row(y), dst.row(y), src.width());
}

} // namespace tessary
