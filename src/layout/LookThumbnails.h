#pragma once

#include "layout/CameraLook.h"
#include "platform/image/Frame.h"

#include <QImage>

namespace tessary {

// Pictures of the look picker's tiles. Main thread or any thread; not per-frame code.
struct LookThumbnails {
    // The tile base: the middle 4:5 portrait part of a camera still, scaled to `height`
    // (width 0.8 × height, rounded). Null for a null or empty still or a height below 1.
    static Frame base(const Frame& still, int height);
    // The look applied to a base (the base's whole extent is the camera region), as a picture
    // of the base's size; a null image when there is nothing to render.
    static QImage render(const CameraLook& look, const Frame& base);
};

}  // namespace tessary
