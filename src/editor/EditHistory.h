#pragma once

#include "document/EditDocument.h"
#include "editor/EditSaver.h"

#include <QPointer>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>

namespace tessary {

// The edit as committed: the current document, the snapshot an open drag started from, the undo
// steps commits register, and the saving of each commit (EditSaver, off the GUI thread).
// EditorModel::commit is the one caller that changes it; this type holds the state and the
// rules of a drag, not the consequences of a change. GUI thread only.
class EditHistory {
public:
    // Commits the given document again without registering a step (undo and redo); does
    // nothing once its receiver is gone.
    using Restore = std::function<void(const EditDocument& document, const QString& action)>;

    explicit EditHistory(const QString& moviePath) : m_saver(moviePath) {}

    const EditDocument& document() const { return m_document; }
    void setDocument(const EditDocument& document) { m_document = document; }

    // The window's undo stack; may be null (commits are then kept and saved without undo).
    void setUndoStack(QUndoStack* stack) { m_undoStack = stack; }
    QUndoStack* undoStack() const { return m_undoStack; }
    // Registers the change from `before` to `after`, already in place, as one step `action`.
    void push(const EditDocument& before, const EditDocument& after, const QString& action, Restore restore);
    // Empties the undo history (the editor closed).
    void clearUndo();

    // The drag protocol's snapshot: taken by the first begin, kept by later ones.
    void beginDrag(const QString& action);
    bool isDragging() const { return m_dragStart.has_value(); }
    const std::optional<EditDocument>& dragStart() const { return m_dragStart; }
    const QString& dragAction() const { return m_dragAction; }
    // Ends the drag, handing back the document it started from.
    std::optional<EditDocument> endDrag() { return std::exchange(m_dragStart, std::nullopt); }

    EditSaver& saver() { return m_saver; }
    const EditSaver& saver() const { return m_saver; }

private:
    EditDocument m_document{0.0};
    std::optional<EditDocument> m_dragStart;
    QString m_dragAction;
    QPointer<QUndoStack> m_undoStack;
    EditSaver m_saver;
};

}  // namespace tessary
