#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessary {

// Decodes every frame of a time range of a movie's video track, in presentation order, with
// one seek at the start and none per frame (export, scans, filmstrips). Frames come from the
// reader's own pool: keep them as long as needed; the pool only allocates while the caller
// holds on to more than a few. Not thread-safe: one reader per thread.
// A frame read, with the time it is shown at; its decoded planes instead when the reader keeps
// them (Options::keepPlanes; the frame is then null).
struct ReadFrame {
    Frame frame;
    double time = 0;
    YuvPicture planes;
};

class FrameReader {
public:
    struct Options {
        std::optional<MediaTimeRange> range;  // none: the whole track
        std::optional<Size> maximumSize;      // scaled down to fit, keeping the aspect ratio
        int trackId = 0;                      // 0: the first video track
        // Frames decoded as 8-bit 4:2:0 and not scaled come as their planes (ReadFrame::planes,
        // the frame null), unconverted; others are converted to BGRA as usual.
        bool keepPlanes = false;
    };

    static Result<FrameReader, MediaError> open(const QString& path, Options options);
    static Result<FrameReader, MediaError> open(const QString& path) { return open(path, Options()); }
    FrameReader(FrameReader&&) noexcept;
    FrameReader& operator=(FrameReader&&) noexcept;
    ~FrameReader();

    // The next frame whose presentation time lies in the range (a frame that starts before the
    // range but is still shown at its start is included), or none at the end.
    Result<std::optional<ReadFrame>, MediaError> next();

    Size naturalSize() const;
    Size outputSize() const;
    double frameRate() const;

private:
    struct Impl;
    explicit FrameReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
