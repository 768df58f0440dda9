#include "layout/CameraLook.h"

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

void fromJson(const Json& json, CameraLook& l) {
    JsonObjectReader r(json);
    l.brightness = r.value("brightness", 0.0);
    l.contrast = r.value("contrast", 0.0);
    l.saturation = r.value("saturation", 0.0);
    l.warmth = r.value("warmth", 0.0);
    l.smoothing = r.value("smoothing", 0.0);
    l.sharpness = r.value("sharpness", 0.0);
    l.vignette = r.value("vignette", 0.0);
    l.mono = r.value("mono", false);
    l.intensity = r.value("intensity", 1.0);
}

} // namespace tessary
