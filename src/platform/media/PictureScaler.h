#pragma once

#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"

#include <memory>

struct SwsContext;

namespace tessary {

// Makes pictures smaller with swscale's Lanczos filter, whose taps widen with the reduction
// so that fine detail is averaged rather than aliased (the filter `ffmpeg -vf
// scale=...:flags=lanczos` applies). A decoded 4:2:0 picture is scaled and converted to BGRA in
// one step, its chroma at its own resolution, never through a full-size BGRA copy.
//
// Keeps its swscale context for the last pair of sizes, so scaling a stream of equal pictures
// sets up once. One scaler serves one thread at a time.
class PictureScaler {
public:
    PictureScaler();
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // dst = src scaled to dst's size (both BGRA). False when either is null or swscale refuses.
    bool scale(const Frame& src, const Frame& dst);
    // dst = the planes' picture scaled to dst's size, as full-range BGRA (opaque).
    bool scale(const YuvPicture& src, const Frame& dst);

private:
    SwsContext* context(int srcWidth, int srcHeight, int srcFormat, int dstWidth, int dstHeight);

    SwsContext* m_sws = nullptr;
    int m_colorKey = -1;  // the YUV matrix and range set on m_sws, -1 for none
};

}  // namespace tessary
