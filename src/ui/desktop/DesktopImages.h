#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QQuickImageProvider>

#include "studio/LibraryPictures.h"

namespace tessary {

// The pictures the desktop panels show from the display server, as QML image sources:
//   image://desktopicon/<window id>      a window's own icon (_NET_WM_ICON), read when asked
//   image://desktopsnapshot/<display id> the display as it was when area picking began, for
//                                        overlays that cannot be see-through (no compositor)
//   image://desktoprecording/<path>      a recording's thumbnail from the library's pictures
// Registered once per QML engine by the launcher; requests may come from any thread.
class DesktopImages : public QQuickImageProvider {
public:
    enum class Kind { icon, snapshot, recording };
    explicit DesktopImages(Kind kind) : QQuickImageProvider(QQuickImageProvider::Image), m_kind(kind) {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The snapshot of a display, replaced by every new area pick.
    void setSnapshot(quint32 display, QImage image);

    // The pictures store the recording thumbnails come from (GUI thread; those images load
    // synchronously, on the GUI thread).
    void setPictures(class LibraryPictures* pictures) { m_pictures = pictures; }

    // The provider of that kind on `engine`, registered on first use (the engine owns it).
    static DesktopImages* on(class QQmlEngine& engine, Kind kind);

private:
    Kind m_kind;
    QMutex m_lock;  // guards m_snapshots: set on the GUI thread, read on image threads
    QMap<quint32, QImage> m_snapshots;
    QPointer<LibraryPictures> m_pictures;
};

}  // namespace tessary
