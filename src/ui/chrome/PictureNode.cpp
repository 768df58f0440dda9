#include "ui/chrome/PictureNode.h"

#include "platform/image/Frame.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>

namespace tessary {

PictureNode::PictureNode() { setColor(Qt::black); }

void PictureNode::setTexture(QSGTexture* texture) {
    if (m_picture) {
        m_picture->setTexture(texture);
        return;
    }
    m_picture = new QSGSimpleTextureNode;
    m_picture->setOwnsTexture(true);
    m_picture->setFiltering(QSGTexture::Linear);
    m_picture->setTexture(texture);
    appendChildNode(m_picture);
}

bool PictureNode::showFrame(QQuickWindow& window, const Frame& frame) {
    // The picture handed over keeps its frame alive until the texture lets go of it, which may be
    // after this frame of the scene graph is drawn.
    auto* kept = new Frame(frame);
    const QImage picture(
        kept->data(), kept->width(), kept->height(), kept->stride(), QImage::Format_ARGB32_Premultiplied,
        [](void* held) { delete static_cast<Frame*>(held); }, kept);
    QSGTexture* texture = window.createTextureFromImage(picture);
    if (!texture) return false;
    setTexture(texture);
    return true;
}

bool PictureNode::drawsWithRhi(const QQuickWindow* window) {
    const QSGRendererInterface* renderer = window ? window->rendererInterface() : nullptr;
    return renderer && QSGRendererInterface::isApiRhiBased(renderer->graphicsApi());
}

}  // namespace tessary
