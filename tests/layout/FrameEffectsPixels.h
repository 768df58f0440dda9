#pragma once

#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"
#include "support/PixelCompare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A test picture for the frame effects; pixels are read with the shared comparisons.
namespace tessary::test {

// An opaque picture with detail in both directions: a colour ramp across, bands down.
inline Frame patternFrame(int w, int h) {
    Frame f = Frame::allocate(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = f.pixel(x, y);
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t((y / 16) % 2 ? 220 : 40);
            p[2] = std::uint8_t(255 - x * 255 / std::max(1, w - 1));
            p[3] = 255;
        }
    return f;
}

}  // namespace tessary::test
