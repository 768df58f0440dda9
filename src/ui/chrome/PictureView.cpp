#include "ui/chrome/PictureView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessary {

PictureView::PictureView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void PictureView::setImage(const QImage& image)
{
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull())
        return;
    m_image = image;
    emit imageChanged();
    update();
}

void PictureView::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void PictureView::paint(QPainter* painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    // Aspect fill: the centred part of the picture with the item's aspect.
    const QSizeF picture = m_image.size();
    const double scale = std::max(width() / picture.width(), height() / picture.height());
    const QSizeF seen(width() / scale, height() / scale);
    const QRectF source(QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2), seen);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(boundingRect(), m_radius, m_radius);
        painter->setClipPath(clip);
    }
    painter->drawImage(boundingRect(), m_image, source);
}

} // namespace tessary
