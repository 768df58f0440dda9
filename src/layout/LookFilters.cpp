#include "layout/LookFilters.h"

#include "platform/image/FrameMat.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessary::lookfilters {

namespace {

// Luma weights of the colour controls (close to ITU-R BT.709).
constexpr float kLumaR = 0.2125f, kLumaG = 0.7154f, kLumaB = 0.0721f;

inline std::uint8_t clampByte(float v, float maxValue) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, maxValue) + 0.5f);
}

} // namespace

void reduceNoise(const Frame& src, const Frame& blurred, const Frame& dst, double level, double sharpness) {
    if (src.isNull() || blurred.isNull() || dst.isNull()) return;
    const int threshold = int(std::lround(std::max(0.0, level) * 255));
    const float amount = float(sharpness);
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* b = blurred.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, b += 4, d += 4) {
            const float alpha = s[3];
            for (int c = 0; c < 3; ++c) {
                const int diff = int(s[c]) - int(b[c]);
                if (diff <= threshold && diff >= -threshold) d[c] = b[c];
                else d[c] = clampByte(float(s[c]) + amount * float(diff), alpha);
            }
            d[3] = s[3];
        }
    }
}

void vibrance(const Frame& src, const Frame& dst, double amount, const std::array<double, 3>& rgbGains) {
    if (src.isNull() || dst.isNull()) return;
    const float a = float(amount);
    const float gr = float(rgbGains[0]), gg = float(rgbGains[1]), gb = float(rgbGains[2]);
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            const float alpha = s[3];
            if (alpha == 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const float b = s[0], g = s[1], r = s[2];
            const float l = kLumaR * r + kLumaG * g + kLumaB * b;
            // Saturation of the straight colour, 0...1.
            const float sat = (std::max({r, g, b}) - std::min({r, g, b})) / alpha;
            const float f = std::max(0.0f, 1 + a * (1 - sat));
            d[0] = clampByte((l + (b - l) * f) * gb, alpha);
            d[1] = clampByte((l + (g - l) * f) * gg, alpha);
            d[2] = clampByte((l + (r - l) * f) * gr, alpha);
            d[3] = s[3];
        }
    }
}

void sharpenLuminance(const Frame& src, const Frame& blurred, const Frame& dst, double amount) {
    if (src.isNull() || blurred.isNull() || dst.isNull()) return;
    const float k = float(amount);
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* b = blurred.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, b += 4, d += 4) {
            const float alpha = s[3];
            const float ls = kLumaB * s[0] + kLumaG * s[1] + kLumaR * s[2];
            const float lb = kLumaB * b[0] + kLumaG * b[1] + kLumaR * b[2];
            const float delta = k * (ls - lb);
            d[0] = clampByte(s[0] + delta, alpha);
            d[1] = clampByte(s[1] + delta, alpha);
            d[2] = clampByte(s[2] + delta, alpha);
            d[3] = s[3];
        }
    }
}

namespace {

// sRGB colour of a black body at `kelvin` (0...1 per channel), by the usual fitted curves.
std::array<double, 3> blackBody(double kelvin) {
    const double t = std::clamp(kelvin, 1000.0, 40000.0) / 100;
    double r, g, b;
    if (t <= 66) {
        r = 255;
        g = 99.4708025861 * std::log(t) - 161.1195681661;
    } else {
        r = 329.698727446 * std::pow(t - 60, -0.1332047592);
        g = 288.1221695283 * std::pow(t - 60, -0.0755148492);
    }
    if (t >= 66) b = 255;
    else if (t <= 19) b = 0;
    else b = 138.5177312231 * std::log(t - 10) - 305.0447927307;
    return {std::clamp(r, 1.0, 255.0) / 255, std::clamp(g, 1.0, 255.0) / 255, std::clamp(b, 1.0, 255.0) / 255};
}

} // namespace

std::array<double, 3> temperatureGains(double neutralKelvin, double targetKelvin) {
    const auto from = blackBody(neutralKelvin), to = blackBody(targetKelvin);
    std::array<double, 3> gains{to[0] / from[0], to[1] / from[1], to[2] / from[2]};
    const double luma = double(kLumaR) * gains[0] + double(kLumaG) * gains[1] + double(kLumaB) * gains[2];
    for (double& g : gains) g /= luma;
    return gains;
}

void vignetteMask(const Frame& mask, Point center, double radius, double intensity, double falloff) {
    if (mask.isNull()) return;
    const double outer = std::max(radius, 1e-6);
    const double inner = outer * std::clamp(1 - falloff, 0.0, 1.0);
    for (int y = 0; y < mask.height(); ++y) {
        std::uint8_t* m = mask.row(y);
        const double dy = y + 0.5 - center.y;
        for (int x = 0; x < mask.width(); ++x, m += 4) {
            const double dx = x + 0.5 - center.x;
            const double d = std::sqrt(dx * dx + dy * dy);
            double t = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
            t = t * t * (3 - 2 * t);  // smoothstep
            const auto f = static_cast<std::uint8_t>(std::lround(std::clamp(1 - intensity * t, 0.0, 1.0) * 255));
            m[0] = m[1] = m[2] = f;
            m[3] = 255;
        }
    }
}

void multiplyByMask(const Frame& src, const Frame& mask, const Frame& dst) {
    if (src.isNull() || mask.isNull() || dst.isNull()) return;
    cv::Mat d = frameMat(dst);
    cv::multiply(frameMat(src), frameMat(mask), d, 1.0 / 255);
}

} // namespace tessary::lookfilters
