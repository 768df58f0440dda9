#include "platform/media/FrameGrabber.h"

#include "platform/media/VideoDecoding.h"

namespace tessary {

using namespace ffmpeg;

struct FrameGrabber::Impl {
    Options options;
    VideoDecoding decoding;
    QString path;
    // Decoder position kept between calls, so that pictures at increasing times within a group
    // of pictures (filmstrips, skimming) decode on without seeking back to the key frame.
    FramePtr kept{av_frame_alloc()};  // the frame last returned
    bool haveKept = false;
    FramePtr pending{av_frame_alloc()};  // the frame read after it
    bool havePending = false;
    bool atEnd = false;  // nothing follows `kept`

    void forget() {
        av_frame_unref(kept.get());
        av_frame_unref(pending.get());
        haveKept = havePending = atEnd = false;
    }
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
    Impl& s = *d;
    VideoDecoding& dec = s.decoding;
    const bool exact = s.options.tolerance == GrabTolerance::exact;
    bool decodeOn = false;
    if (exact && s.haveKept && dec.timeOf(s.kept.get()) <= time) {
        const bool keptIsShown = s.havePending ? time < dec.timeOf(s.pending.get()) : s.atEnd;
        if (keptIsShown) return picture();
        const MediaTime position = s.havePending ? dec.timeOf(s.pending.get()) : dec.timeOf(s.kept.get());
        const MediaTime key = dec.keyFrameAtOrBefore(time);
        decodeOn = key.isValid() && key <= position;
    }
    if (decodeOn) {
        if (s.havePending) {
            av_frame_unref(s.kept.get());
            av_frame_move_ref(s.kept.get(), s.pending.get());
            s.havePending = false;
        }
    } else {
        s.forget();
        dec.seek(time);
    }
    // Exact: the last frame starting at or before `time` (or the first one, for earlier times).
    // Key frame: the first frame after the seek, which is the key frame at or before `time`.
    MediaError error;
    bool more = true;
    while (!(s.haveKept && (!exact || dec.timeOf(s.kept.get()) >= time))) {
        more = dec.decodeNext(s.pending.get(), error);
        if (!more) break;
        if (s.haveKept && dec.timeOf(s.pending.get()) > time) {
            s.havePending = true;
            break;
        }
        av_frame_unref(s.kept.get());
        av_frame_move_ref(s.kept.get(), s.pending.get());
        s.haveKept = true;
    }
    if (error.code != MediaError::Code::none) {
        s.forget();
        return error;
    }
    s.atEnd = !more;
    if (!s.haveKept) {
        s.forget();
        return MediaError{MediaError::Code::decodingFailed, s.path, QStringLiteral("no frame at %1 s").arg(time.seconds())};
    }
    return picture();
}

Result<TimedFrame, MediaError> FrameGrabber::picture() {
    VideoDecoding& dec = d->decoding;
    const Size size = dec.outputSize(d->options.maximumSize);
    Frame out = Frame::allocate(int(size.width), int(size.height));
    if (!out || !dec.convert(d->kept.get(), out))
        return MediaError{MediaError::Code::decodingFailed, d->path, QStringLiteral("picture conversion")};
    return TimedFrame{out, dec.timeOf(d->kept.get()).seconds()};
}

Size FrameGrabber::naturalSize() const { return d->decoding.naturalSize(); }
MediaTime FrameGrabber::duration() const { return d->decoding.duration(); }

}  // namespace tessary
