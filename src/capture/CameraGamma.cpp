#include "capture/CameraGamma.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>

namespace tessary {

const ComponentTable& CameraGamma::table() {
    // CIGammaAdjust works in linear light: decode sRGB, raise to the power, encode again.
    static const ComponentTable table = [] {
        ComponentTable t;
        constexpr double power = 1.961 / 2.4;
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            const double adjusted = std::pow(linear, power);
            const double encoded = adjusted <= 0.0031308 ? adjusted * 12.92 : 1.055 * std::pow(adjusted, 1 / 2.4) - 0.055;
            t.values[std::size_t(i)] = cv::saturate_cast<std::uint8_t>(encoded * 255.0);
        }
        return t;
    }();
    return table;
}

void CameraGamma::apply(const Frame& src, const Frame& dst) {
    // A plain loop on the calling thread (the camera picture's own): OpenCV's table lookup
    // would fan out to worker threads the encoders need, a task per call.
    table().apply(src, dst);
}

Frame CameraGamma::applied(const Frame& buffer, FramePool& pool) {
    if (buffer.isNull()) return buffer;
    Frame out = pool.acquire(buffer.width(), buffer.height());
    if (out.isNull()) return buffer;
    apply(buffer, out);
    return out;
}

}  // namespace tessary
