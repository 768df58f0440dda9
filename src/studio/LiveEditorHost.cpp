/*
 * Keeps at most one editor model open and follows at most one export, which may outlive the
 * closing of its editor. Opening a movie closes the previous model first. A closed model that is
 * still exporting is parked in m_closed until exportEnded() releases it, while m_exporting points
 * at it without owning it. Callers that cancel wait in m_afterExport until that same end is
 * reported.
 */
#include "studio/LiveEditorHost.h"

#include "studio/StudioLog.h"

#include "platform/settings/Settings.h"

#include <QPointer>

#include <algorithm>

namespace tessary {

LiveEditorHost::LiveEditorHost(Settings& settings, QObject* parent) : QObject(parent), m_settings(settings) {}

LiveEditorHost::~LiveEditorHost() {
    // Models outlive nothing they point to: their exports post back through guarded pointers.
    if (m_editor) m_editor->close();
}

void LiveEditorHost::open(const QString& moviePath) {
    if (m_editor) close();
    m_editor = std::make_unique<EditorModel>(moviePath);
    m_editor->setUndoStack(&m_undo);
    m_editor->setSettings(&m_settings);
    connect(m_editor.get(), &EditorModel::exportProgressChanged, this, &LiveEditorHost::exportProgressChanged);
    connect(m_editor.get(), &EditorModel::notice, this, &LiveEditorHost::notice);
    connect(m_editor.get(), &EditorModel::picturesChanged, this, [this, moviePath] {
        if (m_picturesChanged) m_picturesChanged(moviePath);
    });
    emit editorChanged();
}

void LiveEditorHost::close() {
    if (!m_editor) return;
    // Moved out before the signal, so listeners that look at m_editor find none while the model
    // itself is still alive.
    std::unique_ptr<EditorModel> closing = std::move(m_editor);
    emit editorChanged();  // the page lets go of it first
    closing->close();
    m_undo.clear();
    // m_exporting still points at this model and its export will report back, so it must not be
    // deleted yet.
    if (closing.get() == m_exporting) {
        m_closed.push_back(std::move(closing));
        return;
    }
    // Views may still hold it until the event loop turns.
    closing.release()->deleteLater();
}

std::optional<double> LiveEditorHost::exportProgress() const {
    // A running export goes before the open editor, and reads as 0.0 rather than none while it has
    // no figure.
    if (m_exporting) return m_exporting->exportProgress().value_or(0.0);
    return m_editor ? m_editor->exportProgress() : std::nullopt;
}

void LiveEditorHost::saveOptions(const ExportRequest& request) { request.save(m_settings); }

void LiveEditorHost::exportEdit(const ExportRequest& request, OutputSettings::Codec codec, const QString& path,
                                ExportDone done) {
    if (!m_editor || m_exporting) {
        if (done) done(QStringLiteral("No edit is open."));
        return;
    }
    EditorModel* model = m_editor.get();
    // Set before the call, so that exportEnded() finds it even if the export ends during the call.
    m_exporting = model;
    model->exportEdit(request, codec, path, [self = QPointer(this), model, done](Status<ExportError> result) {
        // The host may be gone by now; `done` is still told the result.
        if (self) self->exportEnded(model);
        if (done) done(result ? std::nullopt : std::optional<QString>(result.error().message()));
    });
    emit exportProgressChanged();
}

void LiveEditorHost::exportEnded(EditorModel* model) {
    if (m_exporting == model) m_exporting = nullptr;
    auto it = std::find_if(m_closed.begin(), m_closed.end(), [&](const auto& m) { return m.get() == model; });
    if (it != m_closed.end()) {
        it->release()->deleteLater();
        m_closed.erase(it);
    }
    emit exportProgressChanged();
    // The list is emptied before the callbacks run, so one that starts and cancels another export
    // adds to a new list, not the one being walked.
    for (auto& waiting : std::exchange(m_afterExport, {})) waiting();
}

void LiveEditorHost::cancelExport(std::function<void()> done) {
    if (!m_exporting) {
        if (done) done();
        return;
    }
    qCInfo(logStudio) << "ending the running export";
    // Queued before the cancel, so an end reported during that call still runs it.
    if (done) m_afterExport.push_back(std::move(done));
    m_exporting->cancelExport();
}

}  // namespace tessary

#include "moc_LiveEditorHost.cpp"
