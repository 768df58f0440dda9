#pragma once

#include "platform/image/Frame.h"

#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace tessary {

class EditPlayer;

// Shows the edit player's frames, the whole picture letterboxed on black. A shown frame is kept
// by reference (the player's pooled memory, no copy) until the scene graph uploads it into the
// node's texture; a newer frame replaces one not yet uploaded, so a slow window only ever draws
// the newest picture.
//
// GUI thread; the upload runs where the scene graph renders, with the GUI thread blocked.
class PlayerSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditPlayer* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)

public:
    explicit PlayerSurface(QQuickItem* parent = nullptr);
    ~PlayerSurface() override;

    EditPlayer* player() const { return m_player; }
    // Attaches another player; the same player again changes nothing.
    void setPlayer(EditPlayer* player);
    QSize frameSize() const { return m_frameSize; }
    // Frames handed to the scene graph so far.
    qint64 framesUploaded() const { return m_framesUploaded; }

signals:
    void playerChanged();
    void frameSizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void takeFrame();

    QPointer<EditPlayer> m_player;
    QMetaObject::Connection m_connection;
    Frame m_pending;
    QSize m_frameSize;
    qint64 m_framesUploaded = 0;
};

}  // namespace tessary
