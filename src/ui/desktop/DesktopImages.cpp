/*
 * The kind fixed at construction decides where requestImage() looks: the display server, the
 * recordings' store or the snapshots handed in earlier. All three then share the same size report
 * and scaling.
 */
#include "ui/desktop/DesktopImages.h"

#include "platform/devices/DesktopServer.h"

#include <QQmlEngine>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace tessary {

QImage DesktopImages::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // Text after "?" is dropped: "41?2" and "41?3" both look up 41, yet are different URLs to
    // QML's image cache.
    const QString key = id.section(u'?', 0, 0);
    QImage image;
    if (m_kind == Kind::icon) {
        const int preferred = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 84;
        if (auto icon = DesktopServer::windowIcon(key.toUInt(), preferred)) {
            image = QImage(icon->width, icon->height, QImage::Format_ARGB32);
            // Source rows are packed at width * 4 bytes, so row y starts at pixel y * width.
            for (int y = 0; y < icon->height; ++y)
                std::memcpy(image.scanLine(y), icon->argb.data() + std::size_t(y) * icon->width, std::size_t(icon->width) * 4);
        }
    } else if (m_kind == Kind::recording) {
        if (m_pictures) image = m_pictures->thumbnail(QUrl::fromPercentEncoding(key.toUtf8()));
    } else {
        QMutexLocker hold(&m_lock);
        image = m_snapshots.value(key.toUInt());
    }
    // Reports the size before scaling, as Qt expects of a provider.
    if (size) *size = image.size();
    // The requested size is a bounding box: 1920x1080 asked for at 480x480 comes out as 480x270.
    if (!image.isNull() && requestedSize.isValid() && requestedSize != image.size())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void DesktopImages::setSnapshot(quint32 display, QImage image) {
    QMutexLocker hold(&m_lock);
    m_snapshots.insert(display, std::move(image));
}

DesktopImages* DesktopImages::on(QQmlEngine& engine, Kind kind) {
    const QString name = kind == Kind::icon       ? QStringLiteral("desktopicon")
                         : kind == Kind::snapshot ? QStringLiteral("desktopsnapshot")
                                                  : QStringLiteral("desktoprecording");
    // Reusing the registered provider keeps the snapshots and store already set on it.
    if (auto* existing = dynamic_cast<DesktopImages*>(engine.imageProvider(name))) return existing;
    auto* provider = new DesktopImages(kind);
    engine.addImageProvider(name, provider);
    return provider;
}

}  // namespace tessary
