/*
 * Turns a preset name or a stored style map into a picture when a property changes, and paints
 * that kept picture over a rounded gradient card. The style and preset setters both go through
 * refresh(), which replaces m_picture, announces the change and asks for a repaint; paint() only
 * reads what refresh() left. The radius shapes the card alone, so its setter skips the rendering.
 */
#include "ui/editor/inspector/CaptionPreviewCard.h"

#include "document/CaptionStyle.h"
#include "editor/QmlValue.h"
#include "effects/CaptionRenderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tessary {

CaptionPreviewCard::CaptionPreviewCard(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

CaptionRenderer& CaptionPreviewCard::renderer() {
    static CaptionRenderer shared;
    return shared;
}

void CaptionPreviewCard::setStyle(const QVariantMap& style) {
    if (style == m_style) return;
    m_style = style;
    refresh();
}

void CaptionPreviewCard::setPreset(const QString& preset) {
    if (preset == m_preset) return;
    m_preset = preset;
    refresh();
}

void CaptionPreviewCard::setRadius(double radius) {
    if (radius == m_radius) return;
    m_radius = radius;
    emit changed();
    update();
}

void CaptionPreviewCard::refresh() {
    std::optional<CaptionStyle> style;
    // A non-empty preset wins even when its name is unknown: the style map is then not consulted
    // and the card has no picture.
    if (!m_preset.isEmpty()) {
        if (auto preset = qml::enumValue<CaptionPreset>(m_preset)) {
            style = CaptionStyle{};
            style->choose(*preset);
        }
    } else if (!m_style.isEmpty()) {
        style = qml::fromVariant<CaptionStyle>(m_style);
    }
    m_picture = style ? renderer().preview(*style, QStringLiteral("Make it pop")) : QImage();
    emit changed();
    update();
}

void CaptionPreviewCard::paint(QPainter* painter) {
    const QRectF bounds(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath card;
    card.addRoundedRect(bounds, m_radius, m_radius);
    QLinearGradient shade(bounds.topLeft(), bounds.bottomLeft());
    shade.setColorAt(0, QColor::fromRgbF(0.26f, 0.26f, 0.26f));
    shade.setColorAt(1, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    painter->fillPath(card, shade);
    if (m_picture.isNull()) return;
    // Fitted inside the padding, keeping the picture's aspect ratio.
    const QRectF room = bounds.adjusted(7, 7, -7, -7);
    // An item 14 units or less in width or height has no room left after the padding and shows the
    // gradient alone.
    if (room.width() <= 0 || room.height() <= 0) return;
    // For example, a 100 × 60 item leaves 86 × 46, where a 400 × 100 picture becomes 86 × 21.5,
    // centred.
    QSizeF fitted = QSizeF(m_picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.center().x() - fitted.width() / 2, room.center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    painter->setClipPath(card);
    painter->drawImage(target, m_picture);
}

}  // namespace tessary

#include "moc_CaptionPreviewCard.cpp"
