/*
 * Paints an in-memory image over the whole item; setters that change something emit and then call
 * update(), which schedules the paint.
 */
#include "ui/chrome/PictureView.h"

#include "ui/chrome/AspectFill.h"

#include <QPainter>
#include <QPainterPath>

namespace tessary {

PictureView::PictureView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PictureView::setImage(const QImage& image) {
    // The cache key compares identity, not pixels, so an equal image built separately still
    // repaints.
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull()) return;
    m_image = image;
    emit imageChanged();
    update();
}

void PictureView::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void PictureView::paint(QPainter* painter) {
    if (m_image.isNull() || width() <= 0 || height() <= 0) return;
    const QRectF source = aspectFillSource(m_image.size(), size());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(boundingRect(), m_radius, m_radius);
        // The clip has to be set before drawImage, since it affects only later drawing.
        painter->setClipPath(clip);
    }
    painter->drawImage(boundingRect(), m_image, source);
}

}  // namespace tessary

#include "moc_PictureView.cpp"
