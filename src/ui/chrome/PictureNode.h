#pragma once

#include <QSGSimpleRectNode>

class QSGSimpleTextureNode;

namespace tessary {

// The node of an item that shows frames (the player's surface, the live preview): a black fill
// the size of the item, with the picture's node as its only child once there is a picture.
// Render thread, like every node.
class PictureNode : public QSGSimpleRectNode {
public:
    PictureNode();

    // The picture's node, made on first use: it owns its texture (dropping the one before when
    // given another) and filters linearly, as a scaled picture wants.
    QSGSimpleTextureNode* picture();
    bool hasPicture() const { return m_picture != nullptr; }

private:
    QSGSimpleTextureNode* m_picture = nullptr;  // owned as a child node
};

}  // namespace tessary
