#include "layout/CameraLook.h"

#include "layout/LookFilters.h"
#include "platform/image/ComponentTable.h"
#include "platform/image/FrameMat.h"
#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace tessary {

bool CameraLook::isNeutral() const {
    if (intensity <= 0.001) return true;
    return brightness == 0 && contrast == 0 && saturation == 0 && warmth == 0 && smoothing == 0 && sharpness == 0 &&
           vignette == 0 && !mono;
}

bool CameraLook::sameStyle(const CameraLook& o) const {
    return brightness == o.brightness && contrast == o.contrast && saturation == o.saturation && warmth == o.warmth &&
           smoothing == o.smoothing && sharpness == o.sharpness && vignette == o.vignette && mono == o.mono;
}

Json toJson(const CameraLook& l) {
    return JsonObjectWriter()
        .add("brightness", l.brightness)
        .add("contrast", l.contrast)
        .add("saturation", l.saturation)
        .add("warmth", l.warmth)
        .add("smoothing", l.smoothing)
        .add("sharpness", l.sharpness)
        .add("vignette", l.vignette)
        .add("mono", l.mono)
        .add("intensity", l.intensity)
        .take();
}

namespace {
// Each amount within its range: the filters are made for those and run wild beyond.
constexpr JsonNumber lookFields[] = {
    {"brightness", -1, 1}, {"contrast", -1, 1}, {"saturation", -1, 1}, {"warmth", -1, 1},
    {"smoothing", 0, 1},   {"sharpness", 0, 1}, {"vignette", 0, 1},    {"intensity", 0, 1},
};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const CameraLook&) { return lookFields; }

void fromJson(const Json& json, CameraLook& l) {
    JsonObjectReader r(json);
    l.brightness = r.value(lookFields[0], 0.0);
    l.contrast = r.value(lookFields[1], 0.0);
    l.saturation = r.value(lookFields[2], 0.0);
    l.warmth = r.value(lookFields[3], 0.0);
    l.smoothing = r.value(lookFields[4], 0.0);
    l.sharpness = r.value(lookFields[5], 0.0);
    l.vignette = r.value(lookFields[6], 0.0);
    l.mono = r.value("mono", false);
    l.intensity = r.value(lookFields[7], 1.0);
}

namespace {

// Per-thread scratch of the look pipeline, reallocated only when the picture size changes.
struct LookScratch {
    Frame blurred;  // blurred copies for smoothing and sharpening
    Frame mask;     // vignette factors
    // Parameters the mask was made for.
    Point maskCenter{-1, -1};
    double maskRadius = -1, maskIntensity = -1;

    void prepare(int width, int height) {
        if (blurred.width() == width && blurred.height() == height) return;
        blurred = Frame::allocate(width, height);
        mask = Frame::allocate(width, height);
        maskRadius = -1;
    }
};

LookScratch& lookScratch() {
    thread_local LookScratch scratch;
    return scratch;
}

// The tone table of the brightness and contrast steps (straight components), and the warmth
// gains when they can join it.
void fillToneTables(lookfilters::ColorSteps& steps, double b, bool brightnessStep, double contrast, bool contrastStep,
                    const std::array<double, 3>& gains) {
    for (int i = 0; i < 256; ++i) {
        double x = i / 255.0;
        if (brightnessStep) {
            if (b > 0) {
                // Shadows lift most around a third of full scale; highlights stay.
                const double shadowAmount = b * 0.6;
                x = std::clamp(x + shadowAmount * 1.5 * x * (1 - x) * (1 - x), 0.0, 1.0);
            }
            const double power = b > 0 ? 1 - b * 0.3 : 1 - b * 0.5;
            x = std::pow(x, power);
        }
        if (contrastStep) x = std::clamp((x - 0.5) * contrast + 0.5, 0.0, 1.0);
        for (int c = 0; c < 3; ++c) steps.table[c][i] = std::uint32_t(std::lround(std::clamp(x * gains[c], 0.0, 1.0) * 255));
    }
}

}  // namespace

void CameraLook::apply(const Frame& src, const Frame& dst, const Rect& region, const ComponentTable* before) const {
    if (src.isNull() || dst.isNull() || src.width() != dst.width() || src.height() != dst.height()) return;
    if (isNeutral()) {
        if (before) before->apply(src, dst);
        else if (src.data() != dst.data()) image::copy(src, dst);
        return;
    }
    LookScratch& scratch = lookScratch();
    scratch.prepare(src.width(), src.height());

    const double k = intensity;
    const double s = std::max(region.height() / 1080, 0.15);
    // The first step that runs reads src; every later one works in place on dst.
    const Frame* in = &src;
    auto advance = [&] { in = &dst; };

    // The per-pixel colour steps run as one pass, joined to the skin smoothing when there is one.
    lookfilters::ColorSteps color;
    const double b = k * brightness;
    const bool brightnessStep = brightness != 0;
    const bool contrastStep = contrast != 0 || mono;
    const bool colorStep = saturation != 0 && !mono;
    const bool warmthStep = warmth != 0 && !mono;
    std::array<double, 3> gains{1, 1, 1};
    if (warmthStep) gains = lookfilters::temperatureGains(6500, 6500 - 1500 * k * warmth);
    // Warmth is a per-channel gain: with no vibrance between them it joins the tone tables.
    const bool gainsInTables = warmthStep && !colorStep;
    if (brightnessStep || contrastStep || gainsInTables) {
        color.curves = true;
        fillToneTables(color, b, brightnessStep, 1 + k * contrast * 0.25, contrastStep,
                       gainsInTables ? gains : std::array<double, 3>{1, 1, 1});
    }
    if (mono) {
        // The colour controls' saturation: 1 − k, a mix towards luma.
        color.mono = true;
        color.monoSaturation = 1 - k;
    }
    if (colorStep) {
        color.vibrance = true;
        color.vibranceAmount = k * saturation;
        if (warmthStep) color.gains = gains;
    }
    if (smoothing > 0) {
        // Noise reduction, the mix towards a blur and the colour steps, on one reading of the
        // picture; their blurs are made at half size.
        const double m = k * smoothing;
        lookfilters::smoothSkin(*in, dst, {m * 0.03 + 0.01, 0.4, (2 * m + 1) * s, m * 0.35}, color, before);
        advance();
    } else if (color.curves || color.mono || color.vibrance) {
        lookfilters::applyColorSteps(*in, dst, color, before);
        advance();
    } else if (before) {
        // The later steps read their picture more than once: the adjustment goes first.
        before->apply(*in, dst);
        advance();
    }

    if (sharpness > 0) {
        lookfilters::blur(*in, scratch.blurred, 1.5 * s);
        lookfilters::sharpenLuminance(*in, scratch.blurred, dst, k * sharpness * 0.5);
        advance();
    }

    if (vignette > 0) {
        const Point center = region.center();
        const double radius = 0.45 * std::sqrt(region.width() * region.width() + region.height() * region.height());
        const double strength = k * vignette * 0.6;
        if (scratch.maskCenter != center || scratch.maskRadius != radius || scratch.maskIntensity != strength) {
            lookfilters::vignetteMask(scratch.mask, center, radius, strength, 0.8);
            scratch.maskCenter = center;
            scratch.maskRadius = radius;
            scratch.maskIntensity = strength;
        }
        lookfilters::multiplyByMask(*in, scratch.mask, dst);
        advance();
    }

    // Every step may have been skipped (say only a negative sharpness): dst still has to hold
    // the picture.
    if (in == &src && src.data() != dst.data()) image::copy(src, dst);
}

Frame CameraLook::apply(const Frame& src, const Rect& region, FramePool& pool) const {
    if (isNeutral() || src.isNull()) return src;
    Frame out = pool.acquire(src.width(), src.height());
    apply(src, out, region);
    return out;
}

}  // namespace tessary
