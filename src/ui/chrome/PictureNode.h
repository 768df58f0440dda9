#pragma once

#include <QSGSimpleRectNode>

class QQuickWindow;
class QSGSimpleTextureNode;
class QSGTexture;

namespace tessary {

class Frame;

// The node of an item that shows frames (the player's surface, the live preview): a black fill
// the size of the item, with the picture's node as its only child once there is a picture.
// Render thread, like every node.
class PictureNode : public QSGSimpleRectNode {
public:
    PictureNode();

    // Shows `texture`, which the picture's node takes (dropping the one before). The picture's
    // node joins the tree with its first texture, never without one: the software scene graph
    // reads the texture of a node as soon as the node is added.
    void setTexture(QSGTexture* texture);
    // Shows `frame`, read in place (no copy): the texture keeps the frame until it lets go of it.
    // False, showing nothing new, when the window cannot make textures yet.
    bool showFrame(QQuickWindow& window, const Frame& frame);
    // The picture's node, filtering linearly as a scaled picture wants; null until the first
    // texture.
    QSGSimpleTextureNode* picture() const { return m_picture; }
    bool hasPicture() const { return m_picture != nullptr; }

    // Whether the window's scene graph draws through the graphics hardware's interface (RHI),
    // which textures of our own upload through; the software scene graph draws only pictures.
    static bool drawsWithRhi(const QQuickWindow* window);

private:
    QSGSimpleTextureNode* m_picture = nullptr;  // owned as a child node
};

}  // namespace tessary
