#pragma once

// Picture comparisons for tests: exact equality and the largest colour difference of two
// BGRA frames, row by row (row padding is ignored).

#include "platform/image/Frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tessary::test {

// Whether two frames have the same size and the same bytes.
inline bool samePixels(const Frame& a, const Frame& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width()) * 4) != 0) return false;
    return true;
}

// The largest difference of one colour component between two frames of one size.
inline int largestDifference(const Frame& a, const Frame& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) most = std::max(most, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
    return most;
}

} // namespace tessary::test
