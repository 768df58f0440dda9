#include "ui/chrome/RoundedGlow.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGNinePatchNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessary {

namespace {

// How far, in pixels from the glow's outer edge, the glow rises to its full strength.
double riseWidth(const RoundedGlow::Shape& s) {
    const double inverse = 1 - s.spread;
    return std::max(inverse * inverse * s.glowRadius + 2 * s.cornerRadius, 1e-3);
}

// Whether a side of the glow `length` pixels long has a flat middle to stretch.
bool stretches(double length, double width) { return length >= 2 * std::ceil(width) + 2; }

// How strongly the glow shows at `d` pixels in from the glow's outer edge along one axis.
double rise(double d, double width) {
    const double t = std::clamp(d / width, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The rise along one axis, one value per pixel of the picture: the whole side of `length` pixels
// (0: one that stretches) or `border` pixels at each end around two flat ones.
std::vector<double> axis(double length, double width, int& border) {
    std::vector<double> values;
    if (length <= 0) {
        border = int(std::ceil(width));
        values.resize(size_t(2 * border + 2));
        for (int i = 0; i <= border; ++i) values[size_t(i)] = values[values.size() - 1 - size_t(i)] = rise(i + 0.5, width);
    } else {
        border = 0;
        const int count = std::max(1, int(std::lround(length)));
        values.resize(size_t(count));
        for (int i = 0; i < count; ++i) values[size_t(i)] = rise(std::min(i + 0.5, length - i - 0.5), width);
    }
    return values;
}

}  // namespace

RoundedGlow::RoundedGlow(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void RoundedGlow::setGlowRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_glowRadius)) return;
    m_glowRadius = radius;
    emit glowRadiusChanged();
    if (!m_cornerRadius) emit cornerRadiusChanged();
    update();
}

void RoundedGlow::setSpread(qreal spread) {
    if (qFuzzyCompare(spread, m_spread)) return;
    m_spread = spread;
    emit spreadChanged();
    update();
}

void RoundedGlow::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

void RoundedGlow::setCornerRadius(qreal radius) {
    if (m_cornerRadius && qFuzzyCompare(radius, *m_cornerRadius)) return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void RoundedGlow::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size()) update();
}

RoundedGlow::Shape RoundedGlow::shape(QSizeF size, qreal glowRadius, qreal spread, qreal cornerRadius, const QColor& color) {
    Shape s;
    s.glowRadius = std::max<qreal>(0, glowRadius);
    s.spread = std::clamp<qreal>(spread, 0, 1);
    s.cornerRadius = std::clamp<qreal>(cornerRadius, 0, std::min(size.width(), size.height()) / 2 + s.glowRadius);
    s.color = color;
    const double width = riseWidth(s);
    const double w = size.width() + 2 * s.reach(), h = size.height() + 2 * s.reach();
    s.width = stretches(w, width) ? 0 : w;
    s.height = stretches(h, width) ? 0 : h;
    return s;
}

RoundedGlow::Picture RoundedGlow::picture(const Shape& s) {
    // Across the glow the strength is the product of the rises along both axes, strengthened by
    // the spread near the item's edges, and falls off as its square.
    const double width = riseWidth(s);
    const double low = s.spread / 2, high = 1 - low;
    Picture p;
    const std::vector<double> xs = axis(s.width, width, p.borderX);
    const std::vector<double> ys = axis(s.height, width, p.borderY);
    p.image = QImage(int(xs.size()), int(ys.size()), QImage::Format_ARGB32_Premultiplied);
    const QColor c = s.color.toRgb();
    const double a = c.alphaF(), r = c.redF() * a, g = c.greenF() * a, b = c.blueF() * a;
    for (int y = 0; y < p.image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(p.image.scanLine(y));
        for (int x = 0; x < p.image.width(); ++x) {
            const double v = std::clamp((xs[size_t(x)] * ys[size_t(y)] - low) / std::max(high - low, 1e-6), 0.0, 1.0);
            const double k = v * v * 255;
            line[x] = qRgba(int(std::lround(r * k)), int(std::lround(g * k)), int(std::lround(b * k)),
                            int(std::lround(a * k)));
        }
    }
    return p;
}

QSGNode* RoundedGlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGNinePatchNode*>(old);
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0 || !window()) {
        delete node;
        return nullptr;
    }
    const Shape s = shape(size(), m_glowRadius, m_spread, cornerRadius(), m_color);
    if (!node || s != m_drawn) {
        if (!node) node = window()->createNinePatchNode();
        const Picture p = picture(s);
        QSGTexture* texture = window()->createTextureFromImage(p.image);
        texture->setFiltering(QSGTexture::Linear);
        const QPointer<QSGTexture> handed = texture;
        node->setTexture(texture);  // the graphics hardware's node owns it and drops the one before
        // The software scene graph's node keeps a copy of the picture; some Qt versions leave
        // the texture itself to the caller.
        const QSGRendererInterface* renderer = window()->rendererInterface();
        if (handed && renderer->graphicsApi() == QSGRendererInterface::Software) delete handed.data();
        m_drawn = s;
        m_borderX = p.borderX;
        m_borderY = p.borderY;
    }
    const qreal reach = s.reach();
    node->setBounds(QRectF(-reach, -reach, width() + 2 * reach, height() + 2 * reach));
    node->setDevicePixelRatio(1);
    node->setPadding(m_borderX, m_borderY, m_borderX, m_borderY);
    node->update();
    return node;
}

}  // namespace tessary

#include "moc_RoundedGlow.cpp"
