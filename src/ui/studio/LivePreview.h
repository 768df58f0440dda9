#pragma once

#include "ui/studio/PreviewSource.h"

#include "platform/image/Frame.h"

#include <QQuickItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The composed preview, frame by frame, filling the item (aspect fill on black). A frame is
// kept by reference (the engine's pooled memory, no copy) until the scene graph uploads it
// into the one texture of the node; the next frame replaces it, so a slow window only ever
// shows the newest picture and never holds the engine back.
//
// GUI thread; the upload runs where the scene graph renders, with the GUI thread blocked.
class LivePreview : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::PreviewSource* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSize frameSize READ frameSize NOTIFY frameSizeChanged)

public:
    explicit LivePreview(QQuickItem* parent = nullptr);
    ~LivePreview() override;

    PreviewSource* source() const { return m_source; }
    void setSource(PreviewSource* source);
    QSize frameSize() const { return m_frameSize; }
    // Frames handed to the scene graph so far (the benchmark's count).
    qint64 framesShown() const { return m_framesShown; }

    // Shows a frame (GUI thread): keeps it and schedules a repaint.
    void show(const Frame& frame);

signals:
    void sourceChanged();
    void frameSizeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void componentComplete() override;

private:
    PreviewSource* m_source = nullptr;
    Frame m_pending;  // the newest frame, not yet uploaded
    QSize m_frameSize;
    qint64 m_framesShown = 0;
};

}  // namespace tessary
