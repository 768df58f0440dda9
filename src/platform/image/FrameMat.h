#pragma once

#include "platform/image/Frame.h"

#include <opencv2/core.hpp>

namespace tessary {

// An OpenCV view (CV_8UC4, B G R A) of a frame's memory; no copy. Valid while the frame lives.
inline cv::Mat frameMat(const Frame& f) {
    if (f.isNull()) return {};
    return cv::Mat(f.height(), f.width(), CV_8UC4, f.data(), std::size_t(f.stride()));
}

}  // namespace tessary
