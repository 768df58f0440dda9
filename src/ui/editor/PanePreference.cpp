/*
 * Reads the pane from the current editor's settings on each call and keeps only the last announced
 * value in m_last. Changes of editor, writes through setPane() and outside writes all end in
 * reload(), which emits only when the value differs from m_last.
 */
#include "ui/editor/PanePreference.h"

#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"

#include <QQmlEngine>

namespace tessary {

namespace {
constexpr std::string_view kKey = "editorPane";
}

PanePreference& PanePreference::shared() {
    static PanePreference* instance = [] {
        auto* p = new PanePreference;
        // No editor is set yet, so this is "clip"; a first editor that also gives "clip" emits
        // nothing.
        p->m_last = p->pane();
        return p;
    }();
    return *instance;
}

PanePreference* PanePreference::create(QQmlEngine*, QJSEngine*) {
    // Keeps the QML engine from deleting the shared object, which C++ callers go on using.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void PanePreference::setEditor(EditorModel* editor) {
    m_editor = editor;
    reload();
}

Settings* PanePreference::store() const { return m_editor ? m_editor->settings() : nullptr; }

QString PanePreference::pane() const {
    const Settings* settings = store();
    return QString::fromStdString((settings ? settings->string(kKey) : std::nullopt).value_or("clip"));
}

void PanePreference::setPane(const QString& pane) {
    Settings* settings = store();
    if (settings && pane != this->pane()) settings->setString(kKey, pane.toStdString());
    reload();
}

void PanePreference::reload() {
    const QString now = pane();
    if (now == m_last) return;
    m_last = now;
    emit paneChanged();
}

}  // namespace tessary

#include "moc_PanePreference.cpp"
