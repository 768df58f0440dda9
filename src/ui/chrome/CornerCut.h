#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// Rounds the corners of what was drawn before it in a layer on the software scene graph, where
// no shader can mask a layer: it clears the layer's pixels outside a rounded rectangle the size
// of the item, so what lies behind the layer shows there. Put it last in the layer, after what
// the layer holds drawn at an opacity just under 1: the software scene graph takes opaque
// pictures inside a layer as covering what lies behind the layer (which is then not drawn), and
// keeps a layer of opaque pictures without an alpha channel. On a graphics-hardware scene graph
// it draws nothing (a shader masks there).
class CornerCut : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit CornerCut(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

signals:
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    qreal m_radius = 0;
};

}  // namespace tessary
