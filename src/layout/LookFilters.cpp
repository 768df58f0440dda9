#include "layout/LookFilters.h"

#include "platform/image/FrameMat.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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
    const int amount = int(std::lround(sharpness * 65536));
    const int bytes = src.width() * 4;
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* b = blurred.row(y);
        std::uint8_t* d = dst.row(y);
        // All four premultiplied channels alike, as a flat run the compiler vectorises: alpha
        // is filtered with its colours, so a pixel stays premultiplied where it is smooth, and
        // the sharpened colours are clamped to their alpha below.
        for (int i = 0; i < bytes; ++i) {
            const int sv = s[i], bv = b[i];
            const int diff = sv - bv;
            int sharpened = sv + ((diff * amount + 32768) >> 16);
            sharpened = sharpened < 0 ? 0 : (sharpened > 255 ? 255 : sharpened);
            d[i] = std::uint8_t(diff <= threshold && diff >= -threshold ? bv : sharpened);
        }
        for (int i = 0; i < bytes; i += 4) {
            const std::uint8_t alpha = d[i + 3];
            if (alpha == 255) continue;
            d[i] = std::min(d[i], alpha);
            d[i + 1] = std::min(d[i + 1], alpha);
            d[i + 2] = std::min(d[i + 2], alpha);
        }
    }
}

namespace {

// Half-size scratch of blur(), per thread.
struct HalfScratch {
    Frame small, smallBlurred;
    void prepare(int w, int h) {
        if (small.width() == w && small.height() == h) return;
        small = Frame::allocate(w, h);
        smallBlurred = Frame::allocate(w, h);
    }
};

} // namespace

void blur(const Frame& src, const Frame& dst, double sigma) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const cv::Mat s = frameMat(src);
    cv::Mat d = frameMat(dst);
    if (!(sigma > 0) || !std::isfinite(sigma)) {
        s.copyTo(d);
        return;
    }
    if (sigma < 1 || src.width() < 4 || src.height() < 4) {
        cv::GaussianBlur(s, d, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        return;
    }
    thread_local HalfScratch half;
    half.prepare((src.width() + 1) / 2, (src.height() + 1) / 2);
    cv::Mat small = frameMat(half.small), blurred = frameMat(half.smallBlurred);
    cv::resize(s, small, small.size(), 0, 0, cv::INTER_AREA);
    // Averaging by two and scaling back up bilinearly add a variance of one full-size pixel.
    const double smallSigma = std::sqrt(std::max(0.0625, (sigma * sigma - 1) / 4));
    cv::GaussianBlur(small, blurred, cv::Size(0, 0), smallSigma, smallSigma, cv::BORDER_REPLICATE);
    cv::resize(blurred, d, d.size(), 0, 0, cv::INTER_LINEAR);
}

void applyColorSteps(const Frame& src, const Frame& dst, const ColorSteps& steps) {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    const Frame* target = steps.dissolveTarget;
    if (target && (target->width() != src.width() || target->height() != src.height())) target = nullptr;
    const int t16 = int(std::lround(std::clamp(steps.dissolveAmount, 0.0, 1.0) * 65536));
    const float monoSat = float(steps.monoSaturation), vib = float(steps.vibranceAmount);
    const float gr = float(steps.gains[0]), gg = float(steps.gains[1]), gb = float(steps.gains[2]);
    const auto& tr = steps.table[0];
    const auto& tg = steps.table[1];
    const auto& tb = steps.table[2];
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* m = target ? target->row(y) : nullptr;
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, d += 4) {
            int b = s[0], g = s[1], r = s[2], a = s[3];
            if (m) {
                b += (((int(m[0]) - b) * t16) + 32768) >> 16;
                g += (((int(m[1]) - g) * t16) + 32768) >> 16;
                r += (((int(m[2]) - r) * t16) + 32768) >> 16;
                a += (((int(m[3]) - a) * t16) + 32768) >> 16;
                m += 4;
            }
            if (a == 0) {
                d[0] = d[1] = d[2] = d[3] = 0;
                continue;
            }
            const bool opaque = a == 255;
            if (!opaque) {
                b = std::min(255, (b * 255 + a / 2) / a);
                g = std::min(255, (g * 255 + a / 2) / a);
                r = std::min(255, (r * 255 + a / 2) / a);
            }
            if (steps.curves) {
                r = tr[r];
                g = tg[g];
                b = tb[b];
            }
            if (steps.mono || steps.vibrance) {
                const float fr = float(r), fg = float(g), fb = float(b);
                const float l = kLumaR * fr + kLumaG * fg + kLumaB * fb;
                float f = monoSat;
                float mr = 1, mg = 1, mb = 1;
                if (steps.vibrance) {
                    const float sat = (std::max({fr, fg, fb}) - std::min({fr, fg, fb})) / 255.0f;
                    f = std::max(0.0f, 1 + vib * (1 - sat));
                    mr = gr;
                    mg = gg;
                    mb = gb;
                }
                r = clampByte((l + (fr - l) * f) * mr, 255);
                g = clampByte((l + (fg - l) * f) * mg, 255);
                b = clampByte((l + (fb - l) * f) * mb, 255);
            }
            if (!opaque) {
                b = (b * a + 127) / 255;
                g = (g * a + 127) / 255;
                r = (r * a + 127) / 255;
            }
            d[0] = std::uint8_t(b);
            d[1] = std::uint8_t(g);
            d[2] = std::uint8_t(r);
            d[3] = std::uint8_t(a);
        }
    }
}

void sharpenLuminance(const Frame& src, const Frame& blurred, const Frame& dst, double amount) {
    if (src.isNull() || blurred.isNull() || dst.isNull()) return;
    // Luma weights in 1/1024 steps (B, G, R order), and the amount in 1/65536 steps.
    constexpr int wb = 74, wg = 733, wr = 217;
    const int k = int(std::lround(amount * 65536));
    const int width = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.row(y);
        const std::uint8_t* b = blurred.row(y);
        std::uint8_t* d = dst.row(y);
        for (int x = 0; x < width; ++x, s += 4, b += 4, d += 4) {
            const int alpha = s[3];
            const int lumaDiff = wb * (int(s[0]) - int(b[0])) + wg * (int(s[1]) - int(b[1])) + wr * (int(s[2]) - int(b[2]));
            // lumaDiff is in 1/1024 steps; delta = k × lumaDiff / 1024 / 65536, rounded.
            const int delta = int((std::int64_t(lumaDiff) * k + (std::int64_t(1) << 25)) >> 26);
            d[0] = std::uint8_t(std::clamp(int(s[0]) + delta, 0, alpha));
            d[1] = std::uint8_t(std::clamp(int(s[1]) + delta, 0, alpha));
            d[2] = std::uint8_t(std::clamp(int(s[2]) + delta, 0, alpha));
            d[3] = std::uint8_t(alpha);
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
