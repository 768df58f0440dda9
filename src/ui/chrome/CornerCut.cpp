/*
 * Erases a layer's corners through a custom render node. Changes of radius or size only request an
 * update; updatePaintNode() then hands both to the node, which rebuilds its path if they differ
 * and clears that path whenever the scene graph renders it.
 */
#include "ui/chrome/CornerCut.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

namespace tessary {

namespace {

// Clears the layer outside the rounded rectangle with the software scene graph's painter.
class CutNode final : public QSGRenderNode {
public:
    explicit CutNode(QQuickWindow* window) : m_window(window) {}

    void set(const QRectF& rect, qreal radius) {
        if (rect == m_rect && radius == m_radius) return;
        m_rect = rect;
        m_radius = radius;
        // The rectangle minus its rounded self leaves just the four corner pieces.
        m_outside = QPainterPath();
        m_outside.addRect(rect);
        QPainterPath inside;
        inside.addRoundedRect(rect, radius, radius);
        m_outside = m_outside.subtracted(inside);
        markDirty(DirtyMaterial);
    }

    void render(const RenderState* state) override {
        QSGRendererInterface* renderer = m_window->rendererInterface();
        auto* painter = static_cast<QPainter*>(renderer->getResource(m_window, QSGRendererInterface::PainterResource));
        // Without a painter there is nothing to draw on, so the layer stays as it is.
        if (!painter) return;
        // Only where the scene graph repaints this time, so no pixel is cleared twice.
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        // The path is in item coordinates; the node's matrix places it in the layer.
        painter->setTransform(matrix()->toTransform());
        painter->setRenderHint(QPainter::Antialiasing);
        // This mode lowers what is already drawn by the source's alpha, so opaque black erases
        // fully, antialiased edges erase partly, and the colour itself does not matter.
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(m_outside, Qt::black);
    }

    // Promises that drawing stays inside rect(), which holds because the path is cut out of that
    // very rectangle.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

private:
    QQuickWindow* m_window;
    QRectF m_rect;
    // Negative so that the first set() always builds the path: updatePaintNode() passes only radii
    // above 0.
    qreal m_radius = -1;
    QPainterPath m_outside;
};

}  // namespace

CornerCut::CornerCut(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void CornerCut::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void CornerCut::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // A mere move needs no new path, as the path starts from the item's own origin.
    if (now.size() != before.size()) update();
}

QSGNode* CornerCut::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QSGRendererInterface* renderer = window() ? window()->rendererInterface() : nullptr;
    const bool software = renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    if (!software || m_radius <= 0 || width() <= 0 || height() <= 0) {
        // Returning null does not free the previous node, so it is deleted here.
        delete old;
        return nullptr;
    }
    // The cast holds because this method returns no other kind of node.
    auto* node = old ? static_cast<CutNode*>(old) : new CutNode(window());
    node->set(boundingRect(), m_radius);
    return node;
}

}  // namespace tessary

#include "moc_CornerCut.cpp"
