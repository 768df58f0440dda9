/*
 * Builds the cascade detector with default options, behind the interface.
 */
#include "platform/vision/FaceDetector.h"

#include "platform/vision/CascadeFaceDetector.h"

namespace tessary {

Result<std::unique_ptr<FaceDetector>, VisionError> FaceDetector::create() {
    auto engine = CascadeFaceDetector::create({});
    if (!engine) return engine.error();
    // The base's virtual destructor lets this pointer own the cascade.
    return std::unique_ptr<FaceDetector>(std::move(*engine));
}

}  // namespace tessary
