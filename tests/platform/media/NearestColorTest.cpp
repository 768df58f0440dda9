// The palette search against a full search: the same entry (lowest index on ties) and distance
// for every colour asked, whatever the hint, on palettes that stress the pruning axis.
#include "platform/media/NearestColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tessary {
namespace {

std::pair<int, int> fullNearestSearch(const std::vector<std::uint32_t>& palette, int r, int g, int b) {
    int best = INT32_MAX, index = 0;
    for (int i = 0; i < int(palette.size()); ++i) {
        const std::uint32_t c = palette[std::size_t(i)];
        const int dr = r - int((c >> 16) & 255), dg = g - int((c >> 8) & 255), db = b - int(c & 255);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) best = d, index = i;
    }
    return {index, best};
}

std::uint32_t packedColor(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

struct PaletteCase {
    std::string name;
    std::vector<std::uint32_t> palette;
};

std::vector<PaletteCase> searchPalettes() {
    std::mt19937 random(11);
    std::vector<PaletteCase> cases;
    std::vector<std::uint32_t> spread, band, greys, ties, repeated;
    for (int i = 0; i < 255; ++i) spread.push_back(random() & 0xFFFFFF);
    // Along a gradient with noise, as a picture's palette lies: the main axis is not green.
    for (int i = 0; i < 255; ++i) {
        const int t = int(random() % 256);
        auto noisy = [&](int v) { return std::clamp(v + int(random() % 9) - 4, 0, 255); };
        band.push_back(packedColor(noisy(30 + t * 190 / 255), noisy(60 + t * 110 / 255), noisy(120 - t * 40 / 255)));
    }
    for (int v = 0; v < 256; v += 5) greys.push_back(packedColor(v, v, v));
    // Equally far pairs around the colours asked, and entries repeated at later indices.
    for (int v = 0; v < 250; v += 10) {
        ties.push_back(packedColor(v + 2, v, v));
        ties.push_back(packedColor(v, v + 2, v));
        ties.push_back(packedColor(v, v, v + 2));
    }
    for (int i = 0; i < 40; ++i) repeated.push_back(spread[std::size_t(i % 7)]);
    cases.push_back({"random", spread});
    cases.push_back({"noisy gradient", band});
    cases.push_back({"greys only", greys});
    cases.push_back({"equally far pairs", ties});
    cases.push_back({"repeated entries", repeated});
    cases.push_back({"one entry", {packedColor(200, 10, 90)}});
    cases.push_back({"one colour twice", {packedColor(5, 5, 5), packedColor(5, 5, 5)}});
    cases.push_back({"full 256", [&] {
                         std::vector<std::uint32_t> p = spread;
                         p.push_back(0xFFFFFF);
                         return p;
                     }()});
    return cases;
}

TEST(NearestColor, FindsTheEntryAFullSearchFindsWhateverTheHint) {
    std::mt19937 random(5);
    for (const PaletteCase& c : searchPalettes()) {
        SCOPED_TRACE(c.name);
        NearestColor nearest;
        nearest.reset(c.palette);
        const int n = int(c.palette.size());
        std::vector<std::array<int, 3>> asked = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (std::uint32_t e : c.palette) asked.push_back({int((e >> 16) & 255), int((e >> 8) & 255), int(e & 255)});
        for (int v = 0; v < 256; v += 10) asked.push_back({v, v, v});  // the centres of the equally far pairs
        for (int i = 0; i < 3000; ++i) asked.push_back({int(random() % 256), int(random() % 256), int(random() % 256)});
        int previous = 0;
        for (const auto& [r, g, b] : asked) {
            const auto expected = fullNearestSearch(c.palette, r, g, b);
            // No hint, a hint out of range, the entry itself, the last answer, and a far one.
            for (int hint : {-1, n + 3, expected.first, previous, int(random() % std::uint32_t(n))}) {
                const auto found = nearest.find(r, g, b, hint);
                ASSERT_EQ(found, expected) << "colour " << r << "," << g << "," << b << " hint " << hint;
            }
            previous = expected.first;
        }
    }
}

TEST(NearestColor, ResetReplacesThePaletteAndAnEmptyOneAnswersZero) {
    NearestColor nearest;
    nearest.reset({packedColor(0, 0, 0), packedColor(255, 255, 255)});
    EXPECT_EQ(nearest.find(250, 250, 250, 0), std::make_pair(1, 75));
    nearest.reset({packedColor(255, 255, 255), packedColor(0, 0, 0), packedColor(240, 240, 240)});
    EXPECT_EQ(nearest.find(250, 250, 250, 1), std::make_pair(0, 75));
    EXPECT_EQ(nearest.find(20, 20, 20), std::make_pair(1, 1200));
    nearest.reset({});
    EXPECT_EQ(nearest.find(1, 2, 3, 7), std::make_pair(0, 0));
}

}  // namespace
}  // namespace tessary
