/*
 * Carries preview frames from the GUI thread into the scene graph. show() stores a frame and asks
 * for a repaint; updatePaintNode() then hands it over, as a picture or through a texture, and
 * clears m_pending, so a repaint without a new frame keeps the last picture.
 */
#include "ui/studio/LivePreview.h"

#include "ui/studio/PreviewSource.h"
#include "ui/studio/PreviewTexture.h"

#include "ui/chrome/AspectFill.h"
#include "ui/chrome/PictureNode.h"

#include <QSGSimpleTextureNode>

namespace tessary {

namespace {

class PreviewNode : public PictureNode {
public:
    PreviewTexture* texture = nullptr;  // owned by the picture's node
};

}  // namespace

// Without this flag Qt Quick never calls updatePaintNode().
LivePreview::LivePreview(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

LivePreview::~LivePreview() = default;

void LivePreview::setSource(PreviewSource* source) {
    if (source == m_source) return;
    m_source = source;
    // Before completion only the pointer is kept; componentComplete() installs it, so an item
    // still being built does not take over the engine's sink.
    if (m_source && isComponentComplete()) m_source->install(this);
    emit sourceChanged();
}

void LivePreview::componentComplete() {
    QQuickItem::componentComplete();
    if (m_source) m_source->install(this);
}

void LivePreview::show(const Frame& frame) {
    m_pending = frame;
    const QSize size(frame.width(), frame.height());
    if (size != m_frameSize) {
        m_frameSize = size;
        emit frameSizeChanged();
    }
    update();
}

QSGNode* LivePreview::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PreviewNode*>(old);
    if (!node) node = new PreviewNode;
    node->setRect(boundingRect());
    if (m_pending && !PictureNode::drawsWithRhi(window())) {
        // The software scene graph draws pictures only: each frame is shown as one, read in place.
        if (window() && node->showFrame(*window(), m_pending)) {
            // Cleared only on success: a frame that could not be shown stays for the next paint.
            m_pending = Frame();
            ++m_framesShown;
        }
    } else if (m_pending) {
        const QSize size(m_pending.width(), m_pending.height());
        // One texture per picture size, updated in place; the node drops the one before.
        if (!node->texture || node->texture->textureSize() != size) {
            node->texture = new PreviewTexture(size);
            node->setTexture(node->texture);
        }
        node->texture->setFrame(m_pending);
        // The texture object stays the same from frame to frame, so the node must be told that its
        // content changed.
        node->picture()->markDirty(QSGNode::DirtyMaterial);
        m_pending = Frame();
        ++m_framesShown;
    }
    if (node->hasPicture()) {
        node->picture()->setRect(boundingRect());
        node->picture()->setSourceRect(aspectFillSource(QSizeF(m_frameSize), size()));
    }
    return node;
}

}  // namespace tessary

#include "moc_LivePreview.cpp"
