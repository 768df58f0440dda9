#pragma once

#include "editor/EditorModel.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tessary {

// The editor's selection of one kind of item (a scene region, a transition) as an inspector
// section shows it: the item as the editor holds it now or, once it is gone, the last one seen,
// so a closing section keeps its content and edits still start from it. GUI thread only.
template <typename T>
class RememberedSelection {
public:
    using Read = std::optional<T> (EditorModel::*)() const;
    using Signal = void (EditorModel::*)();

    RememberedSelection(Read read, Signal selectionChanged) : m_read(read), m_selectionChanged(selectionChanged) {}

    EditorModel* editor() const { return m_editor; }

    // Follows `editor` in place of the one before and forgets the item seen there; calls
    // `changed` on `section` after every change of the document or of the selection, and once now.
    template <typename Section>
    void setEditor(EditorModel* editor, Section* section, void (Section::*changed)()) {
        if (editor == m_editor) return;
        if (m_editor) QObject::disconnect(m_editor, nullptr, section, nullptr);
        m_editor = editor;
        m_last.reset();
        if (editor) {
            for (Signal signal : {&EditorModel::documentChanged, m_selectionChanged})
                QObject::connect(editor, signal, section, [this, section, changed] {
                    remember();
                    (section->*changed)();
                });
        }
        remember();
        (section->*changed)();
    }

    std::optional<T> shown() const {
        if (m_editor)
            if (auto item = (m_editor->*m_read)()) return item;
        return m_last;
    }

private:
    void remember() {
        if (m_editor)
            if (auto item = (m_editor->*m_read)()) m_last = std::move(item);
    }

    Read m_read;
    Signal m_selectionChanged;
    QPointer<EditorModel> m_editor;
    std::optional<T> m_last;
};

}  // namespace tessary
