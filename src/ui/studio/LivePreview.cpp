#include "ui/studio/LivePreview.h"

#include "ui/studio/PreviewSource.h"
#include "ui/studio/PreviewTexture.h"

#include "ui/chrome/AspectFill.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>

namespace tessary {

namespace {

// A black fill with the picture's node as its only child.
class PreviewNode : public QSGSimpleRectNode {
public:
    PreviewNode() { setColor(Qt::black); }
    QSGSimpleTextureNode* picture = nullptr;
    PreviewTexture* texture = nullptr;  // owned by `picture`
};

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
    if (m_pending) {
        const QSize size(m_pending.width(), m_pending.height());
        if (!node->picture) {
            node->picture = new QSGSimpleTextureNode;
            node->picture->setOwnsTexture(true);
            node->picture->setFiltering(QSGTexture::Linear);
            node->appendChildNode(node->picture);
        }
        // One texture per picture size, updated in place; the node drops the one before.
        if (!node->texture || node->texture->textureSize() != size) {
            node->texture = new PreviewTexture(size);
            node->picture->setTexture(node->texture);
        }
        node->texture->setFrame(m_pending);
        node->picture->markDirty(QSGNode::DirtyMaterial);
        m_pending = Frame();
        ++m_framesShown;
    }
    if (node->picture) {
        node->picture->setRect(boundingRect());
        node->picture->setSourceRect(aspectFillSource(QSizeF(m_frameSize), size()));
    }
    return node;
}

} // namespace tessary
