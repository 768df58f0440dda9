#include "capture/CameraGamma.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/core.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessary {

namespace {

// The adjustment as a table of the 256 component values.
const std::array<std::uint8_t, 256>& gammaTable() {
    // CIGammaAdjust works in linear light: decode sRGB, raise to the power, encode again.
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        constexpr double power = 1.961 / 2.4;
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            const double adjusted = std::pow(linear, power);
            const double encoded =
                adjusted <= 0.0031308 ? adjusted * 12.92 : 1.055 * std::pow(adjusted, 1 / 2.4) - 0.055;
            t[std::size_t(i)] = cv::saturate_cast<std::uint8_t>(encoded * 255.0);
        }
        return t;
    }();
    return table;
}

} // namespace

void CameraGamma::apply(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const auto& table = gammaTable();
    // A plain loop on the calling thread (the camera picture's own): OpenCV's table lookup
    // would fan out to worker threads the encoders need, a task per call. A pixel is read and
    // written as one word: three table reads, alpha kept.
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < src.width(); ++x, s += 4, d += 4) {
            std::uint32_t p;
            std::memcpy(&p, s, 4);
            p = std::uint32_t(table[p & 255]) | std::uint32_t(table[(p >> 8) & 255]) << 8 |
                std::uint32_t(table[(p >> 16) & 255]) << 16 | (p & 0xff000000u);
            std::memcpy(d, &p, 4);
        }
    }
}

Frame CameraGamma::applied(const Frame& buffer, FramePool& pool) {
    if (buffer.isNull()) return buffer;
    Frame out = pool.acquire(buffer.width(), buffer.height());
    if (out.isNull()) return buffer;
    apply(buffer, out);
    return out;
}

} // namespace tessary
