#include "studio/ThumbnailSource.h"

#include "render/OpenedRecording.h"
#include "studio/RecordingKind.h"

namespace tessary {

std::optional<ThumbnailSource> ThumbnailSource::open(const QString& moviePath, int maxSide, bool exact) {
    return open(moviePath, EditPreview::make(moviePath, maxSide), maxSide, exact);
}

std::optional<ThumbnailSource> ThumbnailSource::open(const QString& moviePath, std::optional<EditPreview::Preview> edited,
                                                     int maxSide, bool exact) {
    // The edited video of a recording whose edit changes the picture; edited frames are always
    // the exact ones, as the frame function draws each of them from decoded pictures.
    if (edited) return ThumbnailSource(EditPreview::Pictures(std::move(*edited)), maxSide);
    // A desktop recording whose edit cannot be drawn shows nothing rather than what it hides.
    if (RecordingProbe::hidesScreen(OpenedRecording::readSidecars(moviePath), RecordingProbe::storedEdit(moviePath)))
        return std::nullopt;
    FrameGrabber::Options options;
    options.maximumSize = Size{double(maxSide), double(maxSide)};
    options.tolerance = exact ? GrabTolerance::exact : GrabTolerance::keyFrame;
    auto grabber = FrameGrabber::open(moviePath, options);
    if (!grabber) return std::nullopt;
    return ThumbnailSource(std::move(*grabber));
}

ThumbnailSource::ThumbnailSource(FrameGrabber grabber) : m_grabber(std::move(grabber)) {}
ThumbnailSource::ThumbnailSource(EditPreview::Pictures edited, int maxSide)
    : m_edited(std::move(edited)), m_maxSide(maxSide) {}
ThumbnailSource::ThumbnailSource(ThumbnailSource&&) noexcept = default;
ThumbnailSource& ThumbnailSource::operator=(ThumbnailSource&&) noexcept = default;
ThumbnailSource::~ThumbnailSource() = default;

double ThumbnailSource::duration() const { return m_edited ? m_edited->duration() : m_grabber->duration().seconds(); }

double ThumbnailSource::outputTime(double sourceSeconds) const {
    return m_edited ? m_edited->preview().document.outputTime(sourceSeconds) : sourceSeconds;
}

QImage ThumbnailSource::picture(double seconds) {
    if (m_edited) {
        const Frame frame = m_edited->frame(seconds);
        if (frame.isNull()) return {};
        QImage picture = frame.image().convertToFormat(QImage::Format_RGB32);
        if (picture.width() > m_maxSide || picture.height() > m_maxSide)
            picture = picture.scaled(m_maxSide, m_maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return picture;
    }
    auto grabbed = m_grabber->frame(MediaTime::fromSeconds(seconds, 600));
    if (!grabbed) return {};
    // A deep, opaque copy: the grabbed frame's memory goes with it, and pictures are JPEG-bound.
    return grabbed->frame.image().convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessary
