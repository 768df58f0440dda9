#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>

#include <memory>
#include <mutex>

namespace tessary {

// The small pictures of the wallpaper picker, each made once on a worker thread and kept by
// the object that owns this one (the picker's model), not by the process. Any thread may ask:
// the cache has its own lock, and a picture that is finished after its owner has gone is
// simply not kept.
class WallpaperThumbnails {
public:
    WallpaperThumbnails() = default;
    WallpaperThumbnails(const WallpaperThumbnails&) = delete;
    WallpaperThumbnails& operator=(const WallpaperThumbnails&) = delete;

    // The thumbnail of wallpaper `id` (see Wallpapers): ready at once when it was made before;
    // otherwise made on a worker thread, the future finishing on the application's thread after
    // the cache has been updated. A null image when there is no picture; that is not cached, so
    // the next request tries again.
    QFuture<QImage> thumbnail(const QString& id);

    // Makes one thumbnail now, on the calling thread: a generated wallpaper at the picker's
    // size, a picture file scaled so that its longer side is at most thumbnailMaxPixels.
    static QImage make(const QString& id);

private:
    struct Cache {
        std::mutex lock;  // guards images
        QHash<QString, QImage> images;
    };
    const std::shared_ptr<Cache> m_cache = std::make_shared<Cache>();
};

}  // namespace tessary
