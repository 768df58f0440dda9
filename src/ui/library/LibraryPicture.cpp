/*
 * Paints one recording's picture over a blurred backdrop, or the backdrop alone, and a progress
 * bar while the pointer skims through its filmstrip. New pictures and changes of path, size or
 * skim position go through picturesArrived(), which works out the image to show and repaints only
 * if it or the backdrop differs. It also keeps the blurred copy ready, so paint() just scales and
 * draws. Corner, accent and backdrop mode affect the drawing alone and simply ask for a repaint.
 */
#include "ui/library/LibraryPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {
// The backdrop is drawn from a copy this wide, smoothly enlarged: a cheap, even blur.
constexpr int kBlurWidth = 24;
}  // namespace

LibraryPicture::LibraryPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The rounded clip leaves the corners unpainted, so the item must keep its transparency for
    // what lies behind to show there.
    setOpaquePainting(false);
}

void LibraryPicture::setPictures(LibraryPictures* pictures) {
    if (pictures == m_pictures) return;
    // Without this the former store would go on triggering checks here after it was replaced.
    if (m_pictures) disconnect(m_pictures, nullptr, this, nullptr);
    m_pictures = pictures;
    if (m_pictures) {
        connect(m_pictures, &LibraryPictures::thumbnailsChanged, this, &LibraryPicture::picturesArrived);
        connect(m_pictures, &LibraryPictures::heroChanged, this, &LibraryPicture::picturesArrived);
        connect(m_pictures, &LibraryPictures::filmstripsChanged, this, &LibraryPicture::picturesArrived);
    }
    emit picturesChanged();
    picturesArrived();
}

void LibraryPicture::setPath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    emit pathChanged();
    picturesArrived();
}

void LibraryPicture::setLarge(bool large) {
    if (large == m_large) return;
    m_large = large;
    emit largeChanged();
    picturesArrived();
}

void LibraryPicture::setSkimming(bool skimming) {
    if (skimming == m_skimming) return;
    m_skimming = skimming;
    emit skimmingChanged();
    picturesArrived();
    // Repaints even when the image stays the same, because the progress bar appears or goes with
    // skimming.
    update();
}

void LibraryPicture::setPosition(double position) {
    if (position == m_position) return;
    m_position = position;
    emit positionChanged();
    // Outside skimming the position is only stored, as neither the image nor the bar depends on it
    // then.
    if (m_skimming) {
        picturesArrived();
        update();  // the progress bar moves even within one frame
    }
}

void LibraryPicture::setCorner(double corner) {
    if (corner == m_corner) return;
    m_corner = corner;
    emit cornerChanged();
    update();
}

void LibraryPicture::setAccent(const QColor& accent) {
    if (accent == m_accent) return;
    m_accent = accent;
    emit accentChanged();
    update();
}

void LibraryPicture::setBackdropOnly(bool on) {
    if (on == m_backdropOnly) return;
    m_backdropOnly = on;
    emit backdropOnlyChanged();
    update();
}

// Splits 0 to 1 into `count` equal parts. With 10 frames, 0.55 gives 5, while 1.0 gives 10 and is
// brought back to the last frame, 9. Without frames the answer is -1, which mainPicture() takes as
// "no frame".
int LibraryPicture::frameAt(double position, int count) {
    if (count <= 0) return -1;
    const double index = std::floor(std::clamp(position, 0.0, 1.0) * count);
    return std::min(int(index), count - 1);
}

// A width of 1 or less counts as 1, so an item not yet laid out causes no division by zero. At 300
// wide, x = 150 gives 0.5 and x = 300 gives 0.999, just short of the end.
double LibraryPicture::skimPosition(double x, double width) {
    const double w = width > 1 ? width : 1;
    return std::clamp(x / w, 0.0, 0.999);
}

int LibraryPicture::frameCount() const {
    if (!m_pictures) return 0;
    const auto it = m_pictures->filmstrips().constFind(m_path);
    return it == m_pictures->filmstrips().cend() ? 0 : int(it->size());
}

int LibraryPicture::frameIndex() const { return m_skimming ? frameAt(m_position, frameCount()) : -1; }

// The first match wins: the skimmed frame, then the hero image if this item is large and the hero
// is this very path, then the thumbnail. The result is null while none of them has arrived.
QImage LibraryPicture::mainPicture() const {
    if (!m_pictures || m_path.isEmpty()) return {};
    // An index of 0 or more means frameCount() found a strip for this path, so the lookup cannot
    // miss.
    if (const int index = frameIndex(); index >= 0) return (*m_pictures->filmstrips().constFind(m_path))[std::size_t(index)];
    if (m_large && m_pictures->hero().path == m_path && !m_pictures->hero().image.isNull()) return m_pictures->hero().image;
    return m_pictures->thumbnails().value(m_path);
}

// Prefers the thumbnail even while skimming, so the backdrop stays still and is not blurred again
// for each frame.
QImage LibraryPicture::backdropPicture() const {
    if (!m_pictures) return {};
    const QImage thumbnail = m_pictures->thumbnails().value(m_path);
    return thumbnail.isNull() ? mainPicture() : thumbnail;
}

// The store signals for pictures of other recordings too, so most calls should cost little: copies
// of one image share a cacheKey, and when both keys match the last ones there is no blur and no
// repaint. 0 stands for no picture.
void LibraryPicture::picturesArrived() {
    const QImage shown = mainPicture();
    const qint64 key = shown.isNull() ? 0 : shown.cacheKey();
    const QImage backdrop = backdropPicture();
    const qint64 backdropKey = backdrop.isNull() ? 0 : backdrop.cacheKey();
    if (key == m_shownKey && backdropKey == m_backdropKey) return;
    m_shownKey = key;
    if (backdropKey != m_backdropKey) {
        m_backdropKey = backdropKey;
        // A quick sampling down to a few times the size, then a smooth step: cheap enough to
        // run for a whole batch of arriving pictures within one frame.
        m_blurred = backdrop.isNull() ? QImage()
                                      : backdrop.scaledToWidth(kBlurWidth * 4, Qt::FastTransformation)
                                            .scaledToWidth(kBlurWidth, Qt::SmoothTransformation)
                                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    emit shownChanged();
    update();
}

void LibraryPicture::paint(QPainter* painter) {
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(area, m_corner, m_corner);
    painter->setClipPath(clip);

    if (m_backdropOnly) {
        // m_blurred can come from a frame or the hero when there is no thumbnail; in this mode it
        // is drawn only once the path has a thumbnail of its own.
        if (m_pictures && !m_blurred.isNull() && m_pictures->thumbnails().contains(m_path)) {
            const QSizeF cover = QSizeF(m_blurred.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            painter->drawImage(QRectF(area.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), m_blurred);
        }
        return;
    }
    const QImage shown = mainPicture();
    if (shown.isNull()) {
        painter->fillRect(area, QColor(255, 255, 255, 13));
    } else {
        if (!m_blurred.isNull()) {
            // Aspect fill: the copy covers the whole area, its overflow cut off.
            const QSizeF cover = QSizeF(m_blurred.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            painter->setOpacity(0.7);
            painter->drawImage(QRectF(area.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), m_blurred);
            painter->setOpacity(1);
        }
        // Fits the whole picture inside and centres it: 1080 by 1920 in an area of 320 by 180
        // becomes 101.25 by 180, with the backdrop showing at both sides.
        const QSizeF fit = QSizeF(shown.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
        painter->fillRect(target.adjusted(-2, -2, 2, 2), QColor(0, 0, 0, 40));  // the picture's soft edge shadow
        painter->drawImage(target, shown);
    }

    // Darkens the lower half, from clear at the middle to its strongest at the bottom edge, over
    // the placeholder as well as a picture.
    QLinearGradient shade(area.center(), QPointF(area.center().x(), area.bottom()));
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 140));
    painter->fillRect(QRectF(area.left(), area.center().y(), area.width(), area.height() / 2), shade);

    // Drawn last so the shade does not dim it. On an item 200 wide, position 0.25 gives a bar 50
    // wide; without a filmstrip there is none.
    if (m_skimming && frameCount() > 0)
        painter->fillRect(QRectF(area.left(), area.bottom() - 3, area.width() * m_position, 3), m_accent);
}

}  // namespace tessary

#include "moc_LibraryPicture.cpp"
