/*
 * Paints a pointer style's arrow centred in its tile, shrunk when the tile is smaller than the
 * arrow. The item stores only the style name; hasPicture() and paint() each look the picture up
 * through arrowOf(), which asks the one shared renderer. An unknown name and a style without an
 * arrow both come back empty, and nothing is drawn.
 */
#include "ui/editor/inspector/CursorStyleImage.h"

#include "capture/CursorRenderer.h"
#include "editor/QmlValue.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

CursorRenderer& tileRenderer() {
    static CursorRenderer renderer;
    return renderer;
}

std::optional<CursorRenderer::Picture> arrowOf(const QString& name) {
    const auto style = qml::enumValue<CursorStyle>(name);
    return style ? tileRenderer().picture(*style, CursorKind::arrow) : std::nullopt;
}

}  // namespace

CursorStyleImage::CursorStyleImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setMipmap(true);
}

void CursorStyleImage::setStyle(const QString& style) {
    if (style == m_style) return;
    m_style = style;
    emit styleChanged();
    update();
}

bool CursorStyleImage::hasPicture() const { return arrowOf(m_style).has_value(); }

void CursorStyleImage::paint(QPainter* painter) {
    const auto picture = arrowOf(m_style);
    // Both sides are divisors in the scale below, so a zero one has to stop here.
    if (!picture || picture->size.width <= 0 || picture->size.height <= 0) return;
    // The drawing sits at the top-left corner of its pixel buffer, size × 8 pixels of it.
    const QImage image = picture->image.image().copy(0, 0,
                                                     int(std::ceil(picture->size.width * CursorRenderer::pixelsPerPoint)),
                                                     int(std::ceil(picture->size.height * CursorRenderer::pixelsPerPoint)));
    // A 20 × 30 arrow in a 40 × 15 tile takes the smallest of 2, 0.5 and 1, and is drawn 10 × 15
    // at x 15.
    const double scale = std::min({width() / picture->size.width, height() / picture->size.height, 1.0});
    const QSizeF drawn(picture->size.width * scale, picture->size.height * scale);
    const QRectF target((width() - drawn.width()) / 2, (height() - drawn.height()) / 2, drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image);
}

}  // namespace tessary

#include "moc_CursorStyleImage.cpp"
