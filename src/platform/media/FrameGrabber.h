#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessary {

enum class GrabTolerance {
    exact = 1,  // the frame shown at the time: the last one starting at or before it
    keyFrame,   // the key frame at or before the time (fast: one decode)
};

// Takes single pictures out of a movie's first video track (or a chosen one), each converted
// to our picture type with the stream's own YUV matrix and range (BT.709 for our files), and
// scaled down to fit a maximum size keeping the aspect ratio (never scaled up).
// Not thread-safe: one grabber per thread. Opening decodes nothing. Pictures asked for at
// increasing times decode on from the previous one where that is quicker than seeking.
class FrameGrabber {
public:
    struct Options {
        std::optional<Size> maximumSize;  // none: the stored size
        GrabTolerance tolerance = GrabTolerance::exact;
        int trackId = 0;  // 0: the first video track
    };

    static Result<FrameGrabber, MediaError> open(const QString& path, Options options);
    static Result<FrameGrabber, MediaError> open(const QString& path) { return open(path, Options()); }
    FrameGrabber(FrameGrabber&&) noexcept;
    FrameGrabber& operator=(FrameGrabber&&) noexcept;
    ~FrameGrabber();

    // The picture at `time` (seconds of the movie). Times before the first frame give the
    // first frame; times past the end give the last. The TimedFrame carries the frame's own
    // presentation time. The frame is freshly allocated and belongs to the caller.
    Result<TimedFrame, MediaError> frame(MediaTime time);
    Result<TimedFrame, MediaError> frame(double seconds) { return frame(MediaTime::fromSeconds(seconds, 90000)); }

    Size naturalSize() const;
    MediaTime duration() const;

private:
    struct Impl;
    explicit FrameGrabber(std::unique_ptr<Impl> impl);
    Result<TimedFrame, MediaError> picture();
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
