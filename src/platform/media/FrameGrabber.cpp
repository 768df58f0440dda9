#include "platform/media/FrameGrabber.h"

#include "platform/media/VideoDecoding.h"

namespace tessary {

using namespace ffmpeg;

struct FrameGrabber::Impl {
    Options options;
    VideoDecoding decoding;
    FramePtr decoded{av_frame_alloc()};
    FramePtr kept{av_frame_alloc()};
    QString path;
};

FrameGrabber::FrameGrabber(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
FrameGrabber::FrameGrabber(FrameGrabber&&) noexcept = default;
FrameGrabber& FrameGrabber::operator=(FrameGrabber&&) noexcept = default;
FrameGrabber::~FrameGrabber() = default;

Result<FrameGrabber, MediaError> FrameGrabber::open(const QString& path, Options options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->path = path;
    MediaError error;
    if (!impl->decoding.open(path, options.trackId, error)) return error;
    return FrameGrabber(std::move(impl));
}

Result<TimedFrame, MediaError> FrameGrabber::frame(MediaTime time) {
    if (!d) return MediaError{MediaError::Code::cannotOpen, {}, QStringLiteral("moved-from grabber")};
    VideoDecoding& dec = d->decoding;
    dec.seek(time);
    MediaError error;
    bool haveKept = false;
    // Exact: the last frame starting at or before `time` (or the first one, for earlier times).
    // Key frame: the first frame after the seek, which is the key frame at or before `time`.
    while (dec.decodeNext(d->decoded.get(), error)) {
        const MediaTime t = dec.timeOf(d->decoded.get());
        if (haveKept && t > time) break;
        av_frame_unref(d->kept.get());
        av_frame_move_ref(d->kept.get(), d->decoded.get());
        haveKept = true;
        if (d->options.tolerance == GrabTolerance::keyFrame || t >= time) break;
    }
    av_frame_unref(d->decoded.get());
    if (!haveKept) {
        if (error.code == MediaError::Code::none)
            error = MediaError{MediaError::Code::decodingFailed, d->path, QStringLiteral("no frame at %1 s").arg(time.seconds())};
        return error;
    }
    const Size size = dec.outputSize(d->options.maximumSize);
    Frame out = Frame::allocate(int(size.width), int(size.height));
    if (!out || !dec.convert(d->kept.get(), out))
        return MediaError{MediaError::Code::decodingFailed, d->path, QStringLiteral("picture conversion")};
    const MediaTime at = dec.timeOf(d->kept.get());
    av_frame_unref(d->kept.get());
    return TimedFrame{out, at.seconds()};
}

Size FrameGrabber::naturalSize() const { return d->decoding.naturalSize(); }
MediaTime FrameGrabber::duration() const { return d->decoding.duration(); }

} // namespace tessary
