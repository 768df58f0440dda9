#include "ui/studio/LivePreview.h"

#include "ui/studio/PreviewSource.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

#include <algorithm>

namespace tessary {

namespace {

// A black fill with the picture's node as its only child.
class PreviewNode : public QSGSimpleRectNode {
public:
    PreviewNode() { setColor(Qt::black); }
    QSGSimpleTextureNode* picture = nullptr;
};

// The part of a w x h picture that fills a box of the given aspect, centred (aspect fill).
QRectF fillSource(QSizeF picture, QSizeF box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {QPointF(), picture};
    const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF seen(box.width() / scale, box.height() / scale);
    return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2), seen};
}

} // namespace

LivePreview::LivePreview(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

LivePreview::~LivePreview() = default;

void LivePreview::setSource(PreviewSource* source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (m_source && isComponentComplete())
        m_source->install(this);
    emit sourceChanged();
}

void LivePreview::componentComplete()
{
    QQuickItem::componentComplete();
    if (m_source)
        m_source->install(this);
}

void LivePreview::show(const Frame& frame)
{
    m_pending = frame;
    const QSize size(frame.width(), frame.height());
    if (size != m_frameSize) {
        m_frameSize = size;
        emit frameSizeChanged();
    }
    update();
}

QSGNode* LivePreview::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<PreviewNode*>(old);
    if (!node)
        node = new PreviewNode;
    node->setRect(boundingRect());
    if (m_pending && window()) {
        // The upload reads the pooled frame directly; the texture node owns the texture and
        // drops the one before.
        QSGTexture* texture = window()->createTextureFromImage(m_pending.image());
        if (!node->picture) {
            node->picture = new QSGSimpleTextureNode;
            node->picture->setOwnsTexture(true);
            node->picture->setFiltering(QSGTexture::Linear);
            node->appendChildNode(node->picture);
        }
        node->picture->setTexture(texture);
        m_pending = Frame();
        ++m_framesShown;
    }
    if (node->picture) {
        node->picture->setRect(boundingRect());
        node->picture->setSourceRect(fillSource(QSizeF(m_frameSize), size()));
    }
    return node;
}

} // namespace tessary
