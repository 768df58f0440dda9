#pragma once

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/image/Frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessary {

class FramePool;

// Turns camera pictures (Motion-JPEG, or packed YUV 4:2:2 "YUYV") into our BGRA frames with
// libavcodec and libswscale. The decoder, the scaler and their scratch frames are made once
// and kept while the size and format stay the same. One thread at a time.
class CameraFrameConverter {
public:
    enum class Format { mjpeg = 1, yuyv };

    CameraFrameConverter();
    ~CameraFrameConverter();
    CameraFrameConverter(const CameraFrameConverter&) = delete;
    CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

    // A frame from `pool` of width × height holding the picture; an error when the data
    // cannot be decoded (a damaged JPEG, too few bytes).
    Result<Frame, DeviceError> convert(Format format, const std::uint8_t* data, std::size_t bytes, int width,
                                       int height, FramePool& pool);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tessary
