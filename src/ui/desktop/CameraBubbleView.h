#pragma once

#include "ui/studio/PreviewSource.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The live camera picture of the camera bubble: the camera source's newest frame, cropped to
// the item's shape (filling it, the longer side cut), downscaled to the item's size, and
// mirrored when asked. It reads the camera 30 times a second while shown; nothing is drawn
// while there is no camera frame.
class CameraBubbleView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::PreviewSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY hasPictureChanged)

public:
    explicit CameraBubbleView(QQuickItem* parent = nullptr);

    PreviewSource* source() const { return m_source; }
    void setSource(PreviewSource* source);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool on);
    bool hasPicture() const { return !m_picture.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void mirroredChanged();
    void hasPictureChanged();

private:
    void refresh();

    QPointer<PreviewSource> m_source;
    bool m_mirrored = false;
    QImage m_picture;
    const void* m_lastFrame = nullptr;
    QTimer m_timer;
};

}  // namespace tessary
