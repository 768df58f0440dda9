#pragma once

#include "platform/vision/FaceDetector.h"

#include <QString>

#include <memory>

namespace tessary {

// Face detection with an OpenCV cascade of the opencv-data package (the frontal-face "alt2"
// cascade: it finds faces down to about 20 pixels with few false finds on screen content).
// Large pictures are looked at reduced to `workingSide` on the long side: faces that matter
// for blurring or framing are far larger than the cascade's smallest window.
class CascadeFaceDetector final : public FaceDetector {
public:
    struct Options {
        QString cascadeFile;  // empty: the installed frontal-face cascade
        int workingSide = 960;
    };

    // Fails with modelMissing when the cascade file is not there, engineFailed when OpenCV
    // cannot load it.
    static Result<std::unique_ptr<CascadeFaceDetector>, VisionError> create(const Options& options);
    ~CascadeFaceDetector() override;

    std::vector<Rect> detect(const Frame& picture) override;

private:
    struct Impl;
    explicit CascadeFaceDetector(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
