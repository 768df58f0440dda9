#include "ui/chrome/PictureNode.h"

#include <QSGSimpleTextureNode>

namespace tessary {

PictureNode::PictureNode() { setColor(Qt::black); }

QSGSimpleTextureNode* PictureNode::picture() {
    if (!m_picture) {
        m_picture = new QSGSimpleTextureNode;
        m_picture->setOwnsTexture(true);
        m_picture->setFiltering(QSGTexture::Linear);
        appendChildNode(m_picture);
    }
    return m_picture;
}

}  // namespace tessary
