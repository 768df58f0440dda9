/*
 * Keeps the caption box in step with the editor and turns handle drags into caption edits.
 * Document, video size and playback time signals all lead to refresh(), which asks the renderer
 * for new bounds. move() and scale() open the drag through begin(), which freezes the style and
 * the box, and then send live changes worked out from those frozen values. finish() drops them and
 * commits, so it has to follow the last step of a drag.
 */
#include "ui/editor/CaptionHandleState.h"

#include "effects/CaptionRenderer.h"
#include "ui/editor/CaptionHandleMath.h"

namespace tessary {

CaptionHandleState::CaptionHandleState(QObject* parent) : QObject(parent), m_renderer(std::make_unique<CaptionRenderer>()) {}

// Defined here, where CaptionRenderer is a complete type, because the unique_ptr needs that to
// delete it.
CaptionHandleState::~CaptionHandleState() = default;

void CaptionHandleState::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        // The clock is a sender of its own; disconnecting the editor alone would leave the old
        // time signal calling refresh().
        disconnect(m_editor->clock(), nullptr, this, nullptr);
    }
    m_editor = editor;
    m_start.reset();
    if (editor) {
        connect(editor, &EditorModel::documentChanged, this, &CaptionHandleState::refresh);
        connect(editor, &EditorModel::videoSizeChanged, this, &CaptionHandleState::refresh);
        connect(editor->clock(), &PlaybackClock::sourceTimeChanged, this, &CaptionHandleState::refresh);
    }
    refresh();
    emit editorChanged();
}

QRectF CaptionHandleState::box() const {
    if (!m_box) return {};
    return {m_box->x(), m_box->y(), m_box->width(), m_box->height()};
}

void CaptionHandleState::refresh() {
    std::optional<Rect> box;
    if (m_editor) {
        const auto& captions = m_editor->document().captions;
        if (captions && captions->enabled && !captions->words.empty())
            box = m_renderer->bounds(*captions, m_editor->clock()->sourceTime(), m_editor->videoSize());
    }
    // The playhead moves far more often than the box does, so equal bounds end here without a
    // signal.
    if (box == m_box) return;
    m_box = box;
    emit boxChanged();
}

bool CaptionHandleState::begin() {
    if (!m_editor || !m_editor->document().captions) return false;
    // Only the first step of a drag takes the snapshot. Later steps find m_start set and keep it,
    // so no step builds on the one before.
    if (!m_start) {
        m_start = m_editor->document().captions->style;
        m_startBox = m_box;
        emit draggingChanged();
    }
    return true;
}

void CaptionHandleState::move(double dx, double dy, double width, double height) {
    if (!begin()) return;
    // The copy is taken from the present document, not from the snapshot, so just the centre is
    // replaced.
    Captions next = *m_editor->document().captions;
    next.style.center = CaptionHandleMath::moved(m_start->center, dx, dy, {width, height});
    m_editor->setCaptions(next, true);
}

void CaptionHandleState::scale(double fromX, double fromY, double toX, double toY, double width, double height) {
    if (!begin() || !m_startBox) return;
    const Size overlay{width, height};
    const Rect box = CaptionHandleMath::boxInPoints(*m_startBox, overlay);
    const auto size = CaptionHandleMath::scaled(m_start->size, {fromX, fromY}, {toX, toY},
                                                CaptionHandleMath::anchor(m_start->center, box, overlay));
    if (!size) return;
    Captions next = *m_editor->document().captions;
    next.style.size = *size;
    m_editor->setCaptions(next, true);
}

void CaptionHandleState::finish() {
    const bool was = m_start.has_value();
    m_start.reset();
    m_startBox.reset();
    if (was) emit draggingChanged();
    if (m_editor) m_editor->setCaptions(m_editor->document().captions, false);
}

}  // namespace tessary

#include "moc_CaptionHandleState.cpp"
