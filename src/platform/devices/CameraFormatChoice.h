#pragma once

#include "platform/devices/CameraBackend.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

// One pixel format a camera offers at one size, with the fastest frame rate it gives there
// (0 when the driver does not say).
struct CameraFormatOffer {
    std::uint32_t fourcc = 0;  // V4L2 pixel format
    PixelDimensions size;
    double framesPerSecond = 0;
};

// The offer to stream at `size`: the fullest frame rate first (up to 60 a second, as we never
// ask for more), then the format cheapest to turn into our frames, so a camera whose raw
// formats run slowly at large sizes (USB bandwidth) streams Motion-JPEG, and one whose raw
// formats keep up streams those. Formats we cannot read are never chosen; none when nothing
// at that size can be read.
std::optional<CameraFormatOffer> chooseCameraFormat(const std::vector<CameraFormatOffer>& offers, PixelDimensions size);

}  // namespace tessary
