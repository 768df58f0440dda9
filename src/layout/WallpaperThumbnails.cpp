#include "layout/WallpaperThumbnails.h"

#include "layout/Wallpapers.h"
#include "platform/image/PictureFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

QImage WallpaperThumbnails::make(const QString& id) {
    if (id.startsWith(QLatin1String("tessary:")) || !QFileInfo::exists(id)) {
        const Frame frame = Wallpapers::image(id, {Wallpapers::thumbnailWidth, Wallpapers::thumbnailHeight});
        return frame.isNull() ? QImage() : frame.image().copy();
    }
    // Decoded straight to the thumbnail's size, never the whole picture first.
    auto read = picture::read(id, QSize(Wallpapers::thumbnailMaxPixels, Wallpapers::thumbnailMaxPixels));
    return read ? std::move(*read) : QImage();
}

QFuture<QImage> WallpaperThumbnails::thumbnail(const QString& id) {
    {
        std::lock_guard guard(m_cache->lock);
        if (auto it = m_cache->images.constFind(id); it != m_cache->images.constEnd()) return QtFuture::makeReadyFuture(*it);
    }
    // The continuation holds the cache, not this object, so it may outlive its owner.
    return QtConcurrent::run(&WallpaperThumbnails::make, id)
        .then(QCoreApplication::instance(), [cache = m_cache, id](QImage picture) {
            if (!picture.isNull()) {
                std::lock_guard guard(cache->lock);
                cache->images.insert(id, picture);
            }
            return picture;
        });
}

}  // namespace tessary
