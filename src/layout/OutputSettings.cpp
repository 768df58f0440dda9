/*
 * Converts the output choices to and from a JSON object; writer and reader spell the same six keys
 * separately, so a key renamed in one must be renamed in the other for stored settings to read
 * back.
 */
#include "layout/OutputSettings.h"

namespace tessary {

Json toJson(const OutputSettings& s) {
    return JsonObjectWriter()
        .add("fps", s.fps)
        .add("codec", s.codec)
        .add("quality", s.quality)
        .add("countdown", s.countdown)
        .add("showsCursor", s.showsCursor)
        .add("hideSelf", s.hideSelf)
        .take();
}

void fromJson(const Json& json, OutputSettings& s) {
    JsonObjectReader r(json);
    s.fps = r.required<int>("fps");
    s.codec = r.required<OutputSettings::Codec>("codec");
    s.quality = r.required<OutputSettings::Quality>("quality");
    s.countdown = r.required<bool>("countdown");
    s.showsCursor = r.required<bool>("showsCursor");
    s.hideSelf = r.required<bool>("hideSelf");
}

}  // namespace tessary
