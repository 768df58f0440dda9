#include "studio/ThumbnailSource.h"

namespace tessary {

namespace {

// The edited video of a recording whose edit changes the picture. The edit preview that renders
// it belongs to the render layer and is not available yet: no recording has one, so every
// picture is the movie's own frame at the same moment.
std::optional<ThumbnailSource> editedPreview(const QString& /*moviePath*/, int /*maxSide*/, bool /*exact*/) {
    return std::nullopt;
}

} // namespace

std::optional<ThumbnailSource> ThumbnailSource::open(const QString& moviePath, int maxSide, bool exact) {
    if (auto edited = editedPreview(moviePath, maxSide, exact)) return edited;
    FrameGrabber::Options options;
    options.maximumSize = Size{double(maxSide), double(maxSide)};
    options.tolerance = exact ? GrabTolerance::exact : GrabTolerance::keyFrame;
    auto grabber = FrameGrabber::open(moviePath, options);
    if (!grabber) return std::nullopt;
    return ThumbnailSource(std::move(*grabber));
}

ThumbnailSource::ThumbnailSource(FrameGrabber grabber) : m_grabber(std::move(grabber)) {}
ThumbnailSource::ThumbnailSource(ThumbnailSource&&) noexcept = default;
ThumbnailSource& ThumbnailSource::operator=(ThumbnailSource&&) noexcept = default;
ThumbnailSource::~ThumbnailSource() = default;

double ThumbnailSource::duration() const { return m_grabber.duration().seconds(); }

double ThumbnailSource::outputTime(double sourceSeconds) const { return sourceSeconds; }

QImage ThumbnailSource::picture(double seconds) {
    auto grabbed = m_grabber.frame(MediaTime::fromSeconds(seconds, 600));
    if (!grabbed) return {};
    // A deep, opaque copy: the grabbed frame's memory goes with it, and pictures are JPEG-bound.
    return grabbed->frame.image().convertToFormat(QImage::Format_RGB32);
}

} // namespace tessary
