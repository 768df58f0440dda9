/*
 * Carries frames from the player to the scene graph in two steps. takeFrame() stores the newest
 * frame in m_pending and asks for a repaint; updatePaintNode() later hands it to the node and
 * clears it. The picture's rectangle is worked out apart from the upload.
 */
#include "ui/editor/PlayerSurface.h"

#include "render/EditPlayer.h"
#include "ui/chrome/PictureNode.h"

#include <QSGSimpleTextureNode>

#include <algorithm>

namespace tessary {

namespace {

// The picture of size `picture` fitted whole into `box`, centred.
QRectF fitted(QSizeF picture, QRectF box) {
    // Also keeps the divisions below from dividing by zero.
    if (picture.isEmpty() || box.isEmpty()) return box;
    // The smaller ratio wins: 1920 × 1080 in 800 × 600 gives 800 × 450, placed 75 points down.
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return {box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2, size.width(),
            size.height()};
}

}  // namespace

PlayerSurface::PlayerSurface(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

// Disconnects before the members are destroyed; QObject's own destructor would do so only after
// m_pending is gone.
PlayerSurface::~PlayerSurface() { disconnect(m_connection); }

void PlayerSurface::setPlayer(EditPlayer* player) {
    if (player == m_player) return;
    disconnect(m_connection);
    m_player = player;
    if (m_player) {
        m_connection = connect(m_player, &EditPlayer::frameChanged, this, &PlayerSurface::takeFrame);
        // Shows the player's current frame at once, without waiting for its next frameChanged.
        takeFrame();
    }
    emit playerChanged();
}

void PlayerSurface::takeFrame() {
    if (!m_player) return;
    const Frame frame = m_player->currentFrame();
    if (!frame) return;
    m_pending = frame;
    const QSize size(frame.width(), frame.height());
    if (size != m_frameSize) {
        m_frameSize = size;
        emit frameSizeChanged();
    }
    update();
}

QSGNode* PlayerSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    if (!node) node = new PictureNode;
    node->setRect(boundingRect());
    // The node owns the texture and drops the one before; a frame the window cannot make a
    // texture of yet stays pending.
    if (m_pending && window() && node->showFrame(*window(), m_pending)) {
        // Lets go of this item's frame reference, so repaints without a newer frame upload
        // nothing.
        m_pending = Frame();
        ++m_framesUploaded;
    }
    // Runs on each pass, as the item can be resized while the picture stays the same.
    if (node->hasPicture()) node->picture()->setRect(fitted(QSizeF(m_frameSize), boundingRect()));
    return node;
}

}  // namespace tessary

#include "moc_PlayerSurface.cpp"
