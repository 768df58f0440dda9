#pragma once

#include "document/CaptionStyle.h"
#include "editor/EditorModel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tessary {

class CaptionRenderer;

// The caption handles' state over the open edit: where the caption block is drawn now (unit
// rectangle of the frame, following the playhead and every change of the captions), and the
// drags that move or size it. A drag keeps the style it began with; each step sends a live
// change (setCaptions with editing true) computed from that style, and finish() commits the
// whole drag as one undo step "Change Captions". GUI thread only.
class CaptionHandleState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    // There is a caption block to handle: captions on, with words, and a page to draw.
    Q_PROPERTY(bool available READ available NOTIFY boxChanged)
    Q_PROPERTY(QRectF box READ box NOTIFY boxChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    explicit CaptionHandleState(QObject* parent = nullptr);
    ~CaptionHandleState() override;

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    bool available() const { return m_box.has_value(); }
    QRectF box() const;
    bool dragging() const { return m_start.has_value(); }

    // The box dragged by (dx, dy) points since the drag began, over an overlay this large.
    Q_INVOKABLE void move(double dx, double dy, double width, double height);
    // A corner dragged from (fromX, fromY) to (toX, toY), in the overlay's points.
    Q_INVOKABLE void scale(double fromX, double fromY, double toX, double toY, double width, double height);
    // The end of either drag: one commit of what the drag changed.
    Q_INVOKABLE void finish();

signals:
    void editorChanged();
    void boxChanged();
    void draggingChanged();

private:
    void refresh();
    bool begin();

    QPointer<EditorModel> m_editor;
    std::unique_ptr<CaptionRenderer> m_renderer;
    std::optional<Rect> m_box;
    std::optional<CaptionStyle> m_start;
    std::optional<Rect> m_startBox;
};

}  // namespace tessary
