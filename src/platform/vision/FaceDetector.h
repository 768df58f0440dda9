#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/vision/VisionError.h"

#include <memory>
#include <vector>

namespace tessary {

// Finds frontal faces on a still picture. Not thread-safe: one detector per thread.
class FaceDetector {
public:
    virtual ~FaceDetector() = default;

    // The faces' rectangles in the picture's unit square (top-left origin), in the order the
    // engine reports them; empty when there is none. Never fails: a picture the engine cannot
    // look at gives no faces.
    virtual std::vector<Rect> detect(const Frame& picture) = 0;

    // The best engine of this computer, or why there is none.
    static Result<std::unique_ptr<FaceDetector>, VisionError> create();
};

}  // namespace tessary
