#include "editor/EditHistory.h"

#include <QUndoCommand>

#include <utility>

namespace tessary {

namespace {

// One committed change. The change is already in place when it is pushed, so the first redo
// does nothing; undo and redo commit the other document again without registering anew.
class EditCommit final : public QUndoCommand {
public:
    EditCommit(EditHistory::Restore restore, EditDocument before, EditDocument after, const QString& action)
        : QUndoCommand(action), m_restore(std::move(restore)), m_before(std::move(before)), m_after(std::move(after)) {}

    void undo() override { m_restore(m_before, text()); }
    void redo() override {
        if (std::exchange(m_first, false)) return;
        m_restore(m_after, text());
    }

private:
    EditHistory::Restore m_restore;
    EditDocument m_before;
    EditDocument m_after;
    bool m_first = true;
};

}  // namespace

void EditHistory::push(const EditDocument& before, const EditDocument& after, const QString& action, Restore restore) {
    if (m_undoStack) m_undoStack->push(new EditCommit(std::move(restore), before, after, action));
}

void EditHistory::clearUndo() {
    if (m_undoStack) m_undoStack->clear();
}

void EditHistory::beginDrag(const QString& action) {
    if (m_dragStart) return;
    m_dragStart = m_document;
    m_dragAction = action;
}

}  // namespace tessary
