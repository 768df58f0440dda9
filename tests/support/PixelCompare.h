#pragma once

// Picture comparisons for tests: exact equality and the largest colour difference of two
// BGRA frames, row by row (row padding is ignored).

#include "platform/image/Frame.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>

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

// Premultiplied B, G, R, A bytes of one pixel, by name or by index.
struct Bgra {
    int b, g, r, a;
    int operator[](std::size_t i) const { return i == 0 ? b : i == 1 ? g : i == 2 ? r : a; }
    bool operator==(const Bgra&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Bgra& p) {
        return os << "bgra(" << p.b << ", " << p.g << ", " << p.r << ", " << p.a << ")";
    }
};

inline Bgra at(const Frame& f, int x, int y) {
    const std::uint8_t* p = f.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace tessary::test
