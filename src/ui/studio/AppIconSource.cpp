/*
 * Fetches an icon on a pool thread and hands it back to the GUI thread. Either setter leads to
 * load(), which clears the old image, numbers the request and starts the lookup. The number
 * travels with the work and is compared on return, so lookups may finish in any order.
 */
#include "ui/studio/AppIconSource.h"

#include "platform/devices/DesktopServer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cstring>

namespace tessary {

void AppIconSource::setProcessID(int processID) {
    if (processID == m_processID) return;
    m_processID = processID;
    emit processIDChanged();
    load();
}

void AppIconSource::setPixelSize(int pixelSize) {
    if (pixelSize == m_pixelSize || pixelSize <= 0) return;
    m_pixelSize = pixelSize;
    emit pixelSizeChanged();
    load();
}

void AppIconSource::load() {
    const quint64 request = ++m_request;
    if (!m_image.isNull()) {
        m_image = QImage();
        emit imageChanged();
    }
    if (m_processID <= 0) return;
    QThreadPool::globalInstance()->start([self = QPointer<AppIconSource>(this), request, pid = m_processID, size = m_pixelSize] {
        QImage image;
        if (auto icon = DesktopServer::applicationIcon(pid, size)) {
            image = QImage(icon->width, icon->height, QImage::Format_ARGB32);
            // Source rows are packed: at width 48, row 2 starts at element 96, and each row copies
            // 192 bytes.
            for (int y = 0; y < icon->height; ++y)
                std::memcpy(image.scanLine(y), icon->argb.data() + std::size_t(y) * std::size_t(icon->width),
                            std::size_t(icon->width) * 4);
        }
        // Back on the GUI thread, where `self` may be checked; the application outlives the pool.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, request, image = std::move(image)] {
                // Drops the answer if the object is gone, a newer load() has begun, or no icon was
                // found.
                if (!self || self->m_request != request || image.isNull()) return;
                self->m_image = image;
                emit self->imageChanged();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tessary

#include "moc_AppIconSource.cpp"
