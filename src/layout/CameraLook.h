#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/json/Json.h"

namespace tessary {

class FramePool;
struct ComponentTable;

// Colour and light adjustments of the camera picture, all scaled by one overall strength.
// Applied live to every camera frame, by the editor to the camera area of every frame, and by
// the look picker to its tiles. Equality compares all nine fields exactly.
struct CameraLook {
    double brightness = 0;  // -1...1: positive lifts shadows and midtones, negative darkens
    double contrast = 0;    // -1...1
    double saturation = 0;  // -1...1 vibrance (ignored while mono)
    double warmth = 0;      // -1...1: positive warmer (ignored while mono)
    double smoothing = 0;   // 0...1 skin smoothing; <= 0 does nothing
    double sharpness = 0;   // 0...1 luminance sharpening; <= 0 does nothing
    double vignette = 0;    // 0...1 darkened corners; <= 0 does nothing
    bool mono = false;      // black and white
    double intensity = 1;   // multiplies every amount and the desaturation of mono

    friend bool operator==(const CameraLook&, const CameraLook&) = default;

    // True when intensity is at most 0.001, or all seven amounts are 0 and mono is off.
    // Callers skip the look entirely then.
    bool isNeutral() const;
    // Equal amounts and mono, whatever the intensities.
    bool sameStyle(const CameraLook& other) const;

    // Writes src with the look applied into dst, which has src's size and may be src itself
    // (in place). `region` is the area the camera picture occupies, in src pixels (top-left
    // origin): its height scales the blurs (height / 1080, at least 0.15), its centre and
    // diagonal place the vignette. Edges are extended for the blurs, so borders never darken;
    // the output keeps src's size. A neutral look copies src (nothing at all in place). Steps,
    // in order, each only when its amount asks for it: skin smoothing, brightness, contrast and
    // black and white, colour, warmth, sharpening, vignette. Scratch memory is kept per thread
    // and reused, so steady per-frame calls do not allocate. Any thread.
    // `before`, when given, adjusts src's colour components first (the camera's gamma): the
    // look's first step applies it to each row as it reads it, so the adjustment costs no pass
    // of its own; a neutral look only applies it.
    void apply(const Frame& src, const Frame& dst, const Rect& region, const ComponentTable* before = nullptr) const;
    // src itself when the look is neutral, else a frame from `pool` holding the result.
    Frame apply(const Frame& src, const Rect& region, FramePool& pool) const;
};

// JSON: the nine keys, always all written. Reading accepts any subset (a missing or null
// amount is 0, mono false, intensity 1), ignores other keys, fails on a wrong type.
Json toJson(const CameraLook& look);
void fromJson(const Json& json, CameraLook& look);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const CameraLook&);

}  // namespace tessary
