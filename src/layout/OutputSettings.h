#pragma once

#include "platform/json/Json.h"

namespace tessary {

// The recorder's output choices. There are no defaults of its own: the studio falls back to
// OutputSettings::studioDefaults() when nothing readable is stored.
struct OutputSettings {
    enum class Codec { h264, hevc };
    // Bit-rate tier; the studio maps tier and frame rate to a bit rate.
    enum class Quality { standard, high, maximum };

    int fps = 30;
    Codec codec = Codec::h264;
    Quality quality = Quality::high;
    bool countdown = true;    // a countdown runs before recording starts
    bool showsCursor = true;  // the pointer is drawn into the recording
    bool hideSelf = true;     // the application's own windows are kept out of the screen capture

    static OutputSettings studioDefaults() { return {}; }
    friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

TESSARY_JSON_ENUM(OutputSettings::Codec, {{OutputSettings::Codec::h264, "h264"}, {OutputSettings::Codec::hevc, "hevc"}})
TESSARY_JSON_ENUM(OutputSettings::Quality, {{OutputSettings::Quality::standard, "standard"},
                                            {OutputSettings::Quality::high, "high"},
                                            {OutputSettings::Quality::maximum, "maximum"}})

// JSON: "fps", "codec", "quality", "countdown", "showsCursor", "hideSelf"; all required.
Json toJson(const OutputSettings& settings);
void fromJson(const Json& json, OutputSettings& settings);

}  // namespace tessary
