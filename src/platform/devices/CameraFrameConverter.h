#pragma once

#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"
#include "platform/image/Frame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tessary {

class FramePool;

// Turns camera pictures into our BGRA frames: Motion-JPEG through libavcodec, planar 4:2:0
// through libswscale, the other YUV layouts and RGB through OpenCV, each the cheapest way at
// 1080p (bench/devices/CameraConversionBench.cpp). The decoder, the scaler and their scratch
// frames are made once and kept while the size and format stay the same. One thread at a time.
class CameraFrameConverter {
public:
    enum class Format {
        mjpeg = 1,
        yuyv,  // packed 4:2:2, Y0 Cb Y1 Cr
        uyvy,  // packed 4:2:2, Cb Y0 Cr Y1
        nv12,  // 4:2:0, a Y plane then one plane of Cb, Cr pairs
        nv21,  // the same with Cr, Cb pairs
        yu12,  // 4:2:0 in three planes, Y then Cb then Cr ("I420")
        yv12,  // the same with Cr before Cb
        rgb24,
        bgr24,
        bgrx,  // 32-bit B, G, R, unused or alpha ignored
    };

    // The format of a V4L2 pixel format code, none for one we cannot show.
    static std::optional<Format> formatOf(std::uint32_t fourcc);
    // The relative cost of turning one picture of the format into BGRA, smallest first: the
    // order of the per-frame times the conversion benchmark measures at 1080p.
    static int costRank(Format format);

    CameraFrameConverter();
    ~CameraFrameConverter();
    CameraFrameConverter(const CameraFrameConverter&) = delete;
    CameraFrameConverter& operator=(const CameraFrameConverter&) = delete;

    // A frame from `pool` of width × height holding the picture; an error when the data
    // cannot be decoded (a damaged JPEG, too few bytes). `stride` is the driver's bytes per
    // line of the first plane (0: rows without padding); the chroma planes of the planar
    // formats follow it as V4L2 lays them out in one buffer.
    Result<Frame, DeviceError> convert(Format format, const std::uint8_t* data, std::size_t bytes, int width, int height,
                                       FramePool& pool, int stride = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tessary
