#include "capture/CameraGamma.h"

#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>

namespace tessary {

Frame CameraGamma::applied(const Frame& buffer, FramePool& pool) {
    if (buffer.isNull()) return buffer;
    // CIGammaAdjust works in linear light: decode sRGB, raise to the power, encode again.
    static const cv::Mat table = [] {
        cv::Mat t(1, 256, CV_8UC4);
        constexpr double power = 1.961 / 2.4;
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            const double adjusted = std::pow(linear, power);
            const double encoded =
                adjusted <= 0.0031308 ? adjusted * 12.92 : 1.055 * std::pow(adjusted, 1 / 2.4) - 0.055;
            const auto g = cv::saturate_cast<std::uint8_t>(encoded * 255.0);
            t.at<cv::Vec4b>(0, i) = cv::Vec4b(g, g, g, std::uint8_t(i));
        }
        return t;
    }();
    Frame out = pool.acquire(buffer.width(), buffer.height());
    if (out.isNull()) return buffer;
    cv::Mat dst = frameMat(out);
    cv::LUT(frameMat(buffer), table, dst);
    return out;
}

} // namespace tessary
