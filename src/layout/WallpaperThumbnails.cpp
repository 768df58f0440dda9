#include "layout/WallpaperThumbnails.h"

#include "layout/Wallpapers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tessary {

QImage WallpaperThumbnails::make(const QString& id) {
    if (id.startsWith(QLatin1String("tessary:")) || !QFileInfo::exists(id)) {
        const Frame frame = Wallpapers::image(id, {Wallpapers::thumbnailWidth, Wallpapers::thumbnailHeight});
        return frame.isNull() ? QImage() : frame.image().copy();
    }
    QImageReader reader(id);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    const int longer = std::max(full.width(), full.height());
    if (longer > Wallpapers::thumbnailMaxPixels) {
        const double f = double(Wallpapers::thumbnailMaxPixels) / longer;
        reader.setScaledSize(
            QSize(std::max(1, int(std::lround(full.width() * f))), std::max(1, int(std::lround(full.height() * f)))));
    }
    QImage picture = reader.read();
    if (picture.isNull()) return {};
    // Sizes unknown before decoding (some formats) are scaled afterwards.
    if (std::max(picture.width(), picture.height()) > Wallpapers::thumbnailMaxPixels)
        picture = picture.scaled(Wallpapers::thumbnailMaxPixels, Wallpapers::thumbnailMaxPixels, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
    return picture;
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
