#pragma once

#include "platform/image/ComponentTable.h"
#include "platform/image/Frame.h"

namespace tessary {

class FramePool;

// The camera's gamma adjustment, applied to every camera frame before its look, live and in
// rendered edits alike: a power of 1.961 / 2.4 in linear light, which lifts the midtones of
// webcam pictures (tuned for a darker display curve) and keeps black and white where they are.
class CameraGamma {
public:
    // `buffer` adjusted, into a frame from `pool`. Returns the input unchanged when the pool has
    // no frame, or for a null frame.
    static Frame applied(const Frame& buffer, FramePool& pool);
    // src adjusted into dst, of the same size (views of larger frames too); dst may be src.
    static void apply(const Frame& src, const Frame& dst);
    // The adjustment as a table of component values, for filters that apply it as they read.
    static const ComponentTable& table();
};

}  // namespace tessary
