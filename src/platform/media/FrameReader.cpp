/*
 * Pulls decoded pictures one at a time out of a VideoDecoding, within an optional time range, and
 * hands them out as planes or as converted pool frames. open() fixes the output size and seeks
 * once; next() then decodes forward and passes its frame to deliver(). Around the range's start a
 * frame can wait in `held` or `ahead`, so next() empties `ahead` before it decodes again.
 */
#include "platform/media/FrameReader.h"

#include "platform/media/VideoDecoding.h"

namespace tessary {

using namespace ffmpeg;

struct FrameReader::Impl {
    Options options;
    VideoDecoding decoding;
    QString path;
    Size size;
    std::shared_ptr<FramePool> pool = FramePool::create("frame-reader", 4);
    FramePtr decoded{av_frame_alloc()};
    // A frame that started before the range, held until we know whether it is still shown at
    // the range's start; and a frame read ahead while deciding that.
    FramePtr held{av_frame_alloc()};
    bool haveHeld = false;
    FramePtr ahead{av_frame_alloc()};
    bool haveAhead = false;
    bool started = false;
    bool ended = false;
    // Assigned only when a range was given; next() applies each bound only if it isValid().
    MediaTime start;
    MediaTime end;

    Result<std::optional<ReadFrame>, MediaError> deliver(AVFrame* f) {
        // Planes go out unscaled, so the frame must already have the output size. When planes()
        // yields nothing, the frame is converted below instead.
        if (options.keepPlanes && f->width == int(size.width) && f->height == int(size.height)) {
            if (YuvPicture planes = decoding.planes(f)) {
                // Read before the unref, which resets the frame's fields, its timestamps included.
                const double t = decoding.timeOf(f).seconds();
                av_frame_unref(f);
                return std::optional<ReadFrame>(ReadFrame{Frame(), t, std::move(planes)});
            }
        }
        Frame out = pool->acquire(int(size.width), int(size.height));
        if (!out || !decoding.convert(f, out))
            return MediaError{MediaError::Code::decodingFailed, path, QStringLiteral("picture conversion")};
        const double t = decoding.timeOf(f).seconds();
        av_frame_unref(f);
        return std::optional<ReadFrame>(ReadFrame{out, t, {}});
    }
};

FrameReader::FrameReader(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
FrameReader::FrameReader(FrameReader&&) noexcept = default;
FrameReader& FrameReader::operator=(FrameReader&&) noexcept = default;
FrameReader::~FrameReader() = default;

Result<FrameReader, MediaError> FrameReader::open(const QString& path, Options options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->path = path;
    MediaError error;
    if (!impl->decoding.open(path, options.trackId, error)) return error;
    impl->size = impl->decoding.outputSize(options.maximumSize);
    if (options.range) {
        impl->start = options.range->start;
        impl->end = options.range->end();
        impl->decoding.seek(impl->start);
    }
    return FrameReader(std::move(impl));
}

Result<std::optional<ReadFrame>, MediaError> FrameReader::next() {
    Impl& s = *d;
    if (s.haveAhead) {
        s.haveAhead = false;
        return s.deliver(s.ahead.get());
    }
    if (s.ended) return std::optional<ReadFrame>();
    MediaError error;
    while (s.decoding.decodeNext(s.decoded.get(), error)) {
        const MediaTime t = s.decoding.timeOf(s.decoded.get());
        // The end is exclusive: a frame starting exactly there is dropped and ends the reading.
        if (s.end.isValid() && t >= s.end) {
            av_frame_unref(s.decoded.get());
            break;
        }
        if (!s.started && s.start.isValid() && t < s.start) {
            // av_frame_move_ref does not release what its target holds, so the earlier candidate
            // goes first. Only the latest frame before the start survives.
            av_frame_unref(s.held.get());
            av_frame_move_ref(s.held.get(), s.decoded.get());
            s.haveHeld = true;
            continue;
        }
        if (!s.started) {
            s.started = true;
            // With a start of 1.00 s and frames at 0.96 and 1.04, 0.96 is delivered now and 1.04
            // on the next call. A frame at exactly 1.00 replaces the held one.
            if (s.haveHeld && t > s.start) {
                // The held frame is still on screen at the range's start: it comes first.
                s.haveHeld = false;
                av_frame_move_ref(s.ahead.get(), s.decoded.get());
                s.haveAhead = true;
                return s.deliver(s.held.get());
            }
            av_frame_unref(s.held.get());
            s.haveHeld = false;
        }
        return s.deliver(s.decoded.get());
    }
    // Set on failure too, so an error is reported once and later calls return none.
    s.ended = true;
    if (error.code != MediaError::Code::none) return error;
    // Also reached when the range lies within one frame: for 1.01 to 1.03 s with frames at 1.00
    // and 1.04, the latter stops the loop and 1.00 is delivered. An empty range gives nothing.
    if (!s.started && s.haveHeld && (!s.end.isValid() || s.start < s.end)) {
        // The range starts after the last frame began: that frame is what is shown there.
        s.started = true;
        s.haveHeld = false;
        return s.deliver(s.held.get());
    }
    return std::optional<ReadFrame>();
}

Size FrameReader::naturalSize() const { return d->decoding.naturalSize(); }
Size FrameReader::outputSize() const { return d->size; }
double FrameReader::frameRate() const { return d->decoding.frameRate(); }

}  // namespace tessary
