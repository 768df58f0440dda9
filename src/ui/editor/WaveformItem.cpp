/*
 * Draws a peak envelope as a filled shape, repainting only when something it depends on has
 * changed. The setters and size changes raise m_dirty and ask for an update; the scene graph later
 * calls updatePaintNode(), which lowers the flag, refreshes m_levels through updateLevels() and
 * rebuilds the node. With an RHI renderer that node is a coloured triangle strip, otherwise
 * updatePictureNode() paints the shape into a texture.
 */
#include "ui/editor/WaveformItem.h"

#include "ui/chrome/PictureNode.h"
#include "ui/editor/TimelineGestures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGVertexColorMaterial>

#include <array>
#include <cmath>

namespace tessary {

WaveformItem::WaveformItem(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

// The flag must be up before the frame requested by update() is prepared, or updatePaintNode()
// would return the old node untouched. All the properties share the changed() signal.
void WaveformItem::invalidate() {
    m_dirty = true;
    update();
    emit changed();
}

void WaveformItem::setPeaks(const QList<float>& peaks) {
    // Compares buffer address and length, not contents, so the check costs the same for any number
    // of peaks. An equal list held in another buffer counts as a change.
    if (peaks.constData() == m_peaks.constData() && peaks.size() == m_peaks.size()) return;
    m_peaks = peaks;
    invalidate();
}
void WaveformItem::setStart(double start) {
    if (start == m_start) return;
    m_start = start;
    invalidate();
}
void WaveformItem::setEnd(double end) {
    if (end == m_end) return;
    m_end = end;
    invalidate();
}
void WaveformItem::setVolume(double volume) {
    if (volume == m_volume) return;
    m_volume = volume;
    invalidate();
}
void WaveformItem::setTopColor(const QColor& color) {
    if (color == m_top) return;
    m_top = color;
    invalidate();
}
void WaveformItem::setBottomColor(const QColor& color) {
    if (color == m_bottom) return;
    m_bottom = color;
    invalidate();
}

void WaveformItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Vertices and picture are in item coordinates, so a pure move needs no rebuild. No property
    // changes with the size, hence no changed() here.
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

// The width is an input, which is why a resize has to raise m_dirty too. Both vectors are members
// so that their memory can be reused by the next call.
void WaveformItem::updateLevels() {
    TimelineGestures::waveformLevels(std::span<const float>(m_peaks.constData(), std::size_t(m_peaks.size())), m_start,
                                     m_end, m_volume, width(), m_levels, m_scratch);
}

QSGNode* WaveformItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Each branch casts old to the node type it creates itself, so a node made by one must not
    // reach the other.
    if (!PictureNode::drawsWithRhi(window())) return updatePictureNode(old);
    auto* node = static_cast<QSGGeometryNode*>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new node has no vertices yet and must be filled even if no property changed since the
        // last frame.
        m_dirty = true;
    }
    if (!m_dirty) return node;
    m_dirty = false;

    updateLevels();
    QSGGeometry* geometry = node->geometry();
    const int points = int(m_levels.size());
    // Each level takes two vertices, one on the bottom edge and one on the envelope; memory is
    // replaced only when their number changes.
    if (geometry->vertexCount() != points * 2) geometry->allocate(points * 2);
    auto* v = geometry->vertexDataAsColoredPoint2D();
    const double w = width(), h = height();
    // The vertex colour material expects colours already multiplied by alpha. A mix of 0 gives c
    // and 1 gives other; white at half alpha becomes 127 in all four bytes.
    const auto premultiplied = [](const QColor& c, double mix, const QColor& other) {
        const double a = c.alphaF() * (1 - mix) + other.alphaF() * mix;
        const double r = c.redF() * (1 - mix) + other.redF() * mix;
        const double g = c.greenF() * (1 - mix) + other.greenF() * mix;
        const double b = c.blueF() * (1 - mix) + other.blueF() * mix;
        return std::array<uchar, 4>{uchar(r * a * 255), uchar(g * a * 255), uchar(b * a * 255), uchar(a * 255)};
    };
    const auto bottom = premultiplied(m_bottom, 0, m_bottom);
    const int n = points - 1;
    for (int k = 0; k < points; ++k) {
        // Five points across a width of 200 land at 0, 50, 100, 150 and 200. A single point has n
        // = 0 and goes to x = 0 instead of dividing by zero.
        const float x = float(n > 0 ? w * k / n : 0);
        const double level = m_levels[std::size_t(k)];
        const auto top = premultiplied(m_top, 1 - level, m_bottom);  // the gradient at that height
        v[2 * k].set(x, float(h), bottom[0], bottom[1], bottom[2], bottom[3]);
        // In an item 40 high, a level of 0.25 puts the vertex at y = 30, coloured three quarters
        // bottom and one quarter top.
        v[2 * k + 1].set(x, float(h - level * h), top[0], top[1], top[2], top[3]);
    }
    // The renderer does not notice rewritten vertices unless it is told.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

QSGNode* WaveformItem::updatePictureNode(QSGNode* old) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (node && !m_dirty) return node;
    m_dirty = false;

    // The same shape as the geometry: the envelope over the bottom edge, filled with the gradient
    // from the bottom colour at the bottom edge to the top colour at the item's top, in device
    // pixels.
    updateLevels();
    const double w = width(), h = height();
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Rounding up keeps a partly covered last pixel, and the minimum of 1 keeps the image valid
    // for an empty item, which then shows a transparent pixel.
    QImage picture(std::max(1, int(std::ceil(w * ratio))), std::max(1, int(std::ceil(h * ratio))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const int points = int(m_levels.size());
    if (points > 0 && w > 0 && h > 0) {
        QPolygonF shape;
        shape.reserve(points + 2);
        const int n = points - 1;
        shape << QPointF(0, h);
        for (int k = 0; k < points; ++k) shape << QPointF(n > 0 ? w * k / n : 0, h - m_levels[std::size_t(k)] * h);
        shape << QPointF(n > 0 ? w : 0, h);
        QLinearGradient gradient(0, h, 0, 0);
        gradient.setColorAt(0, m_bottom);
        gradient.setColorAt(1, m_top);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // The shape and gradient stay in item units; this scale maps them to the picture's device
        // pixels.
        painter.scale(ratio, ratio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPolygon(shape);
    }
    // The texture comes before the node joins the tree: the software scene graph reads it then.
    QSGTexture* texture = window()->createTextureFromImage(picture);
    if (!texture) {
        // Raising the flag again makes the next update retry; until then the previous node, if
        // there is one, keeps its picture.
        m_dirty = true;
        return node;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when a new one replaces it or when the node itself goes, so
        // the textures made at each change do not pile up.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(texture);
    node->setSourceRect(QRectF(QPointF(), QSizeF(picture.size())));
    node->setRect(boundingRect());
    return node;
}

}  // namespace tessary

#include "moc_WaveformItem.cpp"
