#pragma once

#include "platform/media/FrameGrabber.h"
#include "render/EditPreview.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace tessary {

// The video a library picture is taken from: the edited video when the recording's edit
// changes the picture or the recording is a desktop one, otherwise the movie itself. Opened off the GUI thread by a detail or
// filmstrip load and used there only (not thread-safe, like the grabber it holds).
//
// The edited video is the render layer's edit preview: the edited composition drawn by the
// edit's own frame function, so a picture shows the cuts, looks, zooms and captions of the edit.
class ThumbnailSource {
public:
    // Pictures at most `maxSide` × `maxSide` pixels (aspect kept, never enlarged); `exact`
    // asks for the frame shown at each time, otherwise the nearest earlier key frame is
    // enough. None when the movie cannot be opened or has no video track, and for a desktop
    // recording that hides sensitive text or faces but whose edited video cannot be made.
    static std::optional<ThumbnailSource> open(const QString& moviePath, int maxSide, bool exact);
    // The same, for a caller that has made the recording's edited video before (none when the
    // recording has none), drawn at most `maxSide` a side: the movie itself is read only without one.
    static std::optional<ThumbnailSource> open(const QString& moviePath, std::optional<EditPreview::Preview> edited,
                                               int maxSide, bool exact);

    ThumbnailSource(ThumbnailSource&&) noexcept;
    ThumbnailSource& operator=(ThumbnailSource&&) noexcept;
    ~ThumbnailSource();

    // Seconds of the shown video (the edited video's length when it is edited); 0 when unknown.
    double duration() const;
    // Where a moment of the recording (source seconds) falls in the shown video.
    double outputTime(double sourceSeconds) const;
    // The picture at `seconds` of the shown video: an opaque image of its own size; a null
    // image when it cannot be made.
    QImage picture(double seconds);

private:
    explicit ThumbnailSource(FrameGrabber grabber);
    ThumbnailSource(EditPreview::Pictures edited, int maxSide);
    std::optional<FrameGrabber> m_grabber;
    std::optional<EditPreview::Pictures> m_edited;
    int m_maxSide = 0;
};

}  // namespace tessary
