#include "platform/media/NearestColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessary {

void NearestColor::reset(const std::vector<std::uint32_t>& palette) {
    const int n = int(std::min<std::size_t>(palette.size(), 256));
    m_entries.resize(std::size_t(n));
    m_position.resize(std::size_t(n));
    if (n == 0) return;
    // The main direction of the entries: a few rounds of power iteration on their covariance,
    // from the grey axis. Any axis keeps the search exact; one along the spread prunes most.
    double mean[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = palette[std::size_t(i)];
        mean[0] += double((c >> 16) & 255), mean[1] += double((c >> 8) & 255), mean[2] += double(c & 255);
    }
    for (double& m : mean) m /= n;
    double cov[3][3] = {};
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = palette[std::size_t(i)];
        const double v[3] = {double((c >> 16) & 255) - mean[0], double((c >> 8) & 255) - mean[1], double(c & 255) - mean[2]};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) cov[a][b] += v[a] * v[b];
    }
    double axis[3] = {1, 1, 1};
    for (int round = 0; round < 12; ++round) {
        double next[3];
        for (int a = 0; a < 3; ++a) next[a] = cov[a][0] * axis[0] + cov[a][1] * axis[1] + cov[a][2] * axis[2];
        const double length = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
        if (!(length > 1e-9)) break;  // all entries alike: any axis serves
        for (int a = 0; a < 3; ++a) axis[a] = next[a] / length;
    }
    const double longest = std::max({std::abs(axis[0]), std::abs(axis[1]), std::abs(axis[2])});
    m_axisLength2 = 0;
    for (int a = 0; a < 3; ++a) {
        m_axis[a] = int(std::lround(axis[a] / longest * 16));
        m_axisLength2 += std::int64_t(m_axis[a]) * m_axis[a];
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = palette[std::size_t(i)];
        const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
        m_entries[std::size_t(i)] = {m_axis[0] * r + m_axis[1] * g + m_axis[2] * b, std::int16_t(r), std::int16_t(g),
                                     std::int16_t(b), std::int16_t(i)};
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    for (int k = 0; k < n; ++k) m_position[std::size_t(m_entries[std::size_t(k)].index)] = std::int16_t(k);
}

std::pair<int, int> NearestColor::find(int r, int g, int b, int hint) const {
    const int n = int(m_entries.size());
    if (n == 0) return {0, 0};
    const Entry* e = m_entries.data();
    const std::int32_t key = m_axis[0] * r + m_axis[1] * g + m_axis[2] * b;
    // The best so far as distance * 256 + index: the smaller wins, ties to the lower index.
    // Improvements are rare once the walk is under way, so the branch predicts well and the
    // bound along the axis, (best distance) * |axis|^2, is recomputed only then.
    std::int64_t best = std::numeric_limits<std::int64_t>::max(), bound = best;
    auto consider = [&](const Entry& x) {
        const int dr = r - x.r, dg = g - x.g, db = b - x.b;
        const std::int64_t k = std::int64_t(dr * dr + dg * dg + db * db) << 8 | x.index;
        if (k < best) {
            best = k;
            bound = (k >> 8) * m_axisLength2;
        }
    };
    auto beyond = [&](std::int32_t dk) { return std::int64_t(dk) * dk > bound; };
    // The walk starts where the colour's key falls, found from the hint's place, which lies
    // near it when the hint is good.
    int up = 0;
    if (hint >= 0 && hint < n) {
        up = m_position[std::size_t(hint)];
        consider(e[up]);
        while (up < n && e[up].key < key) ++up;
        while (up > 0 && e[up - 1].key >= key) --up;
    } else {
        up = int(std::lower_bound(e, e + n, key, [](const Entry& x, std::int32_t k) { return x.key < k; }) - e);
    }
    int down = up - 1;
    for (; up < n && !beyond(e[up].key - key); ++up) consider(e[up]);
    for (; down >= 0 && !beyond(key - e[down].key); --down) consider(e[down]);
    return {int(best & 255), int(best >> 8)};
}

}  // namespace tessary
