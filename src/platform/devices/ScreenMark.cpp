#include "platform/devices/ScreenMark.h"

#include "platform/image/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessary::ScreenMark {
namespace {

// Saturated primaries and their mixes: far from one another and from the dimmed, mostly grey
// desktop beneath the overlays.
constexpr std::array<Colour, kMarks> kPalette{
    {{255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}}};
constexpr double kCellSide = 40;
// The summed difference of red, green and blue below which a cell's mean counts as its colour
// (the compositor's scaling and the stream's colour conversion stay well inside).
constexpr int kTolerance = 90;

}  // namespace

std::array<Colour, kCells> cells(int index) {
    std::array<Colour, kCells> out{};
    for (int k = 0; k < kCells; ++k) out[std::size_t(k)] = kPalette[std::size_t((index + k) % kMarks)];
    return out;
}

Rect cellRect(int cell, Size screen) {
    const double left = std::floor(screen.width / 2 - kCells * kCellSide / 2);
    return {left + cell * kCellSide, std::floor(screen.height / 3), kCellSide, kCellSide};
}

std::optional<int> find(const Frame& picture, Size screen, int marks) {
    if (picture.isNull() || screen.width <= 0 || screen.height <= 0) return std::nullopt;
    const double sx = picture.width() / screen.width, sy = picture.height() / screen.height;
    // The mean colour of each cell's middle half, clear of its edges' scaling.
    std::array<Colour, kCells> seen{};
    for (int k = 0; k < kCells; ++k) {
        const Rect r = cellRect(k, screen);
        const int x0 = std::clamp(int((r.x() + r.width() / 4) * sx), 0, picture.width() - 1);
        const int x1 = std::clamp(int((r.x() + 3 * r.width() / 4) * sx), x0 + 1, picture.width());
        const int y0 = std::clamp(int((r.y() + r.height() / 4) * sy), 0, picture.height() - 1);
        const int y1 = std::clamp(int((r.y() + 3 * r.height() / 4) * sy), y0 + 1, picture.height());
        long sum[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = picture.pixel(x0, y);
            for (int x = x0; x < x1; ++x, p += Frame::bytesPerPixel) {
                sum[0] += p[2];
                sum[1] += p[1];
                sum[2] += p[0];
            }
        }
        const long n = long(x1 - x0) * (y1 - y0);
        seen[std::size_t(k)] = {std::uint8_t(sum[0] / n), std::uint8_t(sum[1] / n), std::uint8_t(sum[2] / n)};
    }
    std::optional<int> found;
    for (int m = 0; m < std::min(marks, kMarks); ++m) {
        const auto want = cells(m);
        bool all = true;
        for (int k = 0; k < kCells && all; ++k) {
            const Colour& a = seen[std::size_t(k)];
            const Colour& b = want[std::size_t(k)];
            all = std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) < kTolerance;
        }
        if (!all) continue;
        if (found) return std::nullopt;
        found = m;
    }
    return found;
}

}  // namespace tessary::ScreenMark
